/*
 * Shows the help collection's contents and search beside a web view. Links from either side pass
 * through convertUrlAndDisplay(), which maps them to plain files in the docs folder by way of
 * pageUrl(). The contents arrive asynchronously, so prepareTree() runs after the engine's set-up
 * and again whenever the model reports new contents. If the collection file is absent, no engine
 * is created and the browser stays on its blank page.
 */
#include "app/helpwidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

QString HelpWidget::folderOverride;

QString HelpWidget::helpFolder()
{
    return folderOverride.isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride;
}

QUrl HelpWidget::pageUrl(const QUrl& link, const QString& folder)
{
    QString text = link.toString();
    // A space encoded twice reads %2520. A link ending in a/my%2520page.htm gives the name "my
    // page.htm"; the link's own folders are dropped, so pages are found by file name alone.
    text.replace(QLatin1String("%2520"), QLatin1String(" "));
    const QString name = QFileInfo(QUrl(text).toString()).fileName();
    return QUrl::fromLocalFile(folder + QStringLiteral("/docs/") + name);
}

HelpWidget::HelpWidget(QWidget* parent) : QDockWidget(parent)
{
    setupUi(this);
    textBrowser->setUrl(QUrl(QStringLiteral("about:blank")));

    const QString path = helpFolder() + QStringLiteral("/KelvaneHelp.qhc");
    if (!QFileInfo::exists(path)) {
        qDebug("KelvaneHelp.qhc doesn't exist");
    } else {
        helpEngine = new QHelpEngine(QFileInfo(path).absoluteFilePath(), this);
        searchEngine = helpEngine->searchEngine();
        contentModel = helpEngine->contentModel();
        contentWidget = helpEngine->contentWidget();
        // Connected before setupData(), which may already emit these signals.
        connect(helpEngine, &QHelpEngineCore::setupFinished, this, &HelpWidget::setupContentWidget);
        // The library fills the contents after its set-up, away from the GUI thread.
        connect(contentModel, &QHelpContentModel::contentsCreated, this, &HelpWidget::prepareTree);
        contentsLayout->addWidget(contentWidget);
        helpEngine->setupData();
        queryWidget = searchEngine->queryWidget();
        resultWidget = searchEngine->resultWidget();
        connect(contentWidget, &QHelpContentWidget::linkActivated, this, &HelpWidget::convertUrlAndDisplay);
        connect(resultWidget, &QHelpSearchResultWidget::requestShowLink, this, &HelpWidget::convertUrlAndDisplay);
        connect(queryWidget, &QHelpSearchQueryWidget::search, this, &HelpWidget::performSearch);
        searchLayout->addWidget(queryWidget);
        searchLayout->addWidget(resultWidget);
        tabWidget->setCurrentIndex(0);
    }
    connect(&scrollTimer, &QTimer::timeout, this, &HelpWidget::scrollLeft);
    scrollTimer.setSingleShot(true);
    scrollTimer.start(1000);
}

void HelpWidget::convertUrlAndDisplay(QUrl url)
{
    if (!helpEngine)
        return;
    // The folder comes from the collection actually opened, not from a fresh helpFolder() call.
    textBrowser->load(pageUrl(url, QFileInfo(helpEngine->collectionFile()).path()));
}

void HelpWidget::show()
{
    // QWidget::show() is not virtual, so this version runs only when called through a HelpWidget.
    QWidget::show();
    setTreeRoot();
}

void HelpWidget::setupContentWidget()
{
    prepareTree();
    convertUrlAndDisplay(QUrl(QStringLiteral("qthelp:/index.htm")));
}

void HelpWidget::prepareTree()
{
    if (!contentWidget)
        return;
    contentWidget->expandAll();
    contentWidget->setCurrentIndex(contentModel->index(0, 0));
    // A hidden dock gets its root from show() instead.
    if (isVisible())
        setTreeRoot();
}

void HelpWidget::setTreeRoot()
{
    // Rooting the view at the first top-level entry hides that entry and lists its children in its
    // place.
    if (contentWidget)
        contentWidget->setRootIndex(contentModel->index(0, 0));
}

void HelpWidget::performSearch()
{
    if (searchEngine && queryWidget)
        searchEngine->search(queryWidget->searchInput());
}

void HelpWidget::scrollLeft()
{
    // Runs once, a second after construction, and brings the page back to its left edge.
    textBrowser->page()->mainFrame()->setScrollBarValue(Qt::Horizontal, 0);
}
