#include "app/mediasoundplayer.h"

#include <QMediaContent>

MediaSoundPlayer::MediaSoundPlayer() : player(nullptr, QMediaPlayer::LowLatency) {}

void MediaSoundPlayer::load(const QUrl& url)
{
    player.setMedia(QMediaContent(url));
}
