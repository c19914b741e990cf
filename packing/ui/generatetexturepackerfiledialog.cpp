/*
 * Exports the open project through a template and, if asked, starts the packer on the result. The
 * constructor lists the templates, proposes a name and settles whether packing can be offered;
 * okPressed then checks the name, has TpsTemplateOutput write the file and calls packNow. The file
 * name label is the one place the output path is kept: browsing and okPressed set it, and the
 * writer and the packer read it. A refused name keeps the dialog open, while a failed write shows
 * a warning and closes it.
 */
#include "packing/ui/generatetexturepackerfiledialog.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QUrl>

#include "document/kelxdata.h"
#include "document/prompts.h"
#include "model/kelvanesettings.h"
#include "packing/tpstemplateoutput.h"
#include "packing/ui/texturepackerbusyform.h"
#include "panels/clickablelabel.h"
#include "panels/windowplacement.h"

const char* const GenerateTexturePackerFileDialog::TEXTURE_PACKER_PAGE = "https://www.codeandweb.com/texturepacker";

// Outside any namespace, as the resource's initialiser must be.
static void loadPackingPictures()
{
    Q_INIT_RESOURCE(packing);
}

namespace {

const char* const CHOOSER_CAPTION = "Choose the output file name and location to save the generated *.tps file";

// Where the packer is looked for: the stored path, or where it installs.
QStringList packerPlaces()
{
    // A stored path is the only candidate, even if no file is there any more; the usual place is
    // tried only while nothing is stored.
    if (!KelvaneSettings::texturePackerPath.isEmpty())
        return {KelvaneSettings::texturePackerPath};
    return {QStringLiteral("/usr/bin/TexturePacker")};
}

bool packerInstalled()
{
    // isFile accepts a link to a file but not a folder, so a folder at the stored path counts as
    // not installed.
    for (const QString& place : packerPlaces()) {
        if (QFileInfo(place).isFile())
            return true;
    }
    return false;
}

QString linkText(bool installed)
{
    const QString page = QString::fromLatin1(GenerateTexturePackerFileDialog::TEXTURE_PACKER_PAGE);
    // The page address stands in the text twice under the same marker, so the single arg call
    // fills both links.
    QString text = QStringLiteral("<html><head/><body>"
                                  "<p><span style=\" font-size:9pt;\">Pack textures now with </span>"
                                  "<a href=\"%1\"><span style=\" font-size:9pt; text-decoration: underline; "
                                  "color:#fd9f2f;\">TexturePacker</span></a></p>"
                                  "<p>(requires <a href=\"%1\"><span style=\" text-decoration: underline; "
                                  "color:#fd9f2f;\">TexturePacker</span></a> to be installed) </p>")
                       .arg(page);
    // The label shows rich text, so the paths are escaped before they are put into it.
    if (!installed)
        text += QStringLiteral("<p><span style=\" font-weight:600; color:#ee0000;\">TexturePacker is not installed: "
                               "looked for %1</span></p>")
                    .arg(packerPlaces().join(QStringLiteral(", ")).toHtmlEscaped());
    return text + QStringLiteral("</body></html>");
}

}

GenerateTexturePackerFileDialog::GenerateTexturePackerFileDialog(QWidget* parent, KelxData* kelx,
                                                                 const QString& templateFolder)
    : QDialog(parent), document(kelx)
{
    // Comes before setupUi so that the packing resources are registered when the form is built.
    loadPackingPictures();
    // The dialog deletes itself on closing, so it must be created with new and not used by its
    // caller afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    ui.setupUi(this);

    // Either way the folder ends in a slash, which okPressed relies on when it appends the
    // template's name directly.
    if (templateFolder.isEmpty()) {
        folder = QCoreApplication::applicationDirPath();
        if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('/');
        folder += QStringLiteral("TexturePackerTemplates/");
    } else {
        folder = templateFolder;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
    }
    QStringList templates = QDir(folder).entryList({QStringLiteral("*.tps")}, QDir::Files | QDir::Dirs, QDir::NoSort);
    // Ignoring case gives a.tps, B.tps, c.tps, where a plain comparison would put B.tps first.
    std::sort(templates.begin(), templates.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    ui.templateComboBox->addItems(templates);

    QString proposed = document ? document->projectFileName : QString();
    const int dot = proposed.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        proposed = proposed.left(dot + 1);
    ui.fileNameLabel->setText(proposed + QStringLiteral("tps"));

    // Called by hand because toggled is sent only on a change; without this the frame might not
    // match the box's initial state.
    packNowToggled(ui.packNowCheckBox->isChecked());
    // Packing now is offered where the packer is installed; elsewhere the note says where it was looked for.
    const bool installed = packerInstalled();
    // Disabling the box does not clear its tick, so packNow checks for the packer again itself.
    ui.packNowCheckBox->setEnabled(installed);
    ui.tpLinkLabel->setText(linkText(installed));

    connect(ui.fileBrowseButton, &QPushButton::clicked, this, &GenerateTexturePackerFileDialog::browseOutput);
    connect(ui.packNowCheckBox, &QCheckBox::toggled, this, &GenerateTexturePackerFileDialog::packNowToggled);
    connect(ui.tpLogo, &ClickableLabel::clicked, this, &GenerateTexturePackerFileDialog::openTexturePackerPage);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &GenerateTexturePackerFileDialog::okPressed);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool GenerateTexturePackerFileDialog::fileValid(const QString& fileName)
{
    // Judged by its name alone, as the writer will see it: opening a pipe would
    // block, and opening through a link would make its target.
    return TpsTemplateOutput::outputProblem(fileName).isEmpty();
}

QString GenerateTexturePackerFileDialog::chooseOutput() const
{
    return Prompts::instance()->saveFileName(QString::fromLatin1(CHOOSER_CAPTION),
                                             document ? document->filePath() : QString(), QStringLiteral("(*.tps)"),
                                             nullptr);
}

void GenerateTexturePackerFileDialog::browseOutput(bool)
{
    ui.fileNameLabel->setText(chooseOutput());
}

void GenerateTexturePackerFileDialog::packNowToggled(bool checked)
{
    ui.packNowFrame->setVisible(checked);
}

void GenerateTexturePackerFileDialog::openTexturePackerPage()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(TEXTURE_PACKER_PAGE)));
}

