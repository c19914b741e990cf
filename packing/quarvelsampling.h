#ifndef QUARVELSAMPLING_H
#define QUARVELSAMPLING_H

#include <QStringList>
#include <QVector>

#include <memory>

#include "model/kelvanesettings.h"

class Animation;
class KelxData;
class PoseSampler;
class QIODevice;

// The Quarvel export in two halves: the poses sampled from the canvas a few at a
// time on the window's thread (sampleSome() from the window's loop), then the file
// written from the samples alone, touching neither the document nor the canvas
// (write(), fit for a stepped worker). The samples are taken in the order and with
// the calls of one sweep, so the file is the same however the sampling is sliced.
class QuarvelSampling
{
public:
    // Remembers the canvas's animation; nothing to sample (isValid() false) without
    // an instance, its animation or an entity.
    QuarvelSampling(KelxData* document, PoseSampler& sampler);
    // Puts the canvas back on its animation at 0 when the sampling was left unfinished.
    ~QuarvelSampling();
    QuarvelSampling(const QuarvelSampling&) = delete;
    QuarvelSampling& operator=(const QuarvelSampling&) = delete;

    bool isValid() const { return shown; }
    // Poses the instance at most poses times more; true while there is more to
    // sample. At the end the canvas is put back on its animation at 0. Ends early,
    // failed(), when the instance or an animation being sampled has gone.
    bool sampleSome(int poses);
    bool finished() const { return stage == Done; }
    bool failed() const { return stage == Failed; }

    // The whole file, as JSON (indented when pretty), from the samples. A piece at
    // a time, each followed by a stepped worker's checkpoint: false when the device
    // took less than all of a piece, or a checkpoint asked to stop.
    bool write(QIODevice* file, bool pretty) const;

private:
    struct Frame
    {
        double x = 0;
        double y = 0;
        double rotation = 0;
        double scaleX = 0;
        double scaleY = 0;
        double alpha = 0;
        int depth = 0;
        // Written as zeros, its depth a number rather than text.
        bool placeholder = true;
    };
    struct Sampled
    {
        const char* name = nullptr;
        int frameCount = 0;
        // A list of frames for each of the parts.
        QVector<QVector<Frame>> parts;
    };
    enum Stage { NextAnimation, Depths, Frames, Done, Failed };

    Animation* sampledAnimation() const;
    void beginAnimation();
    void sampleDepth(Animation* animation);
    void sampleFrame(Animation* animation);
    void putCanvasBack();

    KelxData* document;
    PoseSampler& sampler;
    Animation* shown = nullptr;
    std::unique_ptr<KelvaneSettings::AutoSaveSuppressor> suppression;
    // The sprite parts of the first animation, by name.
    QStringList parts;
    QVector<Sampled> animations;

    // Where the sweep is: the animation's place in the fixed list, its frame count
    // so far, the part and the frame, and each part's depths frame by frame.
    Stage stage = NextAnimation;
    int listed = 0;
    int frames = 0;
    int part = 0;
    int frame = 0;
    bool stillChecked = false;
    QVector<QVector<int>> depths;
};

#endif
