#ifndef SCENELISTENER_H
#define SCENELISTENER_H

#include <QObject>

class KelxData;

// Keeps the main scene (EditorContext::mainScene) showing what the documents
// announce: it connects to the signals of every document as it is made.
class SceneListener : public QObject
{
    Q_OBJECT
public:
    // Starts listening to every document, present and to come; once is enough.
    static void listen();

    // Connects to the signals of one document.
    void follow(KelxData* document);

private:
    SceneListener() = default;
};

#endif
