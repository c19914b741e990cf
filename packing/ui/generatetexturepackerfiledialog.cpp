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
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "document/kelxdata.h"
#include "document/prompts.h"
#include "model/kelvanesettings.h"
#include "packing/tpstemplateoutput.h"
#include "packing/ui/texturepackerbusyform.h"
#include "panels/clickablelabel.h"

const char* const GenerateTexturePackerFileDialog::TEXTURE_PACKER_PAGE = "https://www.codeandweb.com/texturepacker";

// Outside any namespace, as the resource's initialiser must be.
static void loadPackingPictures()
{
    Q_INIT_RESOURCE(packing);
}

namespace {

const char* const CHOOSER_CAPTION = "Choose the output file name and location to save the generated *.tps file";

QString linkText(bool withNote)
{
    const QString page = QString::fromLatin1(GenerateTexturePackerFileDialog::TEXTURE_PACKER_PAGE);
    QString text = QStringLiteral("<html><head/><body>"
                                  "<p><span style=\" font-size:9pt;\">Pack textures now with </span>"
                                  "<a href=\"%1\"><span style=\" font-size:9pt; text-decoration: underline; "
                                  "color:#fd9f2f;\">TexturePacker</span></a></p>"
                                  "<p>(requires <a href=\"%1\"><span style=\" text-decoration: underline; "
                                  "color:#fd9f2f;\">TexturePacker</span></a> to be installed) </p>")
                       .arg(page);
    if (withNote)
        text += QStringLiteral("<p><span style=\" font-weight:600; color:#ee0000;\">TexturePacker is not available "
                               "on 32-bit Linux</span></p>");
    return text + QStringLiteral("</body></html>");
}

}

GenerateTexturePackerFileDialog::GenerateTexturePackerFileDialog(QWidget* parent, KelxData* kelx,
                                                                 const QString& templateFolder)
    : QDialog(parent), document(kelx)
{
    loadPackingPictures();
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    buildForm();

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
    std::sort(templates.begin(), templates.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    templateComboBox->addItems(templates);

    QString proposed = document ? document->projectFileName : QString();
    const int dot = proposed.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        proposed = proposed.left(dot + 1);
    fileNameLabel->setText(proposed + QStringLiteral("tps"));

    on_packNowCheckBox_toggled(packNowCheckBox->isChecked());
    packNowCheckBox->setEnabled(false);
    tpLinkLabel->setText(linkText(true));

    connect(fileBrowseButton, &QPushButton::clicked, this, &GenerateTexturePackerFileDialog::on_fileBrowseButton_clicked);
    connect(packNowCheckBox, &QCheckBox::toggled, this, &GenerateTexturePackerFileDialog::on_packNowCheckBox_toggled);
    connect(tpLogo, &ClickableLabel::clicked, this, &GenerateTexturePackerFileDialog::on_tpLogo_clicked);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &GenerateTexturePackerFileDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void GenerateTexturePackerFileDialog::buildForm()
{
    setObjectName(QStringLiteral("GenerateTexturePackerFileDialog"));
    setWindowTitle(QStringLiteral("Generate *.tps (TexturePacker) file"));
    resize(500, 387);
    setMinimumWidth(500);
    QVBoxLayout* layout = new QVBoxLayout(this);
    label_2 = new QLabel(QStringLiteral("Template File"), this);
    layout->addWidget(label_2);
    templateComboBox = new QComboBox(this);
    templateComboBox->setObjectName(QStringLiteral("templateComboBox"));
    layout->addWidget(templateComboBox);
    label = new QLabel(QStringLiteral("Output File Name"), this);
    layout->addWidget(label);
    QHBoxLayout* fileRow = new QHBoxLayout;
    fileNameLabel = new QLineEdit(this);
    fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    fileBrowseButton = new QPushButton(QStringLiteral("Browse..."), this);
    fileBrowseButton->setObjectName(QStringLiteral("fileBrowseButton"));
    fileRow->addWidget(fileNameLabel);
    fileRow->addWidget(fileBrowseButton);
    layout->addLayout(fileRow);
    fileErrorLabel = new QLabel(this);
    fileErrorLabel->setObjectName(QStringLiteral("fileErrorLabel"));
    fileErrorLabel->setStyleSheet(QStringLiteral("color: #ee0000;"));
    fileErrorLabel->setWordWrap(true);
    fileErrorLabel->hide();
    layout->addWidget(fileErrorLabel);

    QHBoxLayout* packRow = new QHBoxLayout;
    packNowCheckBox = new QCheckBox(this);
    packNowCheckBox->setObjectName(QStringLiteral("packNowCheckBox"));
    tpLogo = new ClickableLabel(this);
    tpLogo->setObjectName(QStringLiteral("tpLogo"));
    tpLogo->setPixmap(QPixmap(QStringLiteral(":/images/TP_logo_512.png")));
    tpLogo->setAlignment(Qt::AlignCenter);
    tpLogo->setScaledContents(false);
    tpLogo->setMinimumWidth(80);
    tpLinkLabel = new QLabel(this);
    tpLinkLabel->setObjectName(QStringLiteral("tpLinkLabel"));
    tpLinkLabel->setTextFormat(Qt::RichText);
    tpLinkLabel->setOpenExternalLinks(true);
    tpLinkLabel->setMinimumWidth(100);
    tpLinkLabel->setText(linkText(false));
    packRow->addWidget(packNowCheckBox);
    packRow->addWidget(tpLogo);
    packRow->addWidget(tpLinkLabel, 1);
    layout->addLayout(packRow);

    packNowFrame = new QFrame(this);
    packNowFrame->setObjectName(QStringLiteral("packNowFrame"));
    QVBoxLayout* frame = new QVBoxLayout(packNowFrame);
    showFolderCheckBox = new QCheckBox(QStringLiteral("Open containing folder upon completion"), packNowFrame);
    showFolderCheckBox->setObjectName(QStringLiteral("showFolderCheckBox"));
    frame->addWidget(showFolderCheckBox);
    logGroupBox = new QGroupBox(QStringLiteral("Show TexturePacker log upon completion"), packNowFrame);
    logGroupBox->setObjectName(QStringLiteral("logGroupBox"));
    QVBoxLayout* logs = new QVBoxLayout(logGroupBox);
    showLogDontRadio = new QRadioButton(QStringLiteral("Don't show log"), logGroupBox);
    showLogDontRadio->setObjectName(QStringLiteral("showLogDontRadio"));
    showLogDontRadio->setChecked(true);
    showLogRadio = new QRadioButton(QStringLiteral("Show log"), logGroupBox);
    showLogRadio->setObjectName(QStringLiteral("showLogRadio"));
    showLogOnErrorRadio = new QRadioButton(QStringLiteral("Show log if there were errors in processing"), logGroupBox);
    showLogOnErrorRadio->setObjectName(QStringLiteral("showLogOnErrorRadio"));
    logs->addWidget(showLogDontRadio);
    logs->addWidget(showLogRadio);
    logs->addWidget(showLogOnErrorRadio);
    frame->addWidget(logGroupBox);
    layout->addWidget(packNowFrame);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
}

bool GenerateTexturePackerFileDialog::fileValid(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    QFile file(fileName);
    const bool existed = file.exists();
    // Append never empties what is there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file.close();
    if (!existed)
        file.remove();
    return true;
}

QString GenerateTexturePackerFileDialog::chooseOutput() const
{
    return Prompts::instance()->saveFileName(QString::fromLatin1(CHOOSER_CAPTION),
                                             document ? document->filePath() : QString(), QStringLiteral("(*.tps)"),
                                             nullptr);
}

void GenerateTexturePackerFileDialog::on_fileBrowseButton_clicked(bool)
{
    fileNameLabel->setText(chooseOutput());
}

void GenerateTexturePackerFileDialog::on_packNowCheckBox_toggled(bool checked)
{
    packNowFrame->setVisible(checked);
}

void GenerateTexturePackerFileDialog::on_tpLogo_clicked()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(TEXTURE_PACKER_PAGE)));
}

