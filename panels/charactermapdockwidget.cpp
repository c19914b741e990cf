#include "panels/charactermapdockwidget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CharacterMapDockWidget::CharacterMapDockWidget(KelxData* document, QWidget* parent)
    : QDockWidget(parent), kelx(document)
{
    setObjectName(QStringLiteral("CharacterMapDockWidget"));
    setWindowTitle(tr("Character Maps"));
    QWidget* contents = new QWidget(this);
    QVBoxLayout* layout = new QVBoxLayout(contents);
    QHBoxLayout* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    layout->addStretch();
    auto button = [&](QPushButton*& member, const char* name, const QString& text) {
        member = new QPushButton(text, contents);
        member->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(member);
    };
    button(newMapButton, "newMapButton", tr("New"));
    button(deleteMapButton, "deleteMapButton", tr("Delete"));
    button(mergeMapButton, "mergeMapButton", tr("Merge"));
    button(bakeMapButton, "bakeMapButton", tr("Bake"));
    setWidget(contents);
}
