#ifndef IMAGEPACKINGDIALOG_H
#define IMAGEPACKINGDIALOG_H

#include <QDialog>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QTimer>

#include <memory>

#include "document/longjob.h"
#include "model/address.h"
#include "packing/maxrectsbinpack.h"
#include "packing/packsettings.h"
#include "packing/pngpacker.h"
#include "ui_imagepackingdialog.h"

class KelxData;
class PackingJob;
class PackingReadJob;
class PackingSearchJob;
class WindowHold;
class QComboBox;
class QGraphicsScene;

// "Pack Images": packs the project's images into sprite sheets with a live
// preview, and on OK writes the sheets, optionally a copy of the project that
// uses them and the Quarvel export. It shows itself at once and stays modeless,
// the window it stands over held from edits meanwhile (so that the window
// manager's close of that window still reaches it and ends the program): a job
// reads its pictures on workers, then each change of the settings packs a copy
// of the sheets on a worker, a newer change stopping the search under way (a
// close of the window or of the dialog ends either). OK hides it and writes the
// output as a job of the window's loop, which needs the dialog until it ends.
// The open project is never replaced.
class ImagePackingDialog : public QDialog
{
    Q_OBJECT
public:
    static const QString HEURISTIC_OPTIMAL_STRING;
    static const QString HEURISTIC_SHORTSIDE_STRING;
    static const QString HEURISTIC_LONGSIDE_STRING;
    static const QString HEURISTIC_AREA_STRING;
    static const QString HEURISTIC_BOTTOMLEFT_STRING;
    static const QString HEURISTIC_CONTACTPOINT_STRING;

    ImagePackingDialog(QWidget* parent, KelxData* document);
    ~ImagePackingDialog() override;

    PackSettings currentUIPackSettings() const;
    int widthComboValue() const;
    int heightComboValue() const;
    int widthComboValueAtIndex(int index) const;
    int heightComboValueAtIndex(int index) const;
    static int comboAsNumber(const QString& text);
    void setWidthComboValue(int value);
    void setHeightComboValue(int value);
    void setWidthLabelValue(int value);
    void setHeightLabelValue(int value);
    static int stringToHeuristic(const QString& text);
    static QString heuristicAsString(rbp::MaxRectsBinPack::FreeRectChoiceHeuristic heuristic);
    QString efficiencyText() const;
    bool keepDimensionsSquare() const;
    bool saveAsKelj() const;
    bool embedSpriteSheetInKelx() const { return true; }
    bool quarvelCheckBoxIsEnabledAndChecked() const;
    bool doesntFit() const;
    PNGPacker* packer() { return &pngPacker; }
    // The folder the output goes to for a base name, as OK will work it out.
    QString outputFolderFor(const QString& baseName) const;
    // The job writing the output OK started, while it runs; null otherwise.
    LongJob* writingJob() const;
    // The job reading the pictures, while it runs; null otherwise.
    LongJob* readingJob() const;
    // The job packing the sheets for the settings, while it runs; null otherwise.
    LongJob* searchingJob() const;
    void done(int answer) override;

    Ui::ImagePackingDialog ui;

public slots:
    void performSpriteSheetGeneration();
    void onTimer();
    void paddingTyped(int value);
    void paddingSlid(int value);
    void widthTextChanged(const QString& text);
    void heightTextChanged(const QString& text);
    void widthSlid();
    void heightSlid();
    void onbasefileNameLineEdit_textChanged();
    void chooseBaseFileName();
    void okPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpForm();
    // The pictures are in: the sheets packed from them; anything else closes the dialog.
    void picturesRead(LongJob::Outcome outcome);
    // A search for the settings has ended: its sheets take the place of the shown ones.
    void searched(LongJob::Outcome outcome);
    // The sizes, the efficiency, the hints and OK as the sheets shown have them.
    void showOutcome();
    // Asks the window to close, as its Quit does; without one, closes the dialog.
    void closeWindow();
    void fitSizeCombo(QComboBox* combo, int shortest, int longest);
    void readSettings();
    void writeSettings() const;
    // The folder of a name as the outside-the-project check sees it.
    QString checkedFolder(const QString& name) const;
    bool insideProject(const QString& folder) const;
    QString askForBaseName(const QString& startFolder) const;
    void setHint(const QString& text);
    // Names the first file the sheets leave out and counts the others; the rest are packed.
    QString leftOutHint(const QStringList& unreadable) const;
    // What one OK writes, worked out before anything is.
    struct Output
    {
        QString atlasPath;
        // The folder of the sheets; every file of the output lies inside it.
        QString folder;
        bool quarvel = false;
        QString animationPath;
        // The project copy, and its XML twin when one goes with it; empty without.
        QString copyPath;
        QString twinPath;
        // Files copied (from, to): masks, then what the sheets do not hold.
        QVector<QPair<QString, QString>> copies;
        // The project's files that keep a real folder in the copy.
        QVector<Address> unpacked;
        // Every file written, in writing order.
        QStringList files;
    };
    Output plannedOutput();
    // Whether the copy of the project is saved: its box is checked and enabled.
    bool savesProjectCopy() const;
    // Asks once whether the output may replace the files it would; true when
    // it replaces none.
    bool mayReplace(const Output& output) const;
    // Starts the job that writes the output, all of it put in place together at
    // its successful end. False when it could not start (reported). A failure is
    // reported when the job ends; cancelled or failed, nothing is written.
    bool generate(const Output& output);
    void report(const QString& text) const;

    KelxData* document;
    bool quarvelCheckBoxEnabled = true;
    QTimer timer;
    PNGPacker pngPacker;
    QGraphicsScene* scene = nullptr;
    QPointer<PackingJob> writing;
    QPointer<PackingReadJob> reading;
    QPointer<PackingSearchJob> searching;
    // Set while a search is cancelled for a newer one.
    bool restarting = false;
    std::unique_ptr<WindowHold> hold;
};

#endif
