#ifndef TEXTUREPACKERERRORDIALOG_H
#define TEXTUREPACKERERRORDIALOG_H

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QTextBrowser;

// Shows TexturePacker's standard output and error; a pane without text is hidden.
// Deletes itself when it closes.
class TexturePackerErrorDialog : public QDialog
{
    Q_OBJECT
public:
    TexturePackerErrorDialog(QWidget* parent, const QString& standardText, const QString& errorText);

    QLabel* standardLabel = nullptr;
    QTextBrowser* standardBrowser = nullptr;
    QLabel* errorLabel = nullptr;
    QTextBrowser* errorBrowser = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

#endif
