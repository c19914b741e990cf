#include <QtTest>

#include <QSet>

#include "canvas/entityinstance.h"
#include "timeline/animmainlinegraphicsproxy.h"
#include "timeline/animtimelinegraphicsproxy.h"
#include "timeline/curveeditordialog.h"
#include "timeline/curveview.h"
#include "timeline/timelinelabelview.h"
#include "timelineeditor.h"

// The timeline dock and the easing curve editor are usable at their first size.
class TestEditorSizes : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetTimelineSettings(); }

    // Whole names and three rows at the dock's first size; the rows take the
    // height the dock grows by.
    void timelineDockAtItsFirstSize()
    {
        TimelineEditor editor;
        editor.addKeyedObject(QStringLiteral("upper_arm_left"), {0, 500});
        // More rows than the first size shows.
        for (int i = 0; i < 10; ++i)
            editor.fixture.addKey(editor.fixture.addObject(QStringLiteral("part_%1").arg(i), SpriteObjectType), 250);
        editor.instance = editor.scene.appendEntityInstance(new EntityInstance);
        editor.instance->setup(editor.fixture.entity, editor.fixture.animation, nullptr);
        editor.instance->setCurrentTime(0, false, false, false, false, KelvaneSettings::updateStamp());
        TimelineDockWidget* dock = editor.dock;
        dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        dock->setKelvaneScene(&editor.scene);
        dock->refreshToEntityInstance(nullptr);

        TimelineLabelView* names = dock->timelineLabelView;
        QVERIFY2(names->width() >= 140, qPrintable(QString::number(names->width())));
        QVERIFY2(dock->graphicsView->viewport()->height() >= 60,
                 qPrintable(QString::number(dock->graphicsView->viewport()->height())));
        AnimTimelineGraphicsProxy* row = nullptr;
        for (int i = 0; i < editor.view()->rootRow.timelineRowCount(); ++i)
            if (editor.view()->rootRow.timelineRow(i)->label() == QStringLiteral("upper_arm_left"))
                row = editor.view()->rootRow.timelineRow(i);
        QVERIFY(row);
        const QRect text = names->mapFromScene(row->textLabelRect()).boundingRect();
        QVERIFY2(names->viewport()->rect().contains(text), qPrintable(QStringLiteral("%1 %2").arg(text.right()).arg(names->viewport()->width())));
        // The name's last letters are drawn: light text in the right quarter of its box.
        const QImage shown = names->viewport()->grab().toImage();
        int light = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left() + text.width() * 3 / 4; x <= text.right(); ++x)
                if (qGray(shown.pixel(x, y)) > 150)
                    ++light;
        QVERIFY(light > 0);

        const int before = dock->graphicsView->height();
        dock->resize(dock->width(), dock->height() + 200);
        QTRY_VERIFY2(dock->graphicsView->height() >= before + 150, qPrintable(QString::number(dock->graphicsView->height())));
        QCOMPARE(names->height(), dock->graphicsView->height());
    }

    // The curve view is large enough to take its handles.
    void curveEditorAtItsFirstSize()
    {
        TimelineKey key;
        CurveEditorDialog dialog(nullptr, &key);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        CurveView* curve = dialog.mainView;
        QVERIFY2(curve->width() >= 240 && curve->height() >= 240,
                 qPrintable(QStringLiteral("%1 x %2").arg(curve->width()).arg(curve->height())));
        const QImage shown = dialog.grab(curve->geometry()).toImage();
        QCOMPARE(shown.width(), curve->width());
        // Something is drawn across it: not one colour.
        QSet<QRgb> colours;
        for (int x = 0; x < shown.width(); x += 4)
            colours.insert(shown.pixel(x, shown.height() / 2));
        QVERIFY(colours.size() > 1);
    }
};

QTEST_MAIN(TestEditorSizes)
#include "tst_editorsizes.moc"
