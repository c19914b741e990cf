/*
 * Chooses which player a sound object gets. Two factories are kept in function-local statics that
 * the setters replace, and create() tries the current one, then the default one, then falls back
 * on a silent player.
 */
#include "model/soundplayer.h"

namespace {

// Local to the function, so it is built on first use, whatever order other static objects start
// in.
SoundPlayer::Factory& currentFactory()
{
    static SoundPlayer::Factory factory;
    return factory;
}

SoundPlayer::Factory& defaultFactory()
{
    static SoundPlayer::Factory factory;
    return factory;
}

// Plays nothing and ends at once: the player while no editor is there.
class SilentPlayer : public SoundPlayer
{
public:
    void load(const QUrl&) override {}
    void play() override {}
    void stop() override {}
    qint64 position() const override { return 0; }
    void setPosition(qint64) override {}
    qint64 duration() const override { return 0; }
    int state() const override { return StoppedState; }
    void setVolume(int) override {}
};

}

SoundPlayer* SoundPlayer::create()
{
    if (currentFactory())
        return currentFactory()();
    if (defaultFactory())
        return defaultFactory()();
    return new SilentPlayer;
}

void SoundPlayer::setFactory(Factory factory)
{
    currentFactory() = std::move(factory);
}

void SoundPlayer::setDefaultFactory(Factory factory)
{
    defaultFactory() = std::move(factory);
}