void GenerateTexturePackerFileDialog::okPressed()
{
    // An empty problem means the name can be used. A refused name opens the chooser once, not in a
    // loop; if the new name is refused too, the error label takes over.
    QString problem = TpsTemplateOutput::outputProblem(ui.fileNameLabel->text());
    if (!problem.isEmpty()) {
        // A cancelled chooser leaves the refused name, and why, in sight.
        const QString chosen = chooseOutput();
        if (!chosen.isEmpty()) {
            // Set before the new name is judged, so that the error text below speaks of the name
            // just chosen.
            ui.fileNameLabel->setText(chosen);
            problem = TpsTemplateOutput::outputProblem(chosen);
        }
    }
    if (!problem.isEmpty()) {
        // The dialog stays open and says why.
        const QString name = ui.fileNameLabel->text();
        // With no name there is no path to quote, so that case gets its own wording.
        ui.fileErrorLabel->setText(name.isEmpty() ? QStringLiteral("Choose an output file name.")
                                                  : QStringLiteral("%1 cannot be written: %2. Choose another output "
                                                                   "file name.")
                                                        .arg(QDir::toNativeSeparators(name), problem));
        ui.fileErrorLabel->show();
        return;
    }
    ui.fileErrorLabel->hide();
    // An empty message means the file was written. The packer is started only then, as otherwise
    // it could run on an old file or on none.
    const QString message = TpsTemplateOutput::translateKelxToTemplate(
        document, folder + ui.templateComboBox->currentText(), ui.fileNameLabel->text());
    if (!message.isEmpty()) {
        Prompts::instance()->warning(QStringLiteral("*.tps File Generation Error"), message);
    } else if (ui.packNowCheckBox->isChecked()) {
        packNow();
    }
    // Also reached after a failed write or a missing packer, once the warning has been shown.
    accept();
}

void GenerateTexturePackerFileDialog::packNow()
{
    const QString output = ui.fileNameLabel->text();
    // The first place that holds a file is remembered both for this run and in the settings. A
    // path already stored is never replaced here.
    if (KelvaneSettings::texturePackerPath.isEmpty()) {
        for (const QString& candidate : packerPlaces()) {
            if (QFileInfo(candidate).isFile()) {
                KelvaneSettings::texturePackerPath = candidate;
                QSettings().setValue(QStringLiteral("texturePackerPath"), candidate);
                break;
            }
        }
    }
    const QString outputFolder = QFileInfo(output).absolutePath();
    // Still needed after the search: it may have found nothing, which leaves the path empty, or
    // the stored file may be gone.
    if (!QFileInfo(KelvaneSettings::texturePackerPath).isFile()) {
        Prompts::instance()->warning(QStringLiteral("'Pack Now' requires TexturePacker to be installed."),
                                     QStringLiteral("You must have TexturePacker installed to use the 'Pack Textures "
                                                    "Now' option."));
        // The project file has been written by now, so its folder is opened on request even though
        // nothing is packed.
        if (ui.showFolderCheckBox->isChecked())
            QDesktopServices::openUrl(QUrl::fromLocalFile(outputFolder));
        return;
    }
    // Made without a parent, since this dialog is about to close; the busy form is given it
    // instead.
    QProcess* process = new QProcess;
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // The buttons are asked in order, and when neither of the first two is checked the log is
    // never shown.
    const TexturePackerBusyForm::LogType mode = ui.showLogRadio->isChecked()          ? TexturePackerBusyForm::LogAlways
                                                : ui.showLogOnErrorRadio->isChecked() ? TexturePackerBusyForm::LogOnErrors
                                                                                      : TexturePackerBusyForm::LogNever;
    // The form outlives this dialog, which goes when it closes.
    TexturePackerBusyForm* busy =
        new TexturePackerBusyForm(parentWidget(), process, mode, ui.showFolderCheckBox->isChecked(), outputFolder);
    // The form is built before the start, so it has the process in hand before any output or
    // error. The path goes as one list entry, so spaces in it need no quoting.
    process->start(KelvaneSettings::texturePackerPath, {output}, QIODevice::ReadWrite);
    // The form is never shown (the status bar carries the progress): it is only given its place.
    sizeAsShown(busy);
    // A point 10000 pixels right of the dialog's left edge, at its top, so that the limit below
    // normally decides x. For a dialog at 300, 200 it is 10300, 200.
    const QPoint g = mapToGlobal(QPoint(10000, 0));
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const int windowWidth = window ? window->width() : 0;
    const int windowHeight = window ? window->height() : 0;
    // In a window 1280 by 800 with a form 400 by 200, x is the smaller of 10300 and 1280 - 400 -
    // 51 = 829, so 829, and y is the smaller of 200 and 800 - 200 - 51 = 549, so 200. A coordinate
    // of 49 or less becomes 50.
    const int x = g.x() <= 49 ? 50 : qMin(g.x(), windowWidth - busy->width() - 51);
    const int y = g.y() <= 49 ? 50 : qMin(g.y(), windowHeight - busy->height() - 51);
    busy->move(x, y);
}
