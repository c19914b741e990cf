#ifndef QUARVELEXPORT_H
#define QUARVELEXPORT_H

class KelxData;
class PoseSampler;
class QIODevice;

// The animation export for the outside game Quarvel: the first entity's
// sprite parts at 60 frames a second in a fixed list of animations, taken
// from the posed canvas instance. QuarvelSampling does the same in slices.
class QuarvelExport
{
public:
    // Samples and writes in one go. False, with nothing written, without an
    // instance, its animation or an entity, or when the device took less than all of it.
    static bool saveQuarvelFileAsJson(KelxData* document, PoseSampler& sampler, QIODevice* file);
};

#endif
