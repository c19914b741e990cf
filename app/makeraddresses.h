#ifndef MAKERADDRESSES_H
#define MAKERADDRESSES_H

#include <QString>
#include <QUrl>

// The maker's web pages: the update channels' version, change-log and download
// pages, the tutorial playlists and the example character. Their base addresses
// are one settings group, "makerAddresses", with the keys "updates" (version and
// change-log pages), "site" (download pages) and "videos" (the tutorials). A
// missing or unusable entry gives the maker's own https address; plain http is
// taken only for a loopback host.
class MakerAddresses
{
public:
    enum Base { Updates, Site, Videos };

    // The base address in force, without a trailing "/".
    static QString base(Base which);
    // The base address followed by pathAndQuery, which starts with "/".
    static QUrl url(Base which, const QString& pathAndQuery);

    static QUrl versionPage(bool beta);
    static QUrl changeLogPage(bool beta);
    static QUrl downloadPage(bool beta);
    static QUrl exampleCharacter();

    // Whether text can stand as a base address.
    static bool usableBase(const QString& text);
};

#endif
