#ifndef NEWEVENTDIALOG_H
#define NEWEVENTDIALOG_H

#include <QDialog>

#include "ui_neweventdialog.h"

class Entity;

// Asks for a name and adds an event timeline of that name to the current
// animation, keyed at the current time, as one undo step.
class NewEventDialog : public QDialog, public Ui::NewEventDialog
{
    Q_OBJECT
public:
    explicit NewEventDialog(QWidget* parent);

    // The name as typed, or with the lowest "_2", "_3" ... suffix that no
    // object of the entity bears; empty for a name that is blank.
    static QString uniqueEventName(const QString& typed, const Entity* entity);

private slots:
    void on_buttonBox_accepted();
    void on_lineEdit_textChanged(const QString& text);
};

#endif
