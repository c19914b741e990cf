// A skin whose picture is on its way.
#ifndef ARRIVINGSKIN_H
#define ARRIVINGSKIN_H

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "document/file.h"
#include "document/pictures/pictureloader.h"
#include "support/gateddecodes.h"
#include "support/skincanvas.h"

// The skin "flag" on the canvas, its picture flag/skin.png of the project folder asked of the
// loader, whose decodes are held until decodes.open() or the end. Check ready() before use.
struct ArrivingSkin
{
    ArrivingSkin(SkinCanvas& canvas, const QImage& picture, const SkinInfo& mesh)
        : decodes(canvas.fixture.document.pictureLoader())
    {
        if (!QDir(project.path()).mkpath(QStringLiteral("flag"))
            || !picture.save(project.filePath(QStringLiteral("flag/skin.png"))))
            return;
        canvas.fixture.document.setFilePath(project.path());
        skin = canvas.addSkin(QStringLiteral("flag"), QImage(), mesh);
        file = canvas.fixture.document.file(QStringLiteral("flag/skin.png"), false);
        if (file)
            canvas.fixture.document.pictureLoader()->request(file);
    }

    bool ready() const { return skin && file && file->picturePending(); }

    QTemporaryDir project;
    SettledDecodes decodes;
    Object* skin = nullptr;
    File* file = nullptr;
};

#endif
