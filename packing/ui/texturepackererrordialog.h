#ifndef TEXTUREPACKERERRORDIALOG_H
#define TEXTUREPACKERERRORDIALOG_H

#include <QDialog>

#include "ui_texturepackererrordialog.h"

// Shows TexturePacker's standard output and error; a pane without text is hidden.
// Deletes itself when it closes.
class TexturePackerErrorDialog : public QDialog
{
    Q_OBJECT
public:
    TexturePackerErrorDialog(QWidget* parent, const QString& standardText, const QString& errorText);

    Ui::TexturePackerErrorDialog ui{};
};

#endif
