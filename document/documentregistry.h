#ifndef DOCUMENTREGISTRY_H
#define DOCUMENTREGISTRY_H

#include <QObject>
#include <QVector>

class KelxData;

// The documents alive in the program, announced as they are made, so that a
// listener (the editor) can connect to the signals of each one.
class DocumentRegistry : public QObject
{
    Q_OBJECT
public:
    static DocumentRegistry& instance();

    // Oldest first.
    const QVector<KelxData*>& documents() const { return alive; }

    // Called by a document as it is made and as it goes.
    void add(KelxData* document);
    void remove(KelxData* document);

signals:
    void documentAdded(KelxData* document);

private:
    QVector<KelxData*> alive;
};

#endif
