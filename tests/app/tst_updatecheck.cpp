/*
 * Runs the update check against servers on the local machine and watches where the answer appears:
 * the update window, the status bar or the settings window. Most tests first store the server's
 * base address in the settings, then start the editor or build a dialog, and wait with the QTRY
 * macros because replies arrive through the event loop. Handlers for modal windows and scripted
 * answers have to be in place before the start, since the check and its question begin there. The
 * rest covers limits on size and time, what a change log page may do, and which base addresses are
 * accepted.
 */
#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

#include "app/boundednetworkaccessmanager.h"
#include "app/kelvanesettingsdialog.h"
#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "app/makeraddresses.h"
#include "app/qtprompts.h"
#include "app/updateavailabledialog.h"
#include "app/updatecheckoptionsdialog.h"
#include "canvas/editorcontext.h"
#include "support/editorstart.h"
#include "support/loopbackserver.h"
#include "support/nextmodal.h"
#include "support/openedurls.h"
#include "support/scriptedprompts.h"
#include "support/testsupport.h"
#include "support/unrulyserver.h"

namespace {

// Paths are joined directly to a base address, so they begin with a slash and the base must not
// end with one.
const QString stableVersion = QStringLiteral("/kelvane/updateChecks/stableupdates.html");
const QString allVersion = QStringLiteral("/kelvane/updateChecks/allupdates.html");
// The full status bar text for an answer that offers nothing newer; the settings window words the
// same outcome differently.
const QString latest = QStringLiteral("Update check successful.  You already have the latest version.");

// The settings that point the maker's pages at the server and check the channel at start-up.
QVariantMap startingWith(const LoopbackServer& server, int updateCheckSettings)
{
    // Both bases point at the one server, so every page the check uses is looked for there. For
    // the channel, 0 means never asked, 1 stable, 2 stable or beta and 3 never.
    return {{QStringLiteral("makerAddresses/updates"), server.base()},
            {QStringLiteral("makerAddresses/site"), server.base()},
            {QStringLiteral("updateCheckSettings"), updateCheckSettings}};
}

// The actions the window's tool bars give buttons to (shown where the bar has room).
QStringList shownToolButtons(KelvaneWindow* window)
{
    // A button counts only if both its bar and its action are visible. The names are sorted, so
    // two lists compare equal whatever the order of the bars.
    QStringList names;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (bar->isVisible() && action->isVisible() && !action->isSeparator())
                names << action->objectName();
        }
    }
    names.sort();
    return names;
}

QString statusText(KelvaneWindow* window)
{
    return window->mainStatusBar->currentMessage();
}

// A whole transfer may take this long while it lives (a second, in place of half a minute).
struct ShortDeadline
{
    // The deadline is a static shared by all managers, so the old value is kept here and put back
    // by the destructor, also when a failed check returns early.
    explicit ShortDeadline(int ms) : was(BoundedNetworkAccessManager::deadlineMs)
    {
        BoundedNetworkAccessManager::deadlineMs = ms;
    }
    ~ShortDeadline() { BoundedNetworkAccessManager::deadlineMs = was; }
    int was;
};

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. Each channel is made
// linear first: up to 10 of 255 (0.0392) it is divided by 12.92, from 11 on the power curve
// applies.
double luminance(QRgb rgb)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

// The lighter colour goes on top, so the order of the arguments does not matter and the result is
// at least 1. Black and white give 1.05 / 0.05 = 21; the 0.05 also keeps the divisor above zero.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}