void GenerateTexturePackerFileDialog::on_buttonBox_accepted()
{
    if (!fileValid(fileNameLabel->text()))
        fileNameLabel->setText(chooseOutput());
    if (!fileValid(fileNameLabel->text())) {
        // The dialog stays open and says why.
        fileErrorLabel->setText(fileNameLabel->text().isEmpty()
                                    ? QStringLiteral("Choose an output file name.")
                                    : QStringLiteral("%1 cannot be written: choose another output file name.")
                                          .arg(fileNameLabel->text()));
        fileErrorLabel->show();
        return;
    }
    fileErrorLabel->hide();
    const QString message = TpsTemplateOutput::translateKelxToTemplate(
        document, folder + templateComboBox->currentText(), fileNameLabel->text());
    if (!message.isEmpty()) {
        Prompts::instance()->warning(QStringLiteral("*.tps File Generation Error"), message);
    } else if (packNowCheckBox->isChecked()) {
        packNow();
    }
    accept();
}

void GenerateTexturePackerFileDialog::packNow()
{
    const QString output = fileNameLabel->text();
    if (KelvaneSettings::texturePackerPath.isEmpty()) {
        for (const QString& candidate : {QStringLiteral("/usr/bin/TexturePacker")}) {
            if (QFileInfo(candidate).isFile()) {
                KelvaneSettings::texturePackerPath = candidate;
                QSettings().setValue(QStringLiteral("texturePackerPath"), candidate);
                break;
            }
        }
    }
    const QString outputFolder = QFileInfo(output).absolutePath();
    if (!QFileInfo(KelvaneSettings::texturePackerPath).isFile()) {
        Prompts::instance()->warning(QStringLiteral("'Pack Now' requires TexturePacker to be installed."),
                                     QStringLiteral("You must have TexturePacker installed to use the 'Pack Textures "
                                                    "Now' option."));
        if (showFolderCheckBox->isChecked())
            QDesktopServices::openUrl(QUrl::fromLocalFile(outputFolder));
        return;
    }
    QProcess* process = new QProcess;
    process->setProcessChannelMode(QProcess::SeparateChannels);
    const TexturePackerBusyForm::LogType mode = showLogRadio->isChecked()          ? TexturePackerBusyForm::LogAlways
                                                : showLogOnErrorRadio->isChecked() ? TexturePackerBusyForm::LogOnErrors
                                                                                   : TexturePackerBusyForm::LogNever;
    // The form outlives this dialog, which goes when it closes.
    TexturePackerBusyForm* busy =
        new TexturePackerBusyForm(parentWidget(), process, mode, showFolderCheckBox->isChecked(), outputFolder);
    process->start(KelvaneSettings::texturePackerPath, {output}, QIODevice::ReadWrite);
    busy->show();
    const QPoint g = mapToGlobal(QPoint(10000, 0));
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const int windowWidth = window ? window->width() : 0;
    const int windowHeight = window ? window->height() : 0;
    const int x = g.x() <= 49 ? 50 : qMin(g.x(), windowWidth - busy->width() - 51);
    const int y = g.y() <= 49 ? 50 : qMin(g.y(), windowHeight - busy->height() - 51);
    busy->move(x, y);
    busy->hide();
}
