#ifndef HELPWIDGET_H
#define HELPWIDGET_H

#include <QDockWidget>
#include <QTimer>
#include <QUrl>

#include "ui_helpwidget.h"

class QHelpContentModel;
class QHelpContentWidget;
class QHelpEngine;
class QHelpSearchEngine;
class QHelpSearchQueryWidget;
class QHelpSearchResultWidget;

// The "Help" dock: the manual's contents and search on the left, the page on
// the right. The help collection beside the program supplies the contents and
// the search; the pages themselves are the HTML files of its "docs" folder.
class HelpWidget : public QDockWidget, public Ui::HelpWidget
{
    Q_OBJECT
public:
    explicit HelpWidget(QWidget* parent = nullptr);

    // The folder of "KelvaneHelp.qhc" and "docs": folderOverride when set,
    // else the program's folder.
    static QString helpFolder();
    static QString folderOverride;
    // The page file in folder's "docs" that a help link names: only its file
    // name counts, with every "%2520" read as a space.
    static QUrl pageUrl(const QUrl& link, const QString& folder);

    // Null while no collection was found; all but the engine belong to it.
    QHelpEngine* helpEngine = nullptr;
    QHelpContentModel* contentModel = nullptr;
    QHelpContentWidget* contentWidget = nullptr;
    QHelpSearchEngine* searchEngine = nullptr;
    QHelpSearchQueryWidget* queryWidget = nullptr;
    QHelpSearchResultWidget* resultWidget = nullptr;

public slots:
    void convertUrlAndDisplay(QUrl url);
    void performSearch();
    void setupContentWidget();
    void show();
    void scrollLeft();

private:
    // Expands the tree on the title page; once shown, the chapters are its top level.
    void prepareTree();
    void setTreeRoot();

    QTimer scrollTimer;
};

#endif
