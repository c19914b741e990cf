/*
 * Counts and stores calls instead of playing, so the position moves only when code sets it.
 */
#include "support/fakesoundplayer.h"

void FakeSoundPlayer::play()
{
    ++plays;
    currentState = PlayingState;
}

void FakeSoundPlayer::stop()
{
    ++stops;
    currentState = StoppedState;
    currentPosition = 0;
}

void FakeSoundPlayer::setPosition(qint64 ms)
{
    seeks.append(ms);
    currentPosition = ms;
}

FakeSoundPlayers::FakeSoundPlayers()
{
    SoundPlayer::setFactory([this]() -> SoundPlayer* {
        ++created;
        return new FakeSoundPlayer;
    });
}

FakeSoundPlayers::~FakeSoundPlayers()
{
    // The lambda holds this, so it must not outlive the object.
    SoundPlayer::setFactory(SoundPlayer::Factory());
}
