#ifndef SAVEOPTIONSDIALOG_H
#define SAVEOPTIONSDIALOG_H

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;

// "Custom Save Options": the six preferences the project writers read.
class SaveOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SaveOptionsDialog(QWidget* parent = nullptr);

    QGroupBox* groupBox_2;
    QCheckBox* prettifyXML;
    QCheckBox* prettifyJson;
    QGroupBox* groupBox;
    QCheckBox* saveFrameInfo;
    QCheckBox* saveAnimAbsPositionCheckBox;
    QCheckBox* saveObjInfoNamesUniqueToFileCheckBox;
    QCheckBox* alsoSaveKelxWithKeljCheckBox;
    QDialogButtonBox* buttonBox;

public slots:
    void on_buttonBox_accepted();
};

#endif
