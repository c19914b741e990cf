#ifndef GENERATETEXTUREPACKERFILEDIALOG_H
#define GENERATETEXTUREPACKERFILEDIALOG_H

#include <QDialog>

#include "ui_generatetexturepackerfiledialog.h"

class KelxData;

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

    // Whether the writer can put a file of that name in place, judged by the name
    // alone: nothing is opened or made.
    static bool fileValid(const QString& fileName);
    void select(const QString&) {}
    QString templateFolder() const { return folder; }

    Ui::GenerateTexturePackerFileDialog ui;

    static const char* const TEXTURE_PACKER_PAGE;

public slots:
    void browseOutput(bool checked = false);
    void okPressed();
    void packNowToggled(bool checked);
    void openTexturePackerPage();

private:
    QString chooseOutput() const;
    void packNow();

    KelxData* document;
    QString folder;
};

#endif
