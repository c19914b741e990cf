#include <QtTest>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QUndoStack>

#include "canvas/entityinstance.h"
#include "charmapfixture.h"
#include "charmaps/ui/charactermaptreeview.h"
#include "charmaps/ui/createcharactermapdialog.h"
#include "model/animation.h"
#include "panels/fileandspritesheetwidget.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "document/pictures/pictureloader.h"
#include "support/gateddecodes.h"
#include "support/pngbytes.h"

namespace {

// The editor the dock opened last, with its file browser listing the project folder.
struct Editor
{
    explicit Editor(CharMapProject& project) : project(project)
    {
        const QList<CreateCharacterMapDialog*> made = project.dock->findChildren<CreateCharacterMapDialog*>();
        dialog = made.isEmpty() ? nullptr : made.last();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        tree()->expandAll();
    }
    CharacterMapTreeView* tree() const { return dialog->ui.charMapTreeView; }
    FileView* files() const { return dialog->ui.fileView->ui.fileView; }

    // The tree's row of a project file ("body/arm.png") or folder ("body").
    QModelIndex treeRow(const QString& name) const
    {
        QStandardItemModel* rows = tree()->model();
        for (int f = 0; f < rows->rowCount(); ++f) {
            QStandardItem* folder = rows->item(f);
            if (folder->text() == name)
                return folder->index();
            for (int i = 0; i < folder->rowCount(); ++i) {
                if (folder->child(i)->text() == name)
                    return folder->child(i)->index();
            }
        }
        return QModelIndex();
    }
    QString cell(const QString& name) const { return treeRow(name).siblingAtColumn(1).data().toString(); }
    void click(const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QModelIndex index = treeRow(name);
        QVERIFY2(index.isValid(), qPrintable(name));
        tree()->scrollTo(index);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, modifiers, tree()->visualRect(index).center());
    }
    // Right-clicks an entry of the file browser, by its path in the project folder.
    void rightClick(const QString& relative)
    {
        KelvaneFileModel* model = files()->model();
        QVERIFY(model);
        const QString root = QDir::cleanPath(project.folder.path);
        QString path = root;
        for (const QString& part : relative.split('/')) {
            const QModelIndex parent = model->index(path);
            if (model->canFetchMore(parent))
                model->fetchMore(parent);
            files()->expand(parent);
            path += '/' + part;
            QTRY_VERIFY(model->index(path).isValid());
        }
        const QModelIndex index = model->index(path);
        files()->scrollTo(index);
        QTRY_VERIFY(files()->visualRect(index).isValid());
        QTest::mouseClick(files()->viewport(), Qt::RightButton, Qt::NoModifier, files()->visualRect(index).center());
    }
    void setName(const QString& name)
    {
        dialog->ui.nameLineEdit->selectAll();
        QTest::keyClick(dialog->ui.nameLineEdit, Qt::Key_Backspace);
        QTest::keyClicks(dialog->ui.nameLineEdit, name);
    }
    void ok() { QTest::mouseClick(dialog->ui.okButton, Qt::LeftButton); }

    CharMapProject& project;
    QPointer<CreateCharacterMapDialog> dialog;
};

// How many connections a signal of the object has.
// How many connections a signal of object has; the signal named by its member, so a renamed one
// fails to compile.
struct Listeners : QObject
{
    template <typename Signal>
    static int of(const QObject* object, Signal signal)
    {
        const QByteArray name = QByteArray::number(QSIGNAL_CODE) + QMetaMethod::fromSignal(signal).methodSignature();
        return (object->*(&Listeners::receivers))(name.constData());
    }
};

QString replacementName(CharacterMap* map, int i)
{
    File* file = map->instructions.at(i).replacement->file(false);
    return file ? file->fileName(false) : QStringLiteral("-");
}

}

class TestCharacterMapEditor : public QObject
{
    Q_OBJECT

private slots:
    // A new map's tree shows every file ignored; a folder replaced from a directory takes
    // the namesakes it finds there (arm) and leaves the others (leg) alone.
    void directoryReplace()
    {
        CharMapProject p;
        QTest::mouseClick(p.dock->ui.newMapButton, Qt::LeftButton);
        Editor editor(p);
        QCOMPARE(editor.cell("body/arm.png"), QStringLiteral("ignored"));
        QCOMPARE(editor.cell("alt/a.png"), QStringLiteral("ignored"));
        editor.click("body");
        editor.rightClick("body_alt");
        QCOMPARE(editor.cell("body/arm.png"), QStringLiteral("arm.png"));
        QCOMPARE(editor.cell("body/leg.png"), QStringLiteral("ignored"));
        editor.ok();
        QTRY_VERIFY(!editor.dialog);

        CharacterMap* made = p.entity()->charMapFromName(QStringLiteral("New Character Map"));
        QVERIFY(made);
        QCOMPARE(made->instructions.size(), 1);
        QCOMPARE(made->instructions.at(0).original->file(false), p.file("body/arm.png"));
        QCOMPARE(replacementName(made, 0), QStringLiteral("body_alt/arm.png"));
        QCOMPARE(p.undoTexts().size(), 1);
        QCOMPARE(CharMapProject::rows(p.dock->available()), QStringList{"New Character Map"});
    }

