#ifndef SOUNDPLAYER_H
#define SOUNDPLAYER_H

#include <functional>

#include <QUrl>

// Plays one sound file. Sound objects own one each; tests replace the
// factory so that nothing needs an audio device.
class SoundPlayer
{
public:
    // The values of QMediaPlayer::State.
    enum State { StoppedState = 0, PlayingState = 1, PausedState = 2 };

    using Factory = std::function<SoundPlayer*()>;

    virtual ~SoundPlayer() = default;

    virtual void load(const QUrl& url) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 duration() const = 0;
    virtual int state() const = 0;
    // 0 to 100.
    virtual void setVolume(int volume) = 0;

    // A new player from the current factory, else from the default one, else
    // one that stays silent.
    static SoundPlayer* create();
    // An empty factory puts the default back.
    static void setFactory(Factory factory);
    // The editor's player (Qt Multimedia), installed at start-up.
    static void setDefaultFactory(Factory factory);
};

#endif
