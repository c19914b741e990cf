#include "app/mediasoundplayer.h"

#include <QMediaContent>

#include "model/editorfeedback.h"

namespace {

// Every sound shares the back-end: its failure is told once a run, and the sounds stay silent.
void reportBackendFailure(const QString& reason)
{
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    const QString message = QObject::tr("Sound is off: %1").arg(reason);
    qWarning("%s", qUtf8Printable(message));
    EditorFeedback::current().showStatusMessage(message, 0);
}

}

MediaSoundPlayer::MediaSoundPlayer() : player(nullptr, QMediaPlayer::LowLatency)
{
    if (player.availability() == QMultimedia::ServiceMissing)
        reportBackendFailure(QObject::tr("no sound back-end could be started"));
    QObject::connect(&player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), &player,
                     [this](QMediaPlayer::Error error) {
                         if (error == QMediaPlayer::ServiceMissingError)
                             reportBackendFailure(player.errorString());
                     });
}

void MediaSoundPlayer::load(const QUrl& url)
{
    player.setMedia(QMediaContent(url));
}
