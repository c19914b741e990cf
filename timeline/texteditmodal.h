#ifndef TEXTEDITMODAL_H
#define TEXTEDITMODAL_H

#include <QDialog>

#include "model/address.h"

#include "ui_texteditmodal.h"

class Object;

// A borderless line editor over an object's name; renames the object once
// when editing ends, then deletes itself. Made with a parent it sits inside that
// widget, so the keyboard stays in the window that is already active.
class TextEditModal : public QDialog, public Ui::TextEditModal
{
    Q_OBJECT
public:
    TextEditModal(Object* object, QWidget* parent = nullptr);
    ~TextEditModal() override;

public slots:
    void on_lineEdit_editingFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void end();

    AddressWrapper object;
    bool ended = false;
};

#endif
