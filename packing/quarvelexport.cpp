/*
 * Runs the sampling to its end in one blocking loop, then writes it; a failed sampling makes
 * write() return false with nothing written.
 */
#include "packing/quarvelexport.h"

#include <limits>

#include "model/kelvanesettings.h"
#include "packing/quarvelsampling.h"

bool QuarvelExport::saveQuarvelFileAsJson(KelxData* document, PoseSampler& sampler, QIODevice* file)
{
    if (!file)
        return false;
    QuarvelSampling sampling(document, sampler);
    if (!sampling.isValid())
        return false;
    while (sampling.sampleSome(std::numeric_limits<int>::max())) {
    }
    return sampling.write(file, KelvaneSettings::prettifyJson);
}
