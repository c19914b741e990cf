#ifndef OPENEDURLS_H
#define OPENEDURLS_H

#include <QList>
#include <QObject>
#include <QUrl>

// Takes the place of the desktop's browser for web addresses while it lives,
// and keeps every address the program opens.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    OpenedUrls();
    ~OpenedUrls() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url);
};

#endif
