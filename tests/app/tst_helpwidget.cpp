/*
 * Drives HelpWidget through the library's contents tree, search and web view, mostly against a
 * private copy of the built manual. BuiltManual copies the collection and its pages into a
 * temporary folder and points HelpWidget::folderOverride there, so it has to exist before the
 * widget or editor window that reads it. That override is static state shared by all the tests,
 * and each test that sets it also has it cleared again. Loading, indexing and searching finish in
 * the event loop, which is why the checks poll with QTRY macros or wait on signal spies. Two tests
 * use an empty folder instead, to get a dock that has no manual.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

#include "app/helpwidget.h"
#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "support/editorstart.h"
#include "support/testsupport.h"

namespace {

// The help collection and pages the build made, copied to a folder of their
// own (the library writes its search index beside the collection), which the
// help dock reads while this lives.
struct BuiltManual
{
    // The temporary folder already exists when this body runs, since members are constructed
    // first. A test declares its BuiltManual ahead of the HelpWidget or EditorStart, so the dock
    // is also destroyed before the override is cleared and the folder removed.
    BuiltManual()
    {
        const QDir built(QStringLiteral(KELVANE_BUILD_DIR));
        for (const char* name : {"KelvaneHelp.qhc", "KelvaneHelp.qch"})
            QFile::copy(built.filePath(QLatin1String(name)), dir.filePath(QLatin1String(name)));
        // QFile::copy does not create folders, so "docs" has to be there before the pages are
        // copied.
        QDir().mkpath(dir.filePath(QStringLiteral("docs")));
        const QDir docs(built.filePath(QStringLiteral("docs")));
        for (const QString& page : docs.entryList(QDir::Files))
            QFile::copy(docs.filePath(page), dir.filePath(QStringLiteral("docs/") + page));
        HelpWidget::folderOverride = dir.path();
    }
    // The body runs before dir is destroyed, so the override never names a folder that has already
    // been deleted.
    ~BuiltManual() { HelpWidget::folderOverride.clear(); }
    // Takes the plain file name, spaces included, such as "The Canvas.htm"; fromLocalFile does any
    // encoding the URL needs.
    QUrl page(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(QStringLiteral("docs/") + name)); }

    QTemporaryDir dir;
};

QString pageTitle(HelpWidget* help)
{
    return help->textBrowser->page()->mainFrame()->title();
}

// The entry of the contents tree with that title, below the shown root.
QModelIndex entry(HelpWidget* help, const QString& title)
{
    // The search starts from the view's own root index rather than the model's, so an entry is
    // found only if it is a direct child of what the tree shows. With no exact match the result is
    // an invalid index, which callers test with isValid().
    QHelpContentWidget* tree = help->contentWidget;
    const QModelIndex root = tree->rootIndex();
    for (int row = 0; row < tree->model()->rowCount(root); ++row) {
        const QModelIndex index = tree->model()->index(row, 0, root);
        if (index.data().toString() == title)
            return index;
    }
    return QModelIndex();
}

}

// The Help dock on the manual the build made: the start page, the contents,
// the search and the pages they lead to, loaded into the real web view.
class TestHelpWidget : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before the other tests and runs none of them if it fails, so a missing
    // manual gives one clear message instead of a series of timeouts.
    void initTestCase()
    {
        TestSupport::isolateSettings();
        QVERIFY2(QFile::exists(QStringLiteral(KELVANE_BUILD_DIR "/KelvaneHelp.qhc")), "the manual is not built");
    }

    // The start page is the title page from "docs"; Help shows the chapters as
    // the tree's top level; a chapter opens its page (a name with spaces); Help
    // again keeps the page and the tree.
    void contentsFromTheHelpAction()
    {
        BuiltManual manual;
        EditorStart start;
        HelpWidget* help = start.window->helpWidget;
        QVERIFY(help->helpEngine);
        QVERIFY(!help->isVisible());
        QTRY_COMPARE(help->textBrowser->url(), manual.page(QStringLiteral("index.htm")));
        QTRY_COMPARE(pageTitle(help), QStringLiteral("Kelvane Manual"));
        // The root's children are the chapters, so this number has to change together with the
        // manual's table of contents.
        QTRY_COMPARE(help->contentModel->rowCount(help->contentModel->index(0, 0)), 10);

        start.window->actionHelp->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QCOMPARE(help->contentWidget->rootIndex().data().toString(), QStringLiteral("Kelvane Manual"));
        const QModelIndex canvas = entry(help, QStringLiteral("The Canvas"));
        QVERIFY(canvas.isValid());
        QHelpContentWidget* tree = help->contentWidget;
        const QRect rect = tree->visualRect(canvas);
        // The click goes to a viewport position, so the row must be in view without scrolling for
        // the mouse events to reach it.
        QVERIFY(tree->viewport()->rect().contains(rect.center()));
        // The single click comes first, as with a real double click, so the view already holds
        // this row as the pressed one when the double click arrives.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_COMPARE(help->textBrowser->url(), manual.page(QStringLiteral("The Canvas.htm")));
        QTRY_COMPARE(pageTitle(help), QStringLiteral("The Canvas"));

        help->close();
        start.window->actionHelp->trigger();
        // The second trigger finds the dock already open and must leave it open: the action shows
        // the dock and does not toggle it.
        start.window->actionHelp->trigger();
        QVERIFY(help->isVisible());
        QCOMPARE(help->textBrowser->url(), manual.page(QStringLiteral("The Canvas.htm")));
        QCOMPARE(tree->rootIndex().data().toString(), QStringLiteral("Kelvane Manual"));
        QVERIFY(entry(help, QStringLiteral("Getting Started")).isValid());
    }

    // A word of the manual typed into the search finds its page, and the hit opens it.
    void searchFindsAPage_data()
    {
        // Each word must occur in exactly one page of the manual, because the test expects a
        // result count of 1. The title doubles as the file name: "The Canvas" must open "The
        // Canvas.htm".
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("title");
        QTest::newRow("rotation snapping") << "degrees" << "The Canvas";
        QTest::newRow("adding a sound") << "WAV" << "Getting Started";
        QTest::newRow("lip sync") << "Papagayo" << "Sounds and Lip Sync";
        QTest::newRow("refused pictures") << "TIFF" << "Getting Started";
    }
    void searchFindsAPage()
    {
        QFETCH(QString, word);
        QFETCH(QString, title);
        BuiltManual manual;
        HelpWidget help;
        // The spy is connected before the widget is shown and events run; the 60 seconds below are
        // only an upper limit, as wait() returns on the signal.
        QSignalSpy indexed(help.searchEngine, &QHelpSearchEngine::indexingFinished);
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QVERIFY(indexed.wait(60000));
        // Widgets on a tab that is not current are not visible, so the search tab has to be in
        // front before the loop below picks the first visible line edit.
        help.tabWidget->setCurrentWidget(help.searchTab);
        QLineEdit* query = nullptr;
        for (QLineEdit* edit : help.queryWidget->findChildren<QLineEdit*>())
            if (edit->isVisible() && !query)
                query = edit;
        QVERIFY(query);
        QSignalSpy searched(help.searchEngine, &QHelpSearchEngine::searchingFinished);
        QTest::keyClicks(query, word);
        QTest::keyClick(query, Qt::Key_Return);
        QVERIFY(searched.wait(60000));
        // The signal's first argument is the number of hits.
        QCOMPARE(searched.first().first().toInt(), 1);

        QTextBrowser* hits = help.resultWidget->findChild<QTextBrowser*>();
        QVERIFY(hits);
        // Searches anew on each call, because the result list may still be filling in; a null
        // cursor means the title is not there yet.
        const auto hit = [hits, title]() {
            return hits->document()->find(title, 0, QTextDocument::FindCaseSensitively);
        };
        QTRY_VERIFY(!hit().isNull());
        QTextCursor at(hits->document());
        // Two characters into the title puts the click inside the link's text rather than on its
        // edge.
        at.setPosition(hit().selectionStart() + 2);
        QTest::mouseClick(hits->viewport(), Qt::LeftButton, {}, hits->cursorRect(at).center());
        QTRY_COMPARE(help.textBrowser->url(), manual.page(title + QStringLiteral(".htm")));
        QTRY_COMPARE(pageTitle(&help), title);
    }

    // Every page of "docs" is the title page or a chapter of the contents and bears
    // its title, and every link of a page leads to a page that is there.
    void everyPageIsInTheContentsAndLinksLead()
    {
        BuiltManual manual;
        HelpWidget help;
        QHelpContentModel* contents = help.contentModel;
        QVERIFY(contents);
        QTRY_VERIFY(contents->rowCount(contents->index(0, 0)) > 0);
        // Waits for the start page to finish, so that its loadFinished is not taken for that of
        // the first page loaded in the loop below.
        QTRY_COMPARE(pageTitle(&help), QStringLiteral("Kelvane Manual"));

        // Maps file name to contents title. Links go through HelpWidget::pageUrl, so the names
        // compared are the ones the dock would open.
        QMap<QString, QString> titles;
        const auto add = [&](const QModelIndex& index) {
            const QUrl page = HelpWidget::pageUrl(contents->contentItemAt(index)->url(), manual.dir.path());
            titles.insert(page.fileName(), index.data().toString());
        };
        const QModelIndex root = contents->index(0, 0);
        add(root);
        for (int row = 0; row < contents->rowCount(root); ++row)
            add(contents->index(row, 0, root));
        QStringList listed = titles.keys();
        const QDir docs(manual.dir.filePath(QStringLiteral("docs")));
        QStringList pages = docs.entryList({QStringLiteral("*.htm")}, QDir::Files);
        listed.sort();
        pages.sort();
        // Equal sorted lists cover both directions: a file missing from the contents fails, and so
        // does an entry without a file.
        QCOMPARE(listed, pages);

        QWebFrame* frame = help.textBrowser->page()->mainFrame();
        for (auto page = titles.cbegin(); page != titles.cend(); ++page) {
            QSignalSpy loaded(help.textBrowser, &QWebView::loadFinished);
            help.textBrowser->load(manual.page(page.key()));
            QVERIFY(loaded.wait(10000));
            QCOMPARE(frame->url(), manual.page(page.key()));
            QCOMPARE(frame->title(), page.value());
            for (const QWebElement& link : frame->findAllElements(QStringLiteral("a[href]"))) {
                const QString href = link.attribute(QStringLiteral("href"));
                // Relative links are resolved against the page's own address. toLocalFile leaves
                // out a fragment, so a link to an anchor is checked by its file alone, while a web
                // address fails isLocalFile.
                const QUrl target = frame->baseUrl().resolved(QUrl(href));
                QVERIFY2(target.isLocalFile() && QFileInfo(target.toLocalFile()).isFile(),
                         qPrintable(page.key() + QStringLiteral(": ") + href));
            }
        }
    }

    // A help link names a file of "docs" by its last part.
    void linkToPage_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("file");
        // Contents links carry spaces encoded twice: "%2520" decodes to "%20", and that to a
        // space, so "Getting%2520Started.htm" must end as "Getting Started.htm". Search links
        // carry the space as it is, and both forms must give the same kind of file name.
        QTest::newRow("start page") << "qthelp:/index.htm" << "index.htm";
        QTest::newRow("space from the contents")
            << "qthelp://com.ostrovane.kelvane/doc/Getting%2520Started.htm" << "Getting Started.htm";
        QTest::newRow("two spaces")
            << "qthelp://com.ostrovane.kelvane/doc/Saving%2520and%2520Exporting.htm" << "Saving and Exporting.htm";
        QTest::newRow("space from the search") << "qthelp://com.ostrovane.kelvane/doc/The Canvas.htm"
                                               << "The Canvas.htm";
        QTest::newRow("subfolder dropped")
            << "qthelp://com.ostrovane.kelvane/doc/chapters/The%2520Timeline.htm" << "The Timeline.htm";
    }
    void linkToPage()
    {
        QFETCH(QString, link);
        QFETCH(QString, file);
        QCOMPARE(HelpWidget::pageUrl(QUrl(link), QStringLiteral("/opt/kelvane")),
                 QUrl::fromLocalFile(QStringLiteral("/opt/kelvane/docs/") + file));
    }

    // Without a collection the dock says so, and Help shows it with empty tabs and a blank page.
    void withoutACollection()
    {
        QTemporaryDir empty;
        HelpWidget::folderOverride = empty.path();
        // Has to be set before the widget is made, and the text must match exactly; the test fails
        // if the message never comes.
        QTest::ignoreMessage(QtDebugMsg, "KelvaneHelp.qhc doesn't exist");
        {
            HelpWidget alone;
            QVERIFY(!alone.helpEngine);
        }
        EditorStart start;
        // Cleared only once the window and its dock have been built on the empty folder, so that
        // later tests do not inherit the path.
        HelpWidget::folderOverride.clear();
        HelpWidget* help = start.window->helpWidget;
        start.window->actionHelp->trigger();
        QVERIFY(help->isVisible());
        QCOMPARE(help->tabWidget->count(), 2);
        QVERIFY(help->contentsTab->findChildren<QWidget*>().isEmpty());
        QVERIFY(help->searchTab->findChildren<QWidget*>().isEmpty());
        QCOMPARE(help->textBrowser->url(), QUrl(QStringLiteral("about:blank")));
    }

    // A second after the dock is made its page scrolls to the left edge, once.
    void scrollsLeftOnce()
    {
        QTemporaryDir empty;
        HelpWidget::folderOverride = empty.path();
        HelpWidget help;
        HelpWidget::folderOverride.clear();
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        help.textBrowser->setHtml(QStringLiteral("<div style='width:6000px'>wide</div>"));
        QWebFrame* frame = help.textBrowser->page()->mainFrame();
        // Setting the scroll bar is clamped to its maximum, so the wide page must be laid out
        // before 500 can be reached.
        QTRY_VERIFY(frame->scrollBarMaximum(Qt::Horizontal) > 500);
        frame->setScrollBarValue(Qt::Horizontal, 500);
        QCOMPARE(frame->scrollBarValue(Qt::Horizontal), 500);
        QTRY_COMPARE(frame->scrollBarValue(Qt::Horizontal), 0);
        frame->setScrollBarValue(Qt::Horizontal, 500);
        // Longer than the one-second delay, so a scroll that repeated would have put the value
        // back to 0 by now.
        QTest::qWait(1500);
        QCOMPARE(frame->scrollBarValue(Qt::Horizontal), 500);
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHelpWidget)
#include "tst_helpwidget.moc"
