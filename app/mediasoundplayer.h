#ifndef MEDIASOUNDPLAYER_H
#define MEDIASOUNDPLAYER_H

#include <QMediaPlayer>

#include "model/soundplayer.h"

// The sound player over QMediaPlayer, made with the low-latency flag.
class MediaSoundPlayer : public SoundPlayer
{
public:
    MediaSoundPlayer();

    void load(const QUrl& url) override;
    void play() override { player.play(); }
    void stop() override { player.stop(); }
    qint64 position() const override { return player.position(); }
    void setPosition(qint64 ms) override { player.setPosition(ms); }
    qint64 duration() const override { return player.duration(); }
    int state() const override { return player.state(); }
    void setVolume(int volume) override { player.setVolume(volume); }

private:
    QMediaPlayer player;
};

#endif
