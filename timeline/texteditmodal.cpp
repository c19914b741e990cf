/*
 * Edits an object's name in place and commits it through end(), which Enter, a loss of focus and a
 * press outside the box all lead to. The first call wins: `ended` turns away the others, so at
 * most one rename command is pushed.
 */
#include "timeline/texteditmodal.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QUndoStack>

#include "document/commands/structure/renameobjectcommand.h"
#include "document/kelxdata.h"
#include "model/entity.h"
#include "model/object.h"

TextEditModal::TextEditModal(Object* target, QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    connect(lineEdit, &QLineEdit::editingFinished, this, &TextEditModal::on_lineEdit_editingFinished);
    // Without an object, entity and document there is nothing to rename; `ended` is set so that
    // signals arriving before the deferred deletion do nothing.
    if (!target || !target->parentEntity() || !target->model()) {
        ended = true;
        deleteLater();
        return;
    }
    object = target->address();
    lineEdit->setText(target->name());
    lineEdit->selectAll();
    setWindowFlags(Qt::FramelessWindowHint);
    connect(lineEdit, &QLineEdit::returnPressed, this, &TextEditModal::on_lineEdit_editingFinished);
    setMouseTracking(true);
}

// The box loses the focus as it goes, which ends its editing: that must not reach this half-gone dialog.
TextEditModal::~TextEditModal()
{
    lineEdit->disconnect(this);
}

void TextEditModal::on_lineEdit_editingFinished()
{
    end();
}

void TextEditModal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The typed keys go to the name, not to the window's shortcuts.
    if (isWindow()) {
        raise();
        activateWindow();
    }
    lineEdit->setFocus(Qt::OtherFocusReason);
}

void TextEditModal::focusOutEvent(QFocusEvent* event)
{
    QDialog::focusOutEvent(event);
    end();
}

void TextEditModal::mousePressEvent(QMouseEvent* event)
{
    if (!QRect(0, 0, width(), height()).contains(event->pos()))
        end();
    QDialog::mousePressEvent(event);
}

void TextEditModal::end()
{
    if (ended)
        return;
    // Set before the rename, since the signals sent below can move the focus and call end() again.
    ended = true;
    // The object is resolved from its address now, as it may have gone while the box was open;
    // then the dialog just closes.
    Object* target = object.isEmpty() ? nullptr : object->object();
    Entity* entity = target ? target->parentEntity() : nullptr;
    KelxData* document = target ? target->model() : nullptr;
    if (target && entity && document && lineEdit->text() != target->name()) {
        // Made unique within the entity, so the object can end up with a name other than the one
        // typed. Unchanged text pushes no command.
        QString newName = entity->uniqueObjectName(lineEdit->text());
        if (document->undoStack())
            document->undoStack()->push(new RenameObjectCommand(target, newName));
        document->emitBoneStructureChanged();
        document->emitObjectNamesChanged();
    }
    deleteLater();
}
