#ifndef CREATEVARIABLEDIALOG_H
#define CREATEVARIABLEDIALOG_H

#include <QDialog>
#include <QVariant>
#include <QVector>

#include "variables/valinfo.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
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

    QLabel* label = nullptr;
    QLineEdit* nameLineEdit = nullptr;
    QLabel* nameTakenLabel = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* typeComboBox = nullptr;
    QLabel* label_3 = nullptr;
    QLineEdit* defaultValLineEdit = nullptr;
    QDoubleSpinBox* defaultValDoubleSpinBox = nullptr;
    QSpinBox* defaultValSpinBox = nullptr;
    QPushButton* createVariableButton = nullptr;
    QPushButton* cancelButton = nullptr;

signals:
    void accepted(ValInfo newInfo);

private slots:
    void on_nameLineEdit_textEdited(QString newString);
    void on_typeComboBox_currentIndexChanged(int newIndex);
    void on_createVariableButton_clicked();

private:
    void setupForm();

    // In the order of the type rows.
    QVector<QWidget*> defaultValueEditors;
    ValInfoCollection* collection;
};

#endif
