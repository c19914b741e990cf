#ifndef GENERATETEXTUREPACKERFILEDIALOG_H
#define GENERATETEXTUREPACKERFILEDIALOG_H

#include <QDialog>

class ClickableLabel;
class KelxData;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Writes a TexturePacker project (".tps") for the open project from one of
// the templates shipped beside the program, and can run TexturePacker on it
// ("pack now", offered disabled). Modal; deletes itself when it closes.
class GenerateTexturePackerFileDialog : public QDialog
{
    Q_OBJECT
public:
    // templateFolder: where the templates are; empty for the program's own
    // "TexturePackerTemplates/" beside the executable.
    GenerateTexturePackerFileDialog(QWidget* parent, KelxData* document, const QString& templateFolder = QString());

    // Whether a file of that name can be written; an existing file is left as it was.
    static bool fileValid(const QString& fileName);
    void select(const QString&) {}
    QString templateFolder() const { return folder; }

    QLabel* label_2;
    QComboBox* templateComboBox;
    QLabel* label;
    QLineEdit* fileNameLabel;
    QPushButton* fileBrowseButton;
    QLabel* fileErrorLabel;
    QCheckBox* packNowCheckBox;
    ClickableLabel* tpLogo;
    QLabel* tpLinkLabel;
    QFrame* packNowFrame;
    QCheckBox* showFolderCheckBox;
    QGroupBox* logGroupBox;
    QRadioButton* showLogDontRadio;
    QRadioButton* showLogRadio;
    QRadioButton* showLogOnErrorRadio;
    QDialogButtonBox* buttonBox;

    static const char* const TEXTURE_PACKER_PAGE;

public slots:
    void on_fileBrowseButton_clicked(bool checked = false);
    void on_buttonBox_accepted();
    void on_packNowCheckBox_toggled(bool checked);
    void on_tpLogo_clicked();

private:
    void buildForm();
    QString chooseOutput() const;
    void packNow();

    KelxData* document;
    QString folder;
};

#endif
