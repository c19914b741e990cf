#ifndef CREATEVARIABLEDIALOG_H
#define CREATEVARIABLEDIALOG_H

#include <QDialog>
#include <QVariant>
#include <QVector>

#include "variables/valinfo.h"
#include "ui_createvariabledialog.h"

class ValInfoCollection;

// Asks for the name, type and default of a new variable and hands the new
// definition to whoever listens; it changes no data itself. Names already
// in the collection, and empty ones, cannot be confirmed.
class CreateVariableDialog : public QDialog
{
    Q_OBJECT
public:
    static const char* const STATUSMSG_NAMEEMPTY;
    static const char* const STATUSMSG_NAMEINUSE;

    CreateVariableDialog(QWidget* parent, ValInfoCollection* collection, QString name);

    VarType varType() const;
    QVariant defaultValue() const;

    Ui::CreateVariableDialog ui;

signals:
    void accepted(ValInfo newInfo);

private slots:
    void nameEdited(QString newString);
    void typeChanged(int newIndex);
    void createPressed();

private:
    // In the order of the type rows.
    QVector<QWidget*> defaultValueEditors;
    ValInfoCollection* collection;
};

#endif
