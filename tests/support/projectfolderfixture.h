#ifndef PROJECTFOLDERFIXTURE_H
#define PROJECTFOLDERFIXTURE_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QVector>

#include "app/kelvanewindow.h"
#include "canvas/editorcontext.h"
#include "document/json.h"
#include "document/kelxdata.h"
#include "model/kelvanesettings.h"
#include "support/indexedimage.h"

// A project folder on disk in a temporary directory, opened in a main
// document (installed for the fixture's lifetime) so that images load by
// their project names.
class ProjectFolderFixture
{
public:
    ProjectFolderFixture() : document(&undoStack, QStringLiteral("r10"), &window)
    {
        EditorContext::mainWindow = &window;
        KelvaneWindow::kelx = &document;
        document.setFilePath(dir.path());
        resetMissingImages();
    }

    ~ProjectFolderFixture()
    {
        document.clear();
        EditorContext::mainWindow = nullptr;
        KelvaneWindow::kelx = nullptr;
        resetMissingImages();
    }

    static void resetMissingImages()
    {
        KelvaneSettings::hasMissingImages = false;
        KelvaneSettings::missingImageFullPaths.clear();
        KelvaneSettings::shownMissingImagesOnceForThisFile = false;
    }

    QString path(const QString& relative) const { return document.filePath() + relative; }

    void writeBytes(const QString& relative, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    void writeImage(const QString& relative, const QImage& image) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        image.save(path(relative), "PNG");
    }

    void writeJson(const QString& relative, const QVariantMap& tree) const
    {
        writeBytes(relative, Json::encode(tree).toUtf8());
    }

    static QImage solid(int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    }

    // An 8-bit palette image whose pixel (x, y) has index (x + y) % table size.
    static QImage indexed(const QVector<QRgb>& table, int width = 4, int height = 4)
    {
        return indexedImage(table, width, height);
    }

    // The upright colour of pixel (x, y) of the rotated atlas frame.
    static QRgb legColour(int x, int y) { return qRgba(10 * x + 20, 10 * y + 20, 200, 255); }

    // sheets/hero.json with sheets/hero.png: "arm.png" (4 x 2, red, upright at
    // 0, 0) and "leg.png" (upright 3 x 2, stored turned a quarter clockwise at
    // 8, 0, trimmed into a 5 x 4 source at 1, 1).
    void writeAtlas(bool listForm = false) const
    {
        QImage sheet(16, 16, QImage::Format_ARGB32);
        sheet.fill(Qt::transparent);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x)
                sheet.setPixel(x, y, qRgba(255, 0, 0, 255));
        }
        // Clockwise quarter turn: upright (x, y) of a w x h image goes to (h - 1 - y, x).
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x)
                sheet.setPixel(8 + (2 - 1 - y), x, legColour(x, y));
        }
        writeImage(QStringLiteral("sheets/hero.png"), sheet);

        auto rect = [](int x, int y, int w, int h) {
            return QVariantMap{{"x", x}, {"y", y}, {"w", w}, {"h", h}};
        };
        const QVariantMap arm{{"frame", rect(0, 0, 4, 2)},
                              {"rotated", "false"},
                              {"trimmed", "false"},
                              {"spriteSourceSize", rect(0, 0, 4, 2)},
                              {"sourceSize", QVariantMap{{"w", 4}, {"h", 2}}}};
        const QVariantMap leg{{"frame", rect(8, 0, 3, 2)},
                              {"rotated", "true"},
                              {"trimmed", "true"},
                              {"spriteSourceSize", rect(1, 1, 3, 2)},
                              {"sourceSize", QVariantMap{{"w", 5}, {"h", 4}}}};
        QVariantMap root;
        if (listForm) {
            QVariantMap namedArm = arm;
            namedArm.insert("filename", "arm.png");
            QVariantMap namedLeg = leg;
            namedLeg.insert("filename", "leg.png");
            root.insert("frames", QVariantList{namedArm, namedLeg});
        } else {
            root.insert("frames", QVariantMap{{"arm.png", arm}, {"leg.png", leg}});
        }
        root.insert("meta", QVariantMap{{"app", "Kelvane"}, {"image", "hero.png"}, {"scale", 1}});
        writeJson(QStringLiteral("sheets/hero.json"), root);
    }

    // a.png and images/b.png (true colour), images/indexed.png (palette),
    // sounds/step.wav and the atlas above.
    void writeStandardProject() const
    {
        writeImage(QStringLiteral("a.png"), solid(8, 8, qRgba(255, 0, 0, 255)));
        writeImage(QStringLiteral("images/b.png"), solid(4, 4, qRgba(0, 255, 0, 255)));
        writeImage(QStringLiteral("images/indexed.png"),
                   indexed({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}));
        writeBytes(QStringLiteral("sounds/step.wav"), QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
        writeAtlas();
    }

    QTemporaryDir dir;
    KelvaneWindow window;
    QUndoStack undoStack;
    KelxData document;
};

#endif
