#include <QtTest>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QPushButton>

#include "canvas/entityinstance.h"
#include "charmapfixture.h"
#include "charmaps/ui/palettedialog.h"
#include "charmaps/ui/paletteview.h"
#include "model/animation.h"

namespace {

QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "_palettes/": two palettes at the top, and "skin" with a template, two palettes,
// a truecolour picture and a background; a background at the top as well.
struct PaletteProject : CharMapProject
{
    PaletteProject()
    {
        const QString palettes = folder.path + "_palettes/";
        writeIndexed(palettes + "red.png", {qRgb(255, 0, 0), qRgb(0, 0, 200)});
        writeIndexed(palettes + "blue.png", {qRgb(0, 0, 255), qRgb(0, 0, 200)});
        QImage pattern(3, 1, QImage::Format_Indexed8);
        pattern.setColorTable({qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(3, 3, 3)});
        for (int x = 0; x < 3; ++x)
            pattern.setPixel(x, 0, 2 - x);
        QDir().mkpath(palettes + "skin");
        QVERIFY(pattern.save(palettes + "skin/_replacementImage.png"));
        writeIndexed(palettes + "skin/tan.png", {qRgb(210, 160, 120), qRgb(90, 60, 40), qRgb(10, 10, 10)});
        writeIndexed(palettes + "skin/pale.png", {qRgb(250, 220, 200), qRgb(120, 90, 80), qRgb(20, 20, 20)});
        writeIndexed(palettes + "skin/short.png", {qRgb(1, 2, 3), qRgb(4, 5, 6)});
        folder.image("_palettes/skin/photo.png", 3, 3, Qt::green);
        folder.image("_palettes/skin/_bg.png", 8, 8, Qt::gray);
        folder.image("_palettes/_bg.png", 8, 8, Qt::gray);
    }

