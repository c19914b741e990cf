#ifndef XMLCHILDREN_H
#define XMLCHILDREN_H

#include <QString>
#include <QStringRef>
#include <QXmlStreamReader>

#include "document/readcheckpoint.h"
#include "document/sharedfunctions.h"

// What a child reader made of the child start element it was handed.
enum class XmlChild {
    // Read it: the reader has moved on, normally past the child's end tag.
    // A reader moved only past the start tag has the rest of the child
    // walked as the parent's. A reader left on the child's start tag has the
    // child skipped, so a child reader that cannot read it never stalls the walk.
    Read,
    // Not read (the reader has not moved): skipped with all it holds.
    Skip,
    // Not read (the reader has not moved): stepped into, its children handed
    // on as if they were the parent's.
    Enter,
};

// Walks the children of the element named name whose start tag the reader
// has just passed. Each child start element goes to read(its name), a
// QStringRef valid until the reader moves. Stops past the element's end tag:
// the first end tag named name outside the children entered, or with an
// empty name the first end tag that closes none of them. Stops as well at
// the end of the input or at an error. Iterative, whatever the nesting.
template <typename Read>
void readChildElementsInside(QXmlStreamReader* reader, const QString& name, Read read)
{
    int entered = 0;
    while (!reader->atEnd()) {
        if (reader->isEndElement()) {
            if (entered > 0) {
                --entered;
            } else if (name.isEmpty() || reader->name() == name) {
                reader->readNext();
                return;
            }
            reader->readNext();
        } else if (!reader->isStartElement()) {
            reader->readNext();
        } else {
            // Between children a long read may hand the thread back, or stop.
            ReadCheckpoint::reached(reader);
            if (reader->atEnd())
                break;
            const qint64 offset = reader->characterOffset();
            switch (read(reader->name())) {
            case XmlChild::Read:
                if (!reader->atEnd() && reader->isStartElement() && reader->characterOffset() == offset)
                    skipUnknownElement(reader);
                break;
            case XmlChild::Skip:
                skipUnknownElement(reader);
                break;
            case XmlChild::Enter:
                ++entered;
                reader->readNext();
                break;
            }
        }
    }
}

// The same from the start tag the reader stands on. A reader already past
// it reads on to the first end tag that closes no child it entered.
template <typename Read>
void readChildElements(QXmlStreamReader* reader, Read read)
{
    if (!reader->isStartElement()) {
        readChildElementsInside(reader, QString(), read);
        return;
    }
    const QString name = reader->name().toString();
    reader->readNext();
    readChildElementsInside(reader, name, read);
}

#endif
