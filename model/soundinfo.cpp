/*
 * Holds a key's volume and panning, or blends both linearly between two keys: 0.2 to 0.6 at a
 * quarter gives 0.3.
 */
#include "model/soundinfo.h"

SoundInfo::SoundInfo(double volume, double panning, bool trigger)
    : volume(volume), panning(panning), trigger(trigger)
{
}

SoundInfo::SoundInfo(const SoundInfo& a, const SoundInfo& b, double t)
    : volume(a.volume + (b.volume - a.volume) * t),
      panning(a.panning + (b.panning - a.panning) * t),
      trigger(t == 0.0 ? a.trigger : (t == 1.0 ? b.trigger : false))
{
}