    // Opens the window through the dock's button and waits for the top of the folder.
    PaletteDialog* open()
    {
        QTest::mousePress(dock->managePaletteButton, Qt::LeftButton);
        PaletteDialog* dialog = dock->paletteDialog;
        if (!dialog)
            return nullptr;
        view = dialog->treeView;
        if (!QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        const QModelIndex root = view->rootIndex();
        // The file model lists the folder in the background.
        if (!QTest::qWaitFor([&]() { return view->fileModel()->rowCount(root) >= 4; }, 5000))
            return nullptr;
        return dialog;
    }
    QModelIndex entry(const QString& name) const
    {
        return view->fileModel()->index(folder.path + "_palettes/" + name);
    }
    void expandSkin()
    {
        const QModelIndex skin = entry("skin");
        view->expand(skin);
        QTRY_VERIFY_WITH_TIMEOUT(view->fileModel()->rowCount(skin) >= 6, 5000);
        QCoreApplication::processEvents();
    }
    void click(const QString& name)
    {
        const QModelIndex index = entry(name);
        QVERIFY2(index.isValid(), qPrintable(name));
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }
    bool hidden(const QString& name) const
    {
        const QModelIndex index = entry(name);
        return view->isRowHidden(index.row(), index.parent());
    }

    PaletteView* view = nullptr;
};

}

class TestPaletteDialog : public QObject
{
    Q_OBJECT

private slots:
    // Clicks toggle rows without modifiers; folders stay unselected; top files combine in
    // click order; a sub-folder keeps one choice. Cancel gives back the opening list.
    void selection()
    {
        PaletteProject p;
        p.entity()->paletteSwaps = QStringList{"blue.png"};
        PaletteDialog* dialog = p.open();
        QVERIFY(dialog);
        QTRY_VERIFY(p.view->selectionModel()->isSelected(p.entry("blue.png")));
        p.expandSkin();
        QVERIFY(p.hidden("_bg.png"));
        QVERIFY(p.hidden("skin/_bg.png"));

        p.click("skin");
        QVERIFY(!p.view->selectionModel()->isSelected(p.entry("skin")));
        QCOMPARE(p.entity()->paletteSwaps, QStringList{"blue.png"});
        p.click("red.png");
        QCOMPARE(p.entity()->paletteSwaps, QStringList({"blue.png", "red.png"}));
        p.click("skin/tan.png");
        p.click("skin/pale.png");
        QCOMPARE(p.entity()->paletteSwaps, QStringList({"blue.png", "red.png", "skin/pale.png"}));
        p.click("blue.png");
        QCOMPARE(p.entity()->paletteSwaps, QStringList({"red.png", "skin/pale.png"}));
        QVERIFY(p.document().paletteChanges.contains(QStringLiteral("skin/tan.png")));

        QPointer<PaletteDialog> closing(dialog);
        QTest::mouseClick(dialog->buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QTRY_VERIFY(!closing);
        QCOMPARE(p.entity()->paletteSwaps, QStringList{"blue.png"});
        QVERIFY(!p.dock->paletteDialog);
    }

    // The window writes to the entity current when it opened; OK keeps the choice.
    void remembersEntity()
    {
        PaletteProject p;
        Entity* second = new Entity;
        p.document().appendEntity(second, -1);
        Animation* walk = new Animation(QStringLiteral("walk"), false);
        second->appendAnimation(walk);
        PaletteDialog* dialog = p.open();
        QVERIFY(dialog);
        p.main->instance->setup(second, walk, nullptr);
        p.click("red.png");
        QCOMPARE(p.entity()->paletteSwaps, QStringList{"red.png"});
        QCOMPARE(second->paletteSwaps, QStringList());
        QPointer<PaletteDialog> closing(dialog);
        QTest::mouseClick(dialog->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!closing);
        QCOMPARE(p.entity()->paletteSwaps, QStringList{"red.png"});
        p.main->instance->setup(p.entity(), p.main->fixture.animation, nullptr);
    }

    // Listing a sub-folder gives its indexed palettes the template's pixels in their own
    // colours; the template, the background, truecolour pictures and palettes too short
    // for the template stay as they were.
    void templateRewrite()
    {
        PaletteProject p;
        const QString skin = p.folder.path + "_palettes/skin/";
        QHash<QString, QByteArray> before;
        for (const char* name : {"_replacementImage.png", "photo.png", "_bg.png", "short.png"})
            before.insert(QString::fromLatin1(name), bytes(skin + name));
        const QImage tanBefore(skin + "tan.png");
        QVERIFY(p.open());
        p.expandSkin();
        const QImage pattern(skin + "_replacementImage.png");
        QTRY_VERIFY(QImage(skin + "tan.png").size() == pattern.size());
        for (const char* name : {"tan.png", "pale.png"}) {
            const QImage rewritten(skin + name);
            QCOMPARE(rewritten.format(), QImage::Format_Indexed8);
            QCOMPARE(rewritten.size(), QSize(3, 1));
            for (int x = 0; x < 3; ++x)
                QCOMPARE(rewritten.pixelIndex(x, 0), 2 - x);
        }
        QCOMPARE(QImage(skin + "tan.png").colorTable(), tanBefore.colorTable());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(bytes(skin + it.key()), it.value());
        p.dock->paletteDialog->close();
    }

    // Without "_palettes/" the list is empty, not the file system.
    void noPaletteFolder()
    {
        CharMapProject p;
        QTest::mousePress(p.dock->managePaletteButton, Qt::LeftButton);
        PaletteDialog* dialog = p.dock->paletteDialog;
        QVERIFY(dialog);
        QVERIFY(!dialog->treeView->hasPaletteFolder());
        QCOMPARE(dialog->treeView->QTreeView::model()->rowCount(dialog->treeView->rootIndex()), 0);
        dialog->close();
    }
};

QTEST_MAIN(TestPaletteDialog)
#include "tst_palettedialog.moc"