    // A namesake in the replacing directory that the project would refuse (over the image
    // limits) replaces nothing, and the project does not take it in.
    void directoryReplaceSkipsRefusedPictures()
    {
        CharMapProject p;
        p.folder.text("body_alt/arm.png", PngBytes::blank(16384, 16384, 0, 1));
        QTest::mouseClick(p.dock->ui.newMapButton, Qt::LeftButton);
        Editor editor(p);
        editor.click("body");
        editor.rightClick("body_alt");
        QCOMPARE(editor.cell("body/arm.png"), QStringLiteral("ignored"));
        QVERIFY(!p.document().file(QStringLiteral("body_alt/arm.png"), false));
    }

    // Hide two, set one back to ignored: one instruction, hidden. Replacing the hidden
    // file changes that instruction in place; a sound is no replacement.
    void hideIgnoreReplace()
    {
        CharMapProject p;
        QTest::mouseClick(p.dock->ui.newMapButton, Qt::LeftButton);
        Editor editor(p);
        editor.click("body/arm.png");
        editor.click("body/leg.png", Qt::ControlModifier);
        QTest::mouseClick(editor.dialog->ui.hideButton, Qt::LeftButton);
        QCOMPARE(editor.cell("body/arm.png"), QStringLiteral("hidden"));
        QCOMPARE(editor.cell("body/leg.png"), QStringLiteral("hidden"));
        editor.click("body/leg.png");
        QTest::mouseClick(editor.dialog->ui.ignoreButton, Qt::LeftButton);
        QCOMPARE(editor.cell("body/leg.png"), QStringLiteral("ignored"));
        CharacterMap& edited = editor.tree()->editedMap;
        QCOMPARE(edited.instructions.size(), 1);
        QCOMPARE(replacementName(&edited, 0), QStringLiteral("-"));

        editor.click("body/arm.png");
        editor.rightClick("step.wav");
        QCOMPARE(editor.cell("body/arm.png"), QStringLiteral("hidden"));
        QVERIFY(!p.document().file(QStringLiteral("step.wav"), false));
        editor.rightClick("alt/c.png");
        QCOMPARE(editor.cell("body/arm.png"), QStringLiteral("alt/c.png"));
        QCOMPARE(edited.instructions.size(), 1);
        QCOMPARE(replacementName(&edited, 0), QStringLiteral("alt/c.png"));
        editor.ok();
        CharacterMap* made = p.entity()->charMapFromName(QStringLiteral("New Character Map"));
        QVERIFY(made);
        QCOMPARE(made->instructions.size(), 1);
        QCOMPARE(replacementName(made, 0), QStringLiteral("alt/c.png"));
    }

