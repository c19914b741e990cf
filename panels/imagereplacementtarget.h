#ifndef IMAGEREPLACEMENTTARGET_H
#define IMAGEREPLACEMENTTARGET_H

#include <QString>

// The editor a file view or frame list serves in place of the palette: it takes the
// right-clicked rows instead of the views offering drags, menus and sounds.
class ImageReplacementTarget
{
public:
    virtual ~ImageReplacementTarget() = default;
    // path is project-relative (a frame path for sheet frames).
    virtual void attemptToReplaceActiveImage(QString path, bool isDirectory) = 0;
};

#endif