// The start-up update check and the checks of the settings window against a
// server on the loopback: what is asked, and where and how the answer shows.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::isolateSettings(); }

    // The version page of the chosen channel decides: a newer build opens the
    // update window on the channel's change log, whose Ok opens the channel's
    // download page; anything else is reported in the status bar, a failure as one.
    void versionPageAtStartUp_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("report");
        // 20161222 counts as the program's own build in these rows, so 20161223 is the smallest
        // number that is newer.
        QTest::newRow("same build") << 1 << 200 << QByteArray("20161222") << false << latest;
        QTest::newRow("newer stable") << 1 << 200 << QByteArray("20161223") << true << QString();
        QTest::newRow("newer beta") << 2 << 200 << QByteArray("20161223") << true << QString();
        QTest::newRow("white space") << 1 << 200 << QByteArray(" 20161223 \n") << true << QString();
        // 61,440 spaces and 8 digits make 61,448 bytes, below the 65,536 that the size rows
        // further down treat as the limit.
        QTest::newRow("long page within the limit") << 1 << 200 << QByteArray(60 * 1024, ' ') + "20161223" << true
                                                    << QString();
        // The length is passed because the constructor would otherwise stop at the zero byte: 8
        // digits, the zero and two more digits make 11. The number is read up to the zero.
        QTest::newRow("up to a zero byte") << 1 << 200 << QByteArray("20161223\0" "99", 11) << true << QString();
        // A page that is not a number is no failure; it just offers nothing newer.
        QTest::newRow("letters") << 1 << 200 << QByteArray("v20161223") << false << latest;
        QTest::newRow("empty page") << 2 << 200 << QByteArray() << false << latest;
        // The body would announce a newer build, but with an error status it must not be believed.
        QTest::newRow("not found") << 1 << 404 << QByteArray("20161223") << false
                                   << QStringLiteral("Update check failed: ");
        QTest::newRow("server error") << 2 << 500 << QByteArray() << false << QStringLiteral("Update check failed: ");
        // Status 0 is no HTTP status here; it tells the test to drop the connection instead of
        // serving a page.
        QTest::newRow("dropped") << 1 << 0 << QByteArray() << false << QStringLiteral("Update check failed: ");
    }
    void versionPageAtStartUp()
    {
        QFETCH(int, channel);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, newer);
        QFETCH(QString, report);
        const bool beta = channel == 2;
        LoopbackServer server;
        const QString versionPage = beta ? allVersion : stableVersion;
        if (status)
            server.setPage(versionPage, body, status);
        else
            server.dropConnection(versionPage);
        // Both change logs are served, with different texts, so that opening the wrong channel's
        // log is noticed.
        server.setPage(QStringLiteral("/kelvane/updateChecks/stablechangelog.html"), "<p>stable log</p>");
        server.setPage(QStringLiteral("/kelvane/updateChecks/allchangelog.html"), "<p>beta log</p>");
        OpenedUrls opened;
        int dialogs = 0;
        QString changeLog;
        QObject scope;
        // Registered before the editor starts, because the start sets off the check that opens
        // this window.
        onNextModal<UpdateAvailableDialog>(&scope, [&](UpdateAvailableDialog* dialog) {
            ++dialogs;
            // Both logs contain "log", so this waits for either one to load; which of them it was
            // is checked after the window has closed.
            QTRY_VERIFY(dialog->webView->page()->mainFrame()->toPlainText().contains(QLatin1String("log")));
            changeLog = dialog->webView->page()->mainFrame()->toPlainText();
            QPushButton* ok = dialog->buttonBox->button(QDialogButtonBox::Ok);
            QCOMPARE(ok->text(), QStringLiteral("Go to Download Page"));
            QTest::mouseClick(ok, Qt::LeftButton);
        });

        EditorStart start({QStringLiteral("none")}, startingWith(server, channel));
        if (newer) {
            // The count rises at the start of the handler, yet the handler runs nested in the
            // start or in this wait. By the time the wait is over it has returned, and changeLog
            // and opened are filled.
            QTRY_COMPARE(dialogs, 1);
            QVERIFY2(changeLog.contains(beta ? QLatin1String("beta log") : QLatin1String("stable log")),
                     qPrintable(changeLog));
            QCOMPARE(opened.urls, QList<QUrl>{QUrl(server.base() + (beta ? "/download_kelvane_beta.htm"
                                                                         : "/download_kelvane.htm"))});
            // When the update window opens, the status bar must not report the check as well.
            QVERIFY(!statusText(start.window).startsWith(QLatin1String("Update check")));
        } else {
            QTRY_VERIFY2(statusText(start.window).startsWith(report), qPrintable(statusText(start.window)));
            // A failure report has to go on with a reason after the colon, so the text must be
            // more than three characters longer than the prefix.
            QVERIFY(report == latest || statusText(start.window).size() > report.size() + 3);
            QCOMPARE(dialogs, 0);
            QVERIFY(opened.urls.isEmpty());
        }
        // Only the first request is compared, since a newer build goes on to load the change log
        // from the same server.
        QCOMPARE(server.requests.first(), versionPage);
        // Each answer is let go once handled.
        QTRY_VERIFY(start.window->findChildren<QNetworkReply*>().isEmpty());
    }

    // A reply too large or too slow is stopped and reported in a user's words,
    // however slowly its bytes still come.
    void unrulyVersionPage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("report");
        // Only the cap may stop a reply that comes fast; the deadline, the ones that do not.
        QTest::addColumn<int>("deadlineMs");
        const QString tooLarge = QStringLiteral("Update check failed: reply too large");
        const QString timedOut = QStringLiteral("Update check failed: timed out");
        // 2 << 20 is 2,097,152 bytes, 32 times the limit. The deadline of a minute is long enough
        // that the size has to be what stops it.
        QTest::newRow("2 MB") << int(UnrulyServer::Declared) << qint64(2 << 20) << tooLarge << 60000;
        QTest::newRow("2 MB at once without a length") << int(UnrulyServer::Unsized) << qint64(2 << 20) << tooLarge
                                                       << 60000;
        QTest::newRow("32 MB at once without a length") << int(UnrulyServer::Unsized) << qint64(32 << 20)
                                                        << tooLarge << 60000;
        QTest::newRow("2 MB in chunks") << int(UnrulyServer::Chunked) << qint64(2 << 20) << tooLarge << 60000;
        // 65,537 bytes, one more than the limit; with the 60 KB page that is still accepted, this
        // row pins the limit down.
        QTest::newRow("just over the limit, at once") << int(UnrulyServer::Unsized) << qint64(64 * 1024 + 1)
                                                      << tooLarge << 60000;
        // The declared length is the page: what follows it is never read.
        QTest::newRow("2 MB past a short length") << int(UnrulyServer::Lying) << qint64(2 << 20) << latest << 60000;
        QTest::newRow("endless") << int(UnrulyServer::Endless) << qint64(0) << tooLarge << 60000;
        // In the 1000 ms allowed, about five bytes arrive, far too few for the size limit. The row
        // fails if arriving bytes restart the clock.
        QTest::newRow("a byte every 200 ms") << int(UnrulyServer::Trickle) << qint64(0) << timedOut << 1000;
        QTest::newRow("no answer") << int(UnrulyServer::Silent) << qint64(0) << timedOut << 1000;
    }
    void unrulyVersionPage()
    {
        QFETCH(int, mode);
        QFETCH(qint64, size);
        QFETCH(QString, report);
        QFETCH(int, deadlineMs);
        UnrulyServer server(UnrulyServer::Mode(mode), size);
        // Set before the editor starts, because the check begins there, and restored only after
        // the editor is gone, as locals are destroyed in reverse order.
        ShortDeadline deadline(deadlineMs);
        EditorStart start({QStringLiteral("none")}, {{QStringLiteral("makerAddresses/updates"), server.base()},
                                                     {QStringLiteral("updateCheckSettings"), 1}});
        // The wait is as long as the longest deadline in the rows, since the default of the QTRY
        // macros is only five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(statusText(start.window), report, 60000);
        // A reply that was cut off has to be deleted too, not just reported.
        QTRY_VERIFY(start.window->findChildren<QNetworkReply*>().isEmpty());
    }

    // The change log loads under the same limits, and says why it is missing.
    void unrulyChangeLog_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<qint64>("size");
        QTest::newRow("endless") << int(UnrulyServer::Endless) << QStringLiteral("reply too large") << 60000
                                 << qint64(0);
        QTest::newRow("a byte every 200 ms") << int(UnrulyServer::Trickle) << QStringLiteral("timed out") << 1000
                                             << qint64(0);
        QTest::newRow("2 MB at once without a length") << int(UnrulyServer::Unsized)
                                                       << QStringLiteral("reply too large") << 60000 << qint64(2 << 20);
        QTest::newRow("2 MB in chunks") << int(UnrulyServer::Chunked) << QStringLiteral("reply too large") << 60000
                                        << qint64(2 << 20);
        // 1,048,577 bytes: a change log may take up to 1 MiB, sixteen times as much as a version
        // page.
        QTest::newRow("just over the limit, at once") << int(UnrulyServer::Unsized) << QStringLiteral("reply too large")
                                                      << 60000 << qint64((1 << 20) + 1);
    }
    void unrulyChangeLog()
    {
        QFETCH(int, mode);
        QFETCH(QString, note);
        QFETCH(int, deadlineMs);
        QFETCH(qint64, size);
        UnrulyServer server(UnrulyServer::Mode(mode), size);
        ShortDeadline deadline(deadlineMs);
        // Stored before the dialog is built, so that it loads the change log from this server.
        QSettings().setValue(QStringLiteral("makerAddresses/updates"), server.base());
        // False selects the stable channel, and no editor is needed as the parent.
        UpdateAvailableDialog dialog(nullptr, false);
        dialog.show();
        QWebFrame* frame = dialog.webView->page()->mainFrame();
        const QString shown = QStringLiteral("The change log could not be shown: %1.").arg(note);
        // The whole text is compared, so nothing of the part that did arrive may be left beside
        // the note.
        QTRY_COMPARE_WITH_TIMEOUT(frame->toPlainText(), shown, 60000);
        // Removing the group takes the keys below it along, so the next test does not inherit this
        // server's address.
        QSettings().remove(QStringLiteral("makerAddresses"));
    }

    // A change log without colours of its own is readable on the dark dialog.
    void unstyledChangeLogIsReadable()
    {
        LoopbackServer server;
        // Large, bold letters leave pixels in the full text colour; with thin ones, smoothed edges
        // would lower the contrast measured.
        server.setPage(QStringLiteral("/kelvane/updateChecks/stablechangelog.html"),
                       "<html><body><p style='font-size:60px; font-weight:bold'>WWW log</p></body></html>");
        EditorStart start({QStringLiteral("none")}, {{QStringLiteral("makerAddresses/updates"), server.base()}});
        UpdateAvailableDialog dialog(start.window, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY(dialog.webView->page()->mainFrame()->toPlainText().contains(QLatin1String("log")));
        // The page is judged by its pixels as rendered, whichever style the colours come from.
        const QImage shot = dialog.webView->grab().toImage();
        // The ground is the commonest colour, the text the one that stands out most from it.
        QHash<QRgb, int> counts;
        // The alpha bits are forced on, so pixels that differ in nothing else count as one colour.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ++counts[shot.pixel(x, y) | 0xff000000];
        // 0 has no alpha bits and so is not among the counted colours; its count is 0 and the
        // first colour met replaces it.
        QRgb ground = 0;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            if (it.value() > counts.value(ground))
                ground = it.key();
        // 1 is the contrast of the ground with itself, the lowest there is, so a blank page fails
        // the check below.
        double best = 1;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            best = std::max(best, contrast(it.key(), ground));
        // 4.5 to 1 is the minimum that the WCAG guidelines set for normal text at level AA.
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("contrast %1:1 on %2").arg(best).arg(ground, 0, 16)));
    }

    // A user never asked is asked once, through the prompts; the answer is
    // stored and acted on, and a cancel leaves the question for the next start.
    void neverAskedIsAskedOnce_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("requests");
        // A cancel stores 0, the same as never asked, and so the question comes back at the next
        // start; "never" stores 3 and ends it.
        QTest::newRow("cancel") << 0 << 0 << QStringList();
        QTest::newRow("stable") << 1 << 1 << QStringList{stableVersion};
        QTest::newRow("stable or beta") << 2 << 2 << QStringList{allVersion};
        QTest::newRow("never") << 3 << 3 << QStringList();
    }
    void neverAskedIsAskedOnce()
    {
        QFETCH(int, answer);
        QFETCH(int, stored);
        QFETCH(QStringList, requests);
        LoopbackServer server;
        ScriptedPrompts prompts;
        // The answer is queued before the start, because the question is asked while the editor is
        // starting.
        prompts.updateCheckChoices << answer;
        EditorStart start({QStringLiteral("none")}, startingWith(server, 0));
        QCOMPARE(prompts.updateCheckQuestions, 1);
        QCOMPARE(KelvaneSettings::updateCheckSettings, stored);
        QCOMPARE(QSettings().value(QStringLiteral("updateCheckSettings")).toInt(), stored);
        // An empty list would match at once, so an unwanted request gets 200 ms to show up before
        // the comparison.
        if (requests.isEmpty())
            QTest::qWait(200);
        QTRY_COMPARE(server.requests, requests);
    }

    // The first start's question comes up over the window's tool bars as the start-up leaves
    // them: no button shows behind it that goes once the question is answered.
    void toolBarsBehindTheQuestion()
    {
        LoopbackServer server;
        QStringList behind;
        QObject scope;
        // The program's own question, looked at, then closed: it waits for the next start.
        QtPrompts dialogs;
        // Replaces the prompts with the ones that open real dialogs, and has to be undone before
        // this local object goes out of scope.
        Prompts::setInstance(&dialogs);
        // The window is reached through EditorContext because start is still under construction
        // while the question is open.
        onNextModal<UpdateCheckOptionsDialog>(&scope, [&behind](UpdateCheckOptionsDialog*) {
            behind = shownToolButtons(EditorContext::mainWindow);
        });
        EditorStart start({QStringLiteral("none")}, startingWith(server, 0));
        Prompts::setInstance(nullptr);
        // Two empty lists would be equal, so this makes sure that the handler ran and found
        // buttons.
        QVERIFY(!behind.isEmpty());
        QCOMPARE(behind, shownToolButtons(start.window));
        QVERIFY(!behind.contains(QStringLiteral("actionAlways_Play_Subentities")));
    }

    // While the settings window is open its checks report in it (emptied first,
    // then filled), and the status bar stays quiet; an answer that comes after
    // the window closed goes to the status bar, once per check. Cancel stores nothing.
    void settingsWindowChecks()
    {
        LoopbackServer server;
        // One channel succeeds and the other fails, so the two answers can be told apart wherever
        // they appear.
        server.setPage(stableVersion, "20161222");
        server.setPage(allVersion, "", 404);
        // 3 means no check at the start, so the requests counted below all come from the buttons
        // in the settings window.
        EditorStart start({QStringLiteral("none")}, startingWith(server, 3));
        KelvaneWindow* window = start.window;
        // Connected after the start, so messages from the start itself are not counted.
        QSignalSpy messages(window->mainStatusBar, &QStatusBar::messageChanged);
        bool ran = false;
        QObject scope;
        onNextModal<KelvaneSettingsDialog>(&scope, [&](KelvaneSettingsDialog* dialog) {
            ran = true;
            QCOMPARE(window->settingsDialog, dialog);
            const QString none = QStringLiteral("Update check successful.  No new updates.");
            QTest::mouseClick(dialog->updateCheckStableNowButton, Qt::LeftButton);
            QTRY_COMPARE(dialog->downloadStatusLabel->text(), none);
            // Held back, so that the moment between the click and the answer can be seen: the old
            // text has to be gone before the new one comes.
            server.hold();
            QTest::mouseClick(dialog->updateCheckAllNowButton, Qt::LeftButton);
            QCOMPARE(dialog->downloadStatusLabel->text(), QString());
            // The request has to have reached the server before it is released; it is the second
            // one in this test.
            QTRY_COMPARE(server.requests.size(), 2);
            server.release();
            QTRY_VERIFY(dialog->downloadStatusLabel->text().startsWith(QLatin1String("Update check failed: ")));
            QCOMPARE(messages.count(), 0);

            // Both answers wait until the window has closed.
            server.hold();
            QTest::mouseClick(dialog->updateCheckStableNowButton, Qt::LeftButton);
            QTest::mouseClick(dialog->updateCheckAllNowButton, Qt::LeftButton);
            // Waits until both requests are at the server, so that the window closes with two
            // answers still due.
            QTRY_COMPARE(server.requests.size(), 4);
            // A changed choice followed by Cancel: the stored value must still be 3 afterwards.
            QTest::mouseClick(dialog->updateCheckStableRadio, Qt::LeftButton);
            QTest::mouseClick(dialog->buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        window->actionSettings->trigger();
        QVERIFY(ran);
        QVERIFY(!window->settingsDialog);
        QCOMPARE(QSettings().value(QStringLiteral("updateCheckSettings")).toInt(), 3);
        QCOMPARE(KelvaneSettings::updateCheckSettings, 3);
        QCOMPARE(server.requests, QStringList({stableVersion, allVersion, stableVersion, allVersion}));

        // The window is closed by now, so both answers have to find their way to the status bar.
        server.release();
        QTRY_COMPARE(messages.count(), 2);
        // The answers may come in either order, so they are sorted: "failed" comes before
        // "successful", which puts the failure at index 0.
        QStringList reports{messages.at(0).at(0).toString(), messages.at(1).at(0).toString()};
        reports.sort();
        QCOMPARE(reports.at(1), latest);
        QVERIFY2(reports.at(0).startsWith(QLatin1String("Update check failed: ")), qPrintable(reports.at(0)));
        // Gives a repeated report time to show up before the count is checked again.
        QTest::qWait(200);
        QCOMPARE(messages.count(), 2);
    }

    // The change log may not run script, and its links open in the desktop's browser.
    void changeLogRunsNoScript()
    {
        LoopbackServer server;
        // If the script ran, it would leave an attribute on the body. It stands before the link,
        // so once the link exists the script has had its turn.
        server.setPage(QStringLiteral("/kelvane/updateChecks/stablechangelog.html"),
                       "<html><body><p>log</p><script>document.body.setAttribute('data-ran', 'yes');</script>"
                       "<a id='more' href='/more.html' style='font-size:40px'>more</a></body></html>");
        server.setPage(QStringLiteral("/more.html"), "<p>more</p>");
        QSettings().setValue(QStringLiteral("makerAddresses/updates"), server.base());
        OpenedUrls opened;
        UpdateAvailableDialog dialog(nullptr, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWebFrame* frame = dialog.webView->page()->mainFrame();
        QTRY_VERIFY(!frame->findFirstElement(QStringLiteral("#more")).isNull());
        QCOMPARE(frame->findFirstElement(QStringLiteral("body")).attribute(QStringLiteral("data-ran")), QString());

        // The page is not scrolled, so the link's position in the page is also its position in the
        // view. An empty rectangle would make the click miss.
        const QRect link = frame->findFirstElement(QStringLiteral("#more")).geometry();
        QVERIFY(!link.isEmpty());
        QTest::mouseClick(dialog.webView, Qt::LeftButton, {}, link.center());
        QTRY_COMPARE(opened.urls, QList<QUrl>{QUrl(server.base() + "/more.html")});
        // The link must leave the change log in place: the view keeps its address and the server
        // is not asked for the other page.
        QCOMPARE(dialog.webView->url(), QUrl(server.base() + "/kelvane/updateChecks/stablechangelog.html"));
        QVERIFY(!server.requests.contains(QStringLiteral("/more.html")));
        QSettings().remove(QStringLiteral("makerAddresses"));
    }

    // A base address is https, or http to the loopback only.
    void baseAddresses_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used");
        const QString maker = QStringLiteral("https://updates.ostrovane.com");
        QTest::newRow("none") << QString() << maker;
        // The slash at the end is dropped, since the path joined to the base brings its own.
        QTest::newRow("https") << QStringLiteral("https://mirror.example.org/k/") << QStringLiteral("https://mirror.example.org/k");
        QTest::newRow("loopback") << QStringLiteral("http://127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080");
        QTest::newRow("localhost") << QStringLiteral("http://localhost") << QStringLiteral("http://localhost");
        // Without encryption only the local machine is accepted; any other http address gives way
        // to the maker's own.
        QTest::newRow("plain http") << QStringLiteral("http://mirror.example.org") << maker;
        QTest::newRow("other scheme") << QStringLiteral("ftp://mirror.example.org") << maker;
        QTest::newRow("no host") << QStringLiteral("https:///x") << maker;
        // A path joined after a query would become part of the query, so such a base is refused as
        // well.
        QTest::newRow("query") << QStringLiteral("https://mirror.example.org/?a=1") << maker;
    }
    void baseAddresses()
    {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        QSettings().setValue(QStringLiteral("makerAddresses/updates"), stored);
        // The address actually built is compared, so the choice of base and the way the path is
        // joined are checked together.
        QCOMPARE(MakerAddresses::versionPage(false), QUrl(used + stableVersion));
        QSettings().remove(QStringLiteral("makerAddresses"));
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