    // OK names a new map as typed ("CharMap" when empty, suffixed when taken); Cancel adds nothing.
    void newMapNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("unchanged") << QStringList() << QString() << false << QStringList{"New Character Map"};
        QTest::newRow("taken") << QStringList{"New Character Map"} << QString() << false
                               << QStringList({"New Character Map", "New Character Map_000"});
        QTest::newRow("empty") << QStringList() << QStringLiteral("") << false << QStringList{"CharMap"};
        QTest::newRow("cancel") << QStringList{"a"} << QStringLiteral("b") << true << QStringList{"a"};
    }
    void newMapNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, typed);
        QFETCH(bool, cancel);
        QFETCH(QStringList, names);
        CharMapProject p;
        for (const QString& name : existing) {
            CharacterMap map;
            map.name = name;
            p.entity()->appendCharMap(map, -1);
        }
        QTest::mouseClick(p.dock->ui.newMapButton, Qt::LeftButton);
        Editor editor(p);
        QCOMPARE(editor.dialog->ui.nameLineEdit->text(), QStringLiteral("New Character Map"));
        if (!typed.isNull())
            editor.setName(typed);
        QTest::mouseClick(cancel ? editor.dialog->ui.cancelButton : editor.dialog->ui.okButton, Qt::LeftButton);
        QTRY_VERIFY(!editor.dialog);
        QCOMPARE(p.mapNames(), names);
        QCOMPARE(p.undoTexts().size(), cancel ? 0 : 1);
    }

    // A double click edits the map for the entity current then, even when the canvas has
    // moved on to another entity; a rename to a taken name gets a suffix; an active map
    // stays active. An editor whose entity is gone changes nothing.
    void editRemembersEntity()
    {
        CharMapProject p;
        p.addMap(QStringLiteral("a"));
        p.addMap(QStringLiteral("b"));
        p.activate({"a"});
        Entity* second = new Entity;
        p.document().appendEntity(second, -1);
        Animation* secondAnimation = new Animation(QStringLiteral("walk"), false);
        second->appendAnimation(secondAnimation);
        CharacterMap secondMap;
        secondMap.name = QStringLiteral("a");
        second->appendCharMap(secondMap, -1);

        QTest::mouseClick(p.dock->ui.activeView->viewport(), Qt::LeftButton, Qt::NoModifier,
                          p.centre(p.dock->ui.activeView, 0));
        QTest::mouseDClick(p.dock->ui.activeView->viewport(), Qt::LeftButton, Qt::NoModifier,
                           p.centre(p.dock->ui.activeView, 0));
        Editor editor(p);
        QCOMPARE(editor.dialog->ui.nameLineEdit->text(), QStringLiteral("a"));
        QCOMPARE(editor.cell("body/arm.png"), QStringLiteral("alt/a.png"));
        p.main->instance->setup(second, secondAnimation, nullptr);
        QCOMPARE(p.document().currentEntity(), second);
        editor.setName(QStringLiteral("b"));
        editor.ok();

        QCOMPARE(p.mapNames(), QStringList({"b_000", "b"}));
        QCOMPARE(p.activeNames(), QStringList{"b_000"});
        QCOMPARE(second->charMapNames(), QVector<QString>{"a"});

        QTest::mouseClick(p.dock->ui.newMapButton, Qt::LeftButton);
        Editor forSecond(p);
        p.main->instance->setup(p.entity(), p.main->fixture.animation, nullptr);
        p.document().deleteEntity(1);
        forSecond.ok();
        QCOMPARE(p.mapNames(), QStringList({"b_000", "b"}));
        QCOMPARE(p.undoTexts().size(), 1);
    }

    // A replacement whose picture is still decoded (held on its worker) is listed at once,
    // the editor waiting for nothing, and its icon shows the picture once it arrives. The
    // arrival touches no other icon, and the editor stops listening once nothing waits.
    void replacementIconArrivesLater()
    {
        CharMapProject p;
        p.addMap(QStringLiteral("a"));
        p.activate({"a"});
        QImage blue(6, 4, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(p.folder.path + "alt/a.png"));
        PictureLoader* loader = p.document().pictureLoader();
        SettledDecodes decodes(loader);
        File* replacement = p.file("alt/a.png");
        loader->request(replacement);
        QVERIFY(replacement->picturePending());
        const int listening = Listeners::of(loader, &PictureLoader::picturesArrived);

        QTest::mouseClick(p.dock->ui.activeView->viewport(), Qt::LeftButton, Qt::NoModifier,
                          p.centre(p.dock->ui.activeView, 0));
        QTest::mouseDClick(p.dock->ui.activeView->viewport(), Qt::LeftButton, Qt::NoModifier,
                           p.centre(p.dock->ui.activeView, 0));
        Editor editor(p);
        QCOMPARE(editor.cell("body/arm.png"), QStringLiteral("alt/a.png"));
        QVERIFY2(replacement->picturePending(), "the editor waited for the picture");
        const auto shown = [&]() {
            const QIcon icon = editor.treeRow("body/arm.png").siblingAtColumn(1).data(Qt::DecorationRole).value<QIcon>();
            const QImage picture = icon.pixmap(QSize(6, 4)).toImage();
            return picture.isNull() ? QColor() : QColor(picture.pixel(picture.width() / 2, picture.height() / 2));
        };
        QVERIFY(shown() != QColor(Qt::blue));
        QCOMPARE(Listeners::of(loader, &PictureLoader::picturesArrived), listening + 1);
        // A mark on the icon of a file that never waited.
        QPixmap mark(2, 2);
        mark.fill(Qt::magenta);
        const QIcon marked(mark);
        QStandardItem* leg = editor.tree()->model()->itemFromIndex(editor.treeRow("body/leg.png"));
        leg->setIcon(marked);
        decodes.open();
        QTRY_VERIFY(!replacement->picturePending());
        QTRY_COMPARE(shown(), QColor(Qt::blue));
        QCOMPARE(decodes.onWindowThread.load(), 0);
        QCOMPARE(leg->icon().cacheKey(), marked.cacheKey());
        QCOMPARE(Listeners::of(loader, &PictureLoader::picturesArrived), listening);
    }

    // The icon edge follows Control and the wheel, 8 pixels a notch, within 16 to 200.
    void zoom()
    {
        CharMapProject p;
        QTest::mouseClick(p.dock->ui.newMapButton, Qt::LeftButton);
        Editor editor(p);
        CharacterMapTreeView* tree = editor.tree();
        QCOMPARE(tree->iconSize(), QSize(50, 50));
        auto wheel = [tree](int delta, Qt::KeyboardModifiers modifiers) {
            const QPoint at = tree->viewport()->rect().center();
            QWheelEvent event(at, tree->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(tree->viewport(), &event);
        };
        wheel(120, Qt::ControlModifier);
        QCOMPARE(tree->iconSize(), QSize(58, 58));
        for (int i = 0; i < 30; ++i)
            wheel(120, Qt::ControlModifier);
        QCOMPARE(tree->iconSize(), QSize(200, 200));
        for (int i = 0; i < 30; ++i)
            wheel(-120, Qt::ControlModifier);
        QCOMPARE(tree->iconSize(), QSize(16, 16));
        wheel(-120, Qt::NoModifier);
        QCOMPARE(tree->iconSize(), QSize(16, 16));
        QVERIFY(tree->columnWidth(0) >= 16 + 2 * tree->indentation());
    }
};

QTEST_MAIN(TestCharacterMapEditor)
#include "tst_charactermapeditor.moc"
