#include "model/soundplayer.h"

#include "model/mediasoundplayer.h"

namespace {

SoundPlayer::Factory& currentFactory()
{
    static SoundPlayer::Factory factory;
    return factory;
}

}

SoundPlayer* SoundPlayer::create()
{
    if (currentFactory())
        return currentFactory()();
    return new MediaSoundPlayer;
}

void SoundPlayer::setFactory(Factory factory)
{
    currentFactory() = std::move(factory);
}
