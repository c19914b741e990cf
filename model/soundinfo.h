#ifndef SOUNDINFO_H
#define SOUNDINFO_H

// How a sound object plays at a key.
class SoundInfo
{
public:
    SoundInfo() = default;
    SoundInfo(double volume, double panning, bool trigger);
    // The payload at fraction t between the keys a and b; only a key's exact
    // time can trigger the sound.
    SoundInfo(const SoundInfo& a, const SoundInfo& b, double t);

    double volume = 1.0;
    double panning = 0.0;
    bool trigger = true;
};

#endif
