// A talking mouth for the lip-sync tests.
#ifndef LIPSYNCMOUTH_H
#define LIPSYNCMOUTH_H

#include <QVector>

#include "document/file.h"
#include "document/folder.h"
#include "model/mainlinekey.h"
#include "model/timelinekey.h"
#include "support/modelfixture.h"

// A sound "voice" keyed at soundTime and a sprite "mouth" keyed at mouthTime
// showing mouth/rest.png, with a mainline key at each time holding what is
// keyed by then; the folder "mouth" also holds MBP, E and other.
struct LipSyncMouth
{
    explicit LipSyncMouth(ModelFixture& f, int soundTime = 0, int mouthTime = 0)
    {
        Folder* folder = new Folder("mouth");
        f.document.appendFolder(folder);
        for (const char* name : {"rest", "MBP", "E", "other"})
            folder->appendFile(new File(QStringLiteral("mouth/%1.png").arg(name)));
        voice = f.addObject("voice", SoundObjectType);
        mouth = f.addObject("mouth", SpriteObjectType);
        QVector<int> times{qMin(soundTime, mouthTime)};
        if (soundTime != mouthTime)
            times << qMax(soundTime, mouthTime);
        for (int time : times) {
            MainlineKey* key = f.addMainlineKey(time);
            if (mouthTime <= time)
                f.addRef(key, mouth);
            if (soundTime <= time)
                f.addRef(key, voice);
        }
        soundKey = f.addKey(voice, soundTime);
        f.addKey(mouth, mouthTime)->fileInfo().setFile(f.document.file("mouth/rest.png", false));
    }

    Object* voice = nullptr;
    Object* mouth = nullptr;
    TimelineKey* soundKey = nullptr;
};

#endif
