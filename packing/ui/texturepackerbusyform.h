#ifndef TEXTUREPACKERBUSYFORM_H
#define TEXTUREPACKERBUSYFORM_H

#include <QDialog>
#include <QProcess>

#include "ui_texturepackerbusyform.h"

class QTimer;

// Follows one TexturePacker run: animates a text in the status bar while the
// process runs and, when it ends, opens the output folder and shows the logs
// as asked. Deletes itself when the run is over.
class TexturePackerBusyForm : public QDialog
{
    Q_OBJECT
public:
    enum LogType { LogNever = 0, LogAlways = 1, LogOnErrors = 2 };

    // Takes the process (it becomes the form's child).
    TexturePackerBusyForm(QWidget* parent, QProcess* process, LogType logType, bool openFolder, QString folder);
    ~TexturePackerBusyForm() override;

    Ui::TexturePackerBusyForm ui;

    // The status text after a number of ticks.
    static QString progressText(int dots);

public slots:
    void tick();
    void runFinished();

private:
    LogType logMode;
    QString folder;
    bool openFolder;
    QProcess* process;
    int dotCount = 0;
    bool ended = false;
    QTimer* timer = nullptr;
};

#endif
