// A close asked while a project opens behind its progress, its decodes held.
#ifndef CLOSEWHILELOADING_H
#define CLOSEWHILELOADING_H

#include <QApplication>
#include <QtTest>

#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "document/projectopenjob.h"
#include "document/ui/jobprogresswindow.h"
#include "support/gateddecodes.h"
#include "support/largeproject.h"

// A project whose open runs for many turns of the loop, and what a close during it leaves.
// Open path, call whileOpening(), close, then check with verifyClosedForGood().
struct CloseWhileLoading
{
    // With json, path names the project in the JSON form, written beside it.
    explicit CloseWhileLoading(int sprites = 3000, int keys = 40, bool json = false)
        : project(sprites, keys), path(json ? inJsonForm(project.path()) : project.path())
    {
    }

    // The project saved in the JSON form, read apart before any decode is held.
    static QString inJsonForm(const QString& kelx)
    {
        KelxData apart;
        QString kelj = kelx;
        kelj.replace(QStringLiteral(".kelx"), QStringLiteral(".kelj"));
        if (!apart.openFile(kelx) || !apart.saveFile(apart.filePath(), kelj, false, false))
            return QString();
        return kelj;
    }

    // Once the open runs, its pictures read so far on their workers: the open's progress,
    // shown now rather than after its delay. False when the open ended first.
    bool whileOpening(KelvaneWindow* window)
    {
        if (!QTest::qWaitFor([&]() { return window->runningOpen(); }, 60000))
            return false;
        job = window->runningOpen();
        QObject::connect(job, &LongJob::ended, [this](LongJob::Outcome outcome) { ended << outcome; });
        if (!QTest::qWaitFor([&]() { return !job || decodes.entered.load() > 0; }, 60000) || !job)
            return false;
        progress = progressOf(job);
        if (!progress)
            return false;
        progress->showNow();
        return QTest::qWaitForWindowExposed(progress) && job && job->isRunning();
    }

    // The window closed for good with the open cancelled: no project in it, every decode the
    // open had sent stopped, the read's thread gone with its job, no window left to keep the
    // program open.
    void verifyClosedForGood(KelvaneWindow* window)
    {
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(ended, QList<LongJob::Outcome>{LongJob::Cancelled});
        QVERIFY(!window->runningOpen());
        QVERIFY(LongJob::running().isEmpty());
        QVERIFY(KelvaneWindow::kelx->projectFileName.isEmpty());
        QCOMPARE(KelvaneWindow::kelx->entityCount(), 0);
        QVERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QTRY_COMPARE(decodes.cancelSeen.load(), decodes.entered.load());
        QTRY_VERIFY(!progress);
        QVERIFY2(keepingTheProgramOpen().isEmpty(), qPrintable(keepingTheProgramOpen().join(QLatin1Char(','))));
    }

    // The windows that keep the program open, as its loop ends once the last goes.
    static QStringList keepingTheProgramOpen()
    {
        QStringList open;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && !widget->parentWidget() && widget->testAttribute(Qt::WA_QuitOnClose))
                open << QString::fromLatin1(widget->metaObject()->className());
        return open;
    }

    static JobProgressWindow* progressOf(LongJob* job)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<JobProgressWindow*>(widget); shown && !shown->hasEnded())
                if (shown->windowTitle() == job->title())
                    return shown;
        return nullptr;
    }

    const LargeProject project;
    const QString path;
    GatedDecodes decodes;
    QPointer<ProjectOpenJob> job;
    QPointer<JobProgressWindow> progress;
    QList<LongJob::Outcome> ended;
};

#endif
