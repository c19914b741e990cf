/*
 * Instantiates the installable template here once, as the header's extern declaration requires.
 */
#include "model/editorfeedback.h"

template class Installable<EditorFeedback>;

EditorFeedback::~EditorFeedback() = default;
