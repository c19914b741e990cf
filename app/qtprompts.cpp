#include "app/qtprompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

#include "app/kelvanewindow.h"
#include "app/navigatingawayfromhomewarning.h"
#include "app/overwritefilesdialog.h"
#include "app/resolvemissingfiledialog.h"
#include "app/updatecheckoptionsdialog.h"
#include "canvas/editorcontext.h"
#include "model/kelvanesettings.h"
#include "panels/windowplacement.h"

namespace {

// The modal dialog on top, else the active window, else the main window.
QWidget* workingWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && active->windowType() != Qt::Popup && active->windowType() != Qt::ToolTip)
        return active;
    return EditorContext::mainWindow;
}

// Runs a prompt made with new and deletes it, unless its parent took it along meanwhile.
template <typename Dialog, typename Read>
auto ask(Dialog* dialog, Read read)
{
    QPointer<Dialog> guard(dialog);
    const int result = dialog->exec();
    auto answer = read(guard.data(), result);
    delete guard.data();
    return answer;
}

int exitCode(QDialog*, int result)
{
    return result;
}

QMargins marginsOf(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// The text a box can hold: the first lines, each cut to a length, and an ellipsis for the rest.
QString boundedText(const QString& text)
{
    const int mostLines = 24;
    const int longestLine = 240;
    QStringList lines = text.split(QLatin1Char('\n'));
    const bool cut = lines.size() > mostLines;
    if (cut)
        lines.erase(lines.begin() + mostLines, lines.end());
    for (QString& line : lines) {
        if (line.size() > longestLine)
            line = line.left(longestLine - 1) + QChar(0x2026);
    }
    if (cut)
        lines.append(QString(QChar(0x2026)));
    return lines.join(QLatin1Char('\n'));
}

// A message box takes the size of its text only as it is shown. Then, before the window
// system shows it, a box taller than the free area of its screen grows as wide as that area,
// so that its text takes fewer rows; if it is still too tall, its text loses rows. It is then
// placed on that area.
class FittedMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (event->spontaneous())
            return;
        const QWidget* parent = parentWidget() ? parentWidget()->window() : nullptr;
        QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        // Until the window system frames the box, its parent's frame stands in for its own.
        QMargins frame = marginsOf(this);
        if (frame.isNull() && parent)
            frame = marginsOf(parent);
        if (frame.isNull())
            frame = QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this), 0, 0);
        const QSize room = screen->availableGeometry().size().shrunkBy(frame);
        widenWithin(room);
        // Rows are cut from above its last line, which often sums up the rest.
        const QString ellipsis(QChar(0x2026));
        QStringList rows = text().split(QLatin1Char('\n'));
        QString last = rows.size() > 1 ? rows.takeLast() : QString();
        if (last == ellipsis)
            last.clear();
        while (height() > room.height() && rows.size() > 1) {
            rows.removeLast();
            QStringList kept = rows;
            kept << ellipsis;
            if (!last.isEmpty())
                kept << last;
            // Set while shown, the text sizes the box again.
            setText(kept.join(QLatin1Char('\n')));
            widenWithin(room);
        }
        // The last resort, for a single row taller than the screen.
        const QSize fitted = fittedSize(size(), screen->availableGeometry().size(), frame);
        if (fitted != size())
            setFixedSize(fitted);
        fitToScreen(this);
    }

private:
    void widenWithin(const QSize& room)
    {
        if (height() > room.height() && width() < room.width() && layout() && layout()->hasHeightForWidth())
            setFixedSize(room.width(), layout()->totalHeightForWidth(room.width()));
    }
};

}

void QtPrompts::warning(const QString& title, const QString& text)
{
    ask(new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, workingWindow()), exitCode);
}

void QtPrompts::detailedWarning(const QString& title, const QString& text, const QString& details)
{
    const QString shown = boundedText(text);
    auto* box = new FittedMessageBox(QMessageBox::Warning, title, shown, QMessageBox::Ok, workingWindow());
    // A text cut to fit goes whole into the details, unless they hold it already.
    box->setDetailedText(shown == text || details.contains(text) ? details
                                                                 : text + QStringLiteral("\n\n") + details);
    ask(box, exitCode);
}

bool QtPrompts::missingImages(const QVector<QString>& fullPaths, bool showAgain)
{
    Q_UNUSED(fullPaths);
    // The dialog stores its check box when it goes.
    KelvaneSettings::showMessageAboutMissingImages = showAgain;
    // The dialog deletes itself when it closes.
    (new ResolveMissingFileDialog(workingWindow()))->exec();
    return KelvaneSettings::showMessageAboutMissingImages;
}

QString QtPrompts::saveFileName(const QString& caption, const QString& directory, const QString& filters,
                                QString* selectedFilter)
{
    auto* dialog = new QFileDialog(workingWindow(), caption, directory, filters);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    return ask(dialog, [selectedFilter](QFileDialog* shown, int result) {
        if (!shown || result != QDialog::Accepted || shown->selectedFiles().isEmpty())
            return QString();
        if (selectedFilter)
            *selectedFilter = shown->selectedNameFilter();
        return shown->selectedFiles().last();
    });
}

Prompts::HomeDirectoryChoice QtPrompts::navigatingAwayFromHome(const QString& directory, bool* showAgain)
{
    Q_UNUSED(directory);
    const bool before = KelvaneSettings::showMessageAboutSavingToTheWrongDirectory;
    if (showAgain)
        KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = *showAgain;
    const int result = ask(new NavigatingAwayFromHomeWarning(workingWindow()), exitCode);
    if (showAgain)
        *showAgain = KelvaneSettings::showMessageAboutSavingToTheWrongDirectory;
    // The caller stores a changed choice itself.
    KelvaneSettings::showMessageAboutSavingToTheWrongDirectory = before;
    if (result == 2)
        return NavigateBackHome;
    if (result == 1)
        return SaveHereAnyway;
    return HomeWarningClosed;
}

bool QtPrompts::okCancelWarning(const QString& title, const QString& text)
{
    return ask(new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                               workingWindow()),
               exitCode)
        == QMessageBox::Ok;
}

QString QtPrompts::existingDirectory(const QString& caption, const QString& directory)
{
    return QFileDialog::getExistingDirectory(workingWindow(), caption, directory,
                                             QFileDialog::ShowDirsOnly);
}

QStringList QtPrompts::openFileNames(const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileNames(workingWindow(), caption, directory, filter);
}

QString QtPrompts::openFileName(const QString& caption, const QString& directory, const QString& filter)
{
    return QFileDialog::getOpenFileName(workingWindow(), caption, directory, filter);
}

bool QtPrompts::confirm(const QString& title, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                workingWindow());
    QFont font = box->font();
    font.setPointSize(int(font.pointSize() * 1.4));
    box->setFont(font);
    return ask(box, exitCode) == QMessageBox::Ok;
}

int QtPrompts::updateCheckChoice()
{
    // The dialog stores the choice it was accepted with.
    return ask(new UpdateCheckOptionsDialog(workingWindow()), exitCode) == QDialog::Accepted
        ? KelvaneSettings::updateCheckSettings
        : 0;
}

Prompts::OverwriteChoice QtPrompts::overwriteFile(const QString& path)
{
    // The dialog deletes itself when it closes.
    auto* dialog = new OverwriteFilesDialog(workingWindow(), path);
    switch (dialog->exec()) {
    case 7:
        return Overwrite;
    case 8:
        return OverwriteAll;
    case 5:
        return Keep;
    case 6:
        return KeepAll;
    default:
        return OverwriteClosed;
    }
}
