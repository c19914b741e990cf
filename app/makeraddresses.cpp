/*
 * Builds the program's web addresses from three bases. Each request reads its base from the
 * settings anew, falls back to the built-in default when the entry fails usableBase, and then
 * appends the page's path, so a changed setting counts from the next call.
 */
#include "app/makeraddresses.h"

#include <QHostAddress>
#include <QSettings>

namespace {

// Both arrays are indexed by MakerAddresses::Base, so their order must follow that enum.
const char* const keys[] = {"makerAddresses/updates", "makerAddresses/site", "makerAddresses/videos"};
const char* const defaults[] = {"https://updates.ostrovane.com", "https://www.ostrovane.com",
                                "https://www.youtube.com"};

}

bool MakerAddresses::usableBase(const QString& text)
{
    // A query or fragment is refused because paths are appended as plain text and would end up
    // inside it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    // A host name that is not an IP address gives a null QHostAddress, which is not loopback, so
    // "localhost" is compared by name.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString MakerAddresses::base(Base which)
{
    QString text = QSettings().value(QLatin1String(keys[which])).toString().trimmed();
    if (!usableBase(text))
        text = QLatin1String(defaults[which]);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QUrl MakerAddresses::url(Base which, const QString& pathAndQuery)
{
    return QUrl(base(which) + pathAndQuery);
}

QUrl MakerAddresses::versionPage(bool beta)
{
    return url(Updates, beta ? QStringLiteral("/kelvane/updateChecks/allupdates.html")
                             : QStringLiteral("/kelvane/updateChecks/stableupdates.html"));
}

QUrl MakerAddresses::changeLogPage(bool beta)
{
    return url(Updates, beta ? QStringLiteral("/kelvane/updateChecks/allchangelog.html")
                             : QStringLiteral("/kelvane/updateChecks/stablechangelog.html"));
}

QUrl MakerAddresses::downloadPage(bool beta)
{
    return url(Site, beta ? QStringLiteral("/download_kelvane_beta.htm") : QStringLiteral("/download_kelvane.htm"));
}

QUrl MakerAddresses::exampleCharacter()
{
    return url(Site, QStringLiteral("/kelvane/examples/example_character.zip"));
}
