#ifndef CHARMAPFIXTURE_H
#define CHARMAPFIXTURE_H

#include <QtTest>
#include <QDragEnterEvent>
#include <QImage>
#include <QMimeData>
#include <QStandardItemModel>

#include "charmaps/charactermap.h"
#include "document/file.h"
#include "document/folder.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timelinekey.h"
#include "panels/charactermapdockwidget.h"
#include "panels/charmapview.h"
#include "panels/panelfixture.h"

// A 2 x 2 palette image whose pixels use indexes 0 and 1 of the given colours.
inline QImage indexedPicture(const QVector<QRgb>& colours)
{
    QImage picture(2, 2, QImage::Format_Indexed8);
    picture.setColorTable(colours);
    picture.setPixel(0, 0, 0);
    picture.setPixel(1, 0, 1);
    picture.setPixel(0, 1, 1);
    picture.setPixel(1, 1, 0);
    return picture;
}

inline void writeIndexed(const QString& path, const QVector<QRgb>& colours)
{
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(indexedPicture(colours).save(path));
}

// Presses a map in its list, then drops it into a list at a point of its viewport.
// The offscreen platform runs no drag loop, so the list receives the drag's events
// with the dragged rows' own data.
inline void dragMap(CharMapView* from, int fromRow, CharMapView* to, QPoint at)
{
    const QModelIndex dragged = from->model()->index(fromRow, 0, from->rootIndex());
    const QPoint pressAt = from->visualRect(dragged).center();
    QTest::mousePress(from->viewport(), Qt::LeftButton, Qt::NoModifier, pressAt);
    QTest::mouseRelease(from->viewport(), Qt::LeftButton, Qt::NoModifier, pressAt);
    QScopedPointer<QMimeData> data(from->model()->mimeData({dragged}));
    QVERIFY(data);
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(at, actions, data.data(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to->viewport(), &enter);
    QDragMoveEvent move(at, actions, data.data(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to->viewport(), &move);
    QDropEvent drop(at, actions, data.data(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to->viewport(), &drop);
    QCoreApplication::processEvents();
}

// A project folder of small indexed pictures: body/arm.png, body/leg.png, alt/a.png ...
// alt/d.png, body_alt/arm.png and a sound. The entity shows arm and leg at 0 and 500;
// it has no maps yet. The dock follows the document as in the program.
struct CharMapProject
{
    CharMapProject()
    {
        for (const char* name : {"body/arm.png", "body/leg.png", "alt/a.png", "alt/b.png", "alt/c.png", "alt/d.png",
                                 "body_alt/arm.png"})
            writeIndexed(folder.path + name, {qRgb(200, 0, 0), qRgb(0, 0, 200)});
        folder.text("step.wav", "RIFF");
        main.reset(new MainDocument(folder.path));
        KelxData& document = main->fixture.document;
        for (const char* name : {"body/arm.png", "body/leg.png", "alt/a.png", "alt/b.png", "alt/c.png", "alt/d.png"})
            document.file(QString::fromLatin1(name), true);
        arm = main->fixture.addObject(QStringLiteral("arm"), SpriteObjectType);
        leg = main->fixture.addObject(QStringLiteral("leg"), SpriteObjectType);
        for (int time : {0, 500}) {
            MainlineKey* key = main->fixture.addMainlineKey(time);
            main->fixture.addRef(key, arm);
            main->fixture.addRef(key, leg);
            main->fixture.addKey(arm, time)->fileInfo().setFile(file("body/arm.png"));
            main->fixture.addKey(leg, time)->fileInfo().setFile(file("body/leg.png"));
        }
        main->show(0);
        dock.reset(new CharacterMapDockWidget(&document));
        CharacterMapDockWidget* shown = dock.data();
        QObject::connect(&document, &KelxData::refreshedCharMaps, shown, [shown]() { shown->refreshCharMaps(); });
        dock->resize(431, 647);
        dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(dock.data()));
    }
    ~CharMapProject()
    {
        dock.reset();
        main.reset();
    }

    KelxData& document() { return main->fixture.document; }
    Entity* entity() { return main->fixture.entity; }
    File* file(const char* name) { return document().file(QString::fromLatin1(name), false); }
    QStringList undoTexts() const { return main->undoTexts(); }

    // A map that replaces arm with alt/<name>.png, or hides it when hide is set.
    void addMap(const QString& name, bool hide = false)
    {
        CharacterMap map;
        map.name = name;
        map.addMap(file("body/arm.png")->address(),
                   hide ? Address() : file(qPrintable(QStringLiteral("alt/%1.png").arg(name)))->address());
        entity()->appendCharMap(map, -1);
    }
    void activate(const QStringList& names)
    {
        for (const QString& name : names)
            entity()->makeCharMapActive(name, true);
        dock->refreshCharMaps();
    }
    QStringList mapNames() const
    {
        QStringList names;
        for (const QString& name : main->fixture.entity->charMapNames())
            names << name;
        return names;
    }
    QStringList activeNames()
    {
        QStringList names;
        for (int i = 0; entity()->activeMap(i); ++i)
            names << entity()->activeMap(i)->name;
        return names;
    }
    static QStringList rows(QStandardItem* list)
    {
        QStringList names;
        for (int row = 0; list && row < list->rowCount(); ++row)
            names << list->child(row)->text();
        return names;
    }
    // What the canvas draws for body/arm.png: a project-relative name, or "-" when hidden.
    QString armShows()
    {
        File* shown = (*file("body/arm.png")->charMapTarget())->file(false);
        return shown ? shown->fileName(false) : QStringLiteral("-");
    }
    QModelIndex row(CharMapView* view, int row) const { return view->model()->index(row, 0, view->rootIndex()); }
    QPoint centre(CharMapView* view, int r) const { return view->visualRect(row(view, r)).center(); }

    void drag(CharMapView* from, int fromRow, CharMapView* to, QPoint at) { dragMap(from, fromRow, to, at); }
    // A point in the upper half of a row, which drops above it; past the last row, below it.
    QPoint above(CharMapView* view, int r) const
    {
        const int count = view->model()->rowCount(view->rootIndex());
        if (r >= count) {
            const QRect last = view->visualRect(row(view, count - 1));
            return count ? QPoint(last.center().x(), last.bottom() + 6) : QPoint(10, 5);
        }
        const QRect rect = view->visualRect(row(view, r));
        return QPoint(rect.center().x(), rect.top() + 2);
    }

    ProjectFolder folder;
    QScopedPointer<MainDocument> main;
    QScopedPointer<CharacterMapDockWidget> dock;
    Object* arm = nullptr;
    Object* leg = nullptr;
};

#endif
