// A close asked while a project opens behind its "Loading" progress, its decodes held.
#ifndef CLOSEWHILELOADING_H
#define CLOSEWHILELOADING_H

#include <QApplication>
#include <QProgressDialog>
#include <QtTest>

#include <functional>

#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "document/pictures/pictureloader.h"
#include "support/gateddecodes.h"
#include "support/loadingproject.h"

// Once the progress shows and a decode is under way, close asks the window's close (of the
// window or of the progress) and answers whether it was asked; then what followed is noted.
// Open project.path() while this lives, then check with verifyClosedForGood().
struct CloseWhileLoading
{
    using Close = std::function<bool(KelvaneWindow* window, QProgressDialog* progress)>;

    explicit CloseWhileLoading(const Close& close)
        : watch([this, close](QProgressDialog* progress) {
              KelvaneWindow* window = mainWindow();
              // Pictures read so far are on the workers already.
              sent = window && QTest::qWaitFor([&]() { return decodes.entered.load() > 0; })
                  && close(window, progress);
              openAfterClose = window && window->isVisible() && progress->isVisible();
              // The decodes sent stop at once, while the open goes on.
              decodesStopped =
                  QTest::qWaitFor([&]() { return decodes.cancelSeen.load() == decodes.entered.load(); });
          })
    {
    }

    // The close was kept while the open went on under its progress, every decode it had sent
    // stopping; once the open ended, the project open, the window closed for good and no
    // decode began.
    void verifyClosedForGood(KelvaneWindow* window)
    {
        QCOMPARE(watch.shown, 1);
        QVERIFY(sent);
        QVERIFY(openAfterClose);
        QVERIFY(decodesStopped);
        QCOMPARE(KelvaneWindow::kelx->projectFileName, project.path());
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!KelvaneWindow::kelx->pictureLoader()->busy());
        QTRY_COMPARE(decodes.cancelSeen.load(), decodes.entered.load());
        QTest::qWait(50);
        QVERIFY(!window->isVisible());
        QCOMPARE(decodes.cancelSeen.load(), decodes.entered.load());
    }

    static KelvaneWindow* mainWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<KelvaneWindow*>(widget))
                return window;
        return nullptr;
    }

    const LoadingProject project;
    const LoadingShownAtOnce atOnce;
    GatedDecodes decodes;
    bool sent = false;
    bool openAfterClose = false;
    bool decodesStopped = false;
    WhileLoading watch;
};

#endif
