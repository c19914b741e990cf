#ifndef NEXTMODAL_H
#define NEXTMODAL_H

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

// Runs act on the next modal dialog of type T once it runs, then closes the
// dialog if act left it open; gives up after about thirty seconds or when
// scope goes, whichever comes first.
template <typename T>
void onNextModal(QObject* scope, std::function<void(T*)> act)
{
    QTimer* poll = new QTimer(scope);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, ticks = 0]() mutable {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && ++ticks < 3000)
            return;
        poll->stop();
        poll->deleteLater();
        if (!dialog)
            return;
        act(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start();
}

#endif
