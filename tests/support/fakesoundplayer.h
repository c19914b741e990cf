#ifndef FAKESOUNDPLAYER_H
#define FAKESOUNDPLAYER_H

#include <QList>
#include <QUrl>

#include "model/soundplayer.h"

// Records what the model asks of a sound player; nothing is heard.
class FakeSoundPlayer : public SoundPlayer
{
public:
    void load(const QUrl& url) override { loads.append(url); }
    void play() override;
    void stop() override;
    qint64 position() const override { return currentPosition; }
    void setPosition(qint64 ms) override;
    qint64 duration() const override { return length; }
    int state() const override { return currentState; }
    void setVolume(int value) override { volume = value; }

    QList<QUrl> loads;
    QList<qint64> seeks;
    int plays = 0;
    int stops = 0;
    int volume = 100;
    qint64 currentPosition = 0;
    qint64 length = 0;
    int currentState = StoppedState;
};

// Makes every new sound player a FakeSoundPlayer while it lives.
class FakeSoundPlayers
{
public:
    FakeSoundPlayers();
    ~FakeSoundPlayers();
    FakeSoundPlayers(const FakeSoundPlayers&) = delete;
    FakeSoundPlayers& operator=(const FakeSoundPlayers&) = delete;

    int created = 0;
};

#endif
