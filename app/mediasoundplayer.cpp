/*
 * Plays one sound through a QMediaPlayer that is made on demand. Loading and setting the volume
 * store their values and pass them on only if the player exists; playing and seeking go through
 * backEnd(), which makes the player and hands it the stored values. Stopping and the queries never
 * make one. Back-end failures from all instances meet in one function that reports the first.
 */
#include "app/mediasoundplayer.h"

#include <QDir>
#include <QMediaContent>
#include <QMediaPlayer>

#include <atomic>

#include "document/filereadlimits.h"
#include "model/editorfeedback.h"
#include "model/wavvisualizer.h"

namespace {

std::atomic<int> playersMade{0};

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

// Constructor and destructor are defined here because the unique_ptr needs the complete
// QMediaPlayer, which the header only declares.
MediaSoundPlayer::MediaSoundPlayer() = default;

MediaSoundPlayer::~MediaSoundPlayer() = default;

int MediaSoundPlayer::backEndPlayersMade()
{
    return playersMade;
}

QMediaPlayer* MediaSoundPlayer::backEnd()
{
    if (player)
        return player.get();
    player.reset(new QMediaPlayer(nullptr, QMediaPlayer::LowLatency));
    ++playersMade;
    // A service missing from the start is seen here; one reported later arrives through the error
    // signal below.
    if (player->availability() == QMultimedia::ServiceMissing)
        reportBackendFailure(QObject::tr("no sound back-end could be started"));
    QMediaPlayer* made = player.get();
    // The player is also the connection's context, so the lambda cannot outlive the pointer it
    // captures.
    QObject::connect(made, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), made,
                     [made](QMediaPlayer::Error error) {
                         if (error == QMediaPlayer::ServiceMissingError)
                             reportBackendFailure(made->errorString());
                     });
    made->setVolume(volume);
    made->setMedia(media.isEmpty() ? QMediaContent() : QMediaContent(media));
    return made;
}

void MediaSoundPlayer::load(const QUrl& url)
{
    // A pipe or a device would block the back-end's open for good: whoever names the sound,
    // only a regular file within the size is handed on.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    // A URL that is not a local file has no path to check and counts as allowed.
    const FileReadLimits::Refusal refusal =
        path.isEmpty() ? FileReadLimits::Allowed : FileReadLimits::check(path, WavVisualizer::MaxFileBytes);
    // A refused sound empties the stored URL, so a later play does not repeat the previous sound.
    media = refusal == FileReadLimits::Allowed ? url : QUrl();
    if (player)
        player->setMedia(media.isEmpty() ? QMediaContent() : QMediaContent(media));
    if (refusal != FileReadLimits::Allowed) {
        const QString reason = FileReadLimits::reason(refusal, QObject::tr("a sound"), WavVisualizer::MaxFileBytes);
        const QString message = QObject::tr("Sound %1 not loaded: %2").arg(QDir::toNativeSeparators(path), reason);
        qWarning("%s", qUtf8Printable(message));
        EditorFeedback::current().showStatusMessage(message, 8000);
    }
}

void MediaSoundPlayer::play()
{
    backEnd()->play();
}

void MediaSoundPlayer::stop()
{
    // A player never made has nothing playing.
    if (player)
        player->stop();
}

qint64 MediaSoundPlayer::position() const
{
    return player ? player->position() : 0;
}

void MediaSoundPlayer::setPosition(qint64 ms)
{
    backEnd()->setPosition(ms);
}

qint64 MediaSoundPlayer::duration() const
{
    return player ? player->duration() : 0;
}

int MediaSoundPlayer::state() const
{
    // The state leaves as a plain number, so StoppedState has to share QMediaPlayer's numbering.
    return player ? int(player->state()) : int(StoppedState);
}

void MediaSoundPlayer::setVolume(int value)
{
    volume = value;
    if (player)
        player->setVolume(value);
}
