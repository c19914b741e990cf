// Decodes of a document's pictures held on their workers until a test lets them go.
#ifndef GATEDDECODES_H
#define GATEDDECODES_H

#include <QCoreApplication>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <QtTest>

#include <atomic>

#include "document/pictures/imagelimits.h"
#include "document/pictures/pictureloader.h"

// Decodes held until the gate opens, or one is let through (or their cancel is seen), counted by path.
struct GatedDecodes
{
    GatedDecodes()
    {
        PictureLoader::setDecoder([this](const QString& path, QString* refusal, const std::atomic<bool>* cancelled) {
            {
                QMutexLocker lock(&mutex);
                ++decoded[path];
            }
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++onWindowThread;
            ++entered;
            // Bounded, so that a wait that never ends fails rather than hangs.
            for (int wait = 0; wait < 2000; ++wait) {
                if (gate.tryAcquire(1, 10)) {
                    gate.release();
                    return ImageLimits::readImage(path, false, refusal);
                }
                if (single.tryAcquire())
                    return ImageLimits::readImage(path, false, refusal);
                if (cancelled->load()) {
                    ++cancelSeen;
                    return QImage();
                }
            }
            return QImage();
        });
    }
    ~GatedDecodes() { PictureLoader::setDecoder(PictureLoader::Decoder()); }
    void open() { gate.release(); }
    // One decode held, whichever comes first, ends.
    void letOneThrough() { single.release(); }
    QMap<QString, int> counts()
    {
        QMutexLocker lock(&mutex);
        return decoded;
    }

    QMutex mutex;
    QMap<QString, int> decoded;
    QSemaphore gate;
    QSemaphore single;
    std::atomic<int> entered{0};
    std::atomic<int> cancelSeen{0};
    // Decodes the window's thread ran itself.
    std::atomic<int> onWindowThread{0};
};

// Decodes held for one loader's pictures; at scope end the gate opens and the pictures are
// waited for, so that no held decode outlives the test, whatever it found.
struct SettledDecodes : GatedDecodes
{
    explicit SettledDecodes(PictureLoader* loader) : loader(loader) {}
    ~SettledDecodes()
    {
        open();
        (void)QTest::qWaitFor([this]() { return !loader->busy(); }, 20000);
    }
    SettledDecodes(const SettledDecodes&) = delete;
    SettledDecodes& operator=(const SettledDecodes&) = delete;

    PictureLoader* loader;
};

#endif
