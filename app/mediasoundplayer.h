#ifndef MEDIASOUNDPLAYER_H
#define MEDIASOUNDPLAYER_H

#include <QUrl>

#include <memory>

#include "model/soundplayer.h"

class QMediaPlayer;

// The sound player over QMediaPlayer, made with the low-latency flag. The
// QMediaPlayer, and with it the back-end's start, waits until a sound is first
// played or sought: until then position and duration are 0 and the state is
// stopped, and the sound and volume given are kept for it.
class MediaSoundPlayer : public SoundPlayer
{
public:
    MediaSoundPlayer();
    ~MediaSoundPlayer() override;

    void load(const QUrl& url) override;
    void play() override;
    void stop() override;
    qint64 position() const override;
    void setPosition(qint64 ms) override;
    qint64 duration() const override;
    int state() const override;
    void setVolume(int volume) override;

    // How many QMediaPlayers all MediaSoundPlayers have made so far.
    static int backEndPlayersMade();

private:
    QMediaPlayer* backEnd();

    std::unique_ptr<QMediaPlayer> player;
    QUrl media;
    int volume = 100;
};

#endif
