#include "app/mediasoundplayer.h"

#include <QDir>
#include <QMediaContent>

#include "document/filereadlimits.h"
#include "model/editorfeedback.h"
#include "model/wavvisualizer.h"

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
    // A pipe or a device would block the back-end's open for good: whoever names the sound,
    // only a regular file within the size is handed on.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    const FileReadLimits::Refusal refusal =
        path.isEmpty() ? FileReadLimits::Allowed : FileReadLimits::check(path, WavVisualizer::MaxFileBytes);
    if (refusal != FileReadLimits::Allowed) {
        player.setMedia(QMediaContent());
        const QString reason = FileReadLimits::reason(refusal, QObject::tr("a sound"), WavVisualizer::MaxFileBytes);
        const QString message = QObject::tr("Sound %1 not loaded: %2").arg(QDir::toNativeSeparators(path), reason);
        qWarning("%s", qUtf8Printable(message));
        EditorFeedback::current().showStatusMessage(message, 8000);
        return;
    }
    player.setMedia(QMediaContent(url));
}
