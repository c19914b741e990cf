#ifndef SCENEHOOKS_H
#define SCENEHOOKS_H

#include "model/editorqueries.h"

// The editor's answers to the data floors' queries about the canvas scene
// (EditorContext::mainScene) and the palette (EditorContext::palette).
class SceneHooks : public EditorQueries
{
public:
    // Installs the scene's answers unless answers are installed already, and
    // keeps the scene following the documents' signals.
    static void installUnlessPresent();

    bool boneEquipped() override;
    bool boxEquipped() override;
    bool pointEquipped() override;

    QObject* canvas() override;
    bool hasMainInstance() override;
    Entity* currentMainEntity() override;
    Animation* mainInstanceAnimation() override;
    void setMainInstanceAnimation(Animation* animation) override;
    int mainCurrentTime() override;
    void setCurrentTime(int time, bool refreshTimelines) override;
    QVector<File*> shownSpriteFiles() override;

    bool isRefSelected(const ObjectRef* ref) override;
    bool isTimelineSelected(Timeline* timeline) override;
    bool parentOverride(const ObjectRef* ref, ObjectRef** bone) override;
    bool shownInfo(const ObjectRef* ref, DisplayInfo* info) override;

    bool writeBakedFrames(QXmlStreamWriter* writer, QVector<int>* objectIds, BakeTurns* turns, int depth) override;
    bool writeBakedJsonFrames(JsonStreamWriter* out, QVector<int>* objectIds, BakeTurns* turns) override;
};

#endif
