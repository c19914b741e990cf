/*
 * Registers open() by its slot name as the handler for both web schemes, and the destructor
 * unregisters the same two.
 */
#include "support/openedurls.h"

#include <QDesktopServices>

OpenedUrls::OpenedUrls()
{
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

OpenedUrls::~OpenedUrls()
{
    for (const char* scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void OpenedUrls::open(const QUrl& url)
{
    urls << url;
}
