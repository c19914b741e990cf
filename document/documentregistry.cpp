#include "document/documentregistry.h"

DocumentRegistry& DocumentRegistry::instance()
{
    // Never destroyed, so a document going during shutdown still finds it.
    static DocumentRegistry* const registry = new DocumentRegistry;
    return *registry;
}

void DocumentRegistry::add(KelxData* document)
{
    alive.append(document);
    emit documentAdded(document);
}

void DocumentRegistry::remove(KelxData* document)
{
    alive.removeOne(document);
}
