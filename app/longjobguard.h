#ifndef LONGJOBGUARD_H
#define LONGJOBGUARD_H

#include <QPointer>

class KelvaneWindow;

// Marks a long job (an export, bake or pack) as running in the window for
// as long as it lives; a close of the window waits until the last one goes.
class LongJobGuard
{
public:
    explicit LongJobGuard(KelvaneWindow* window);
    ~LongJobGuard();
    LongJobGuard(const LongJobGuard&) = delete;
    LongJobGuard& operator=(const LongJobGuard&) = delete;

private:
    QPointer<KelvaneWindow> window;
};

#endif
