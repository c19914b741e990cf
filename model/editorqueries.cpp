/*
 * Instantiates the installable template here once, matching the header's extern declaration.
 */
#include "model/editorqueries.h"

template class Installable<EditorQueries>;

EditorQueries::~EditorQueries() = default;
