/*
 * Hands the base view only the parent, with null for its other arguments.
 */
#include "app/resolvemissingimagestreeview.h"

ResolveMissingImagesTreeView::ResolveMissingImagesTreeView(QWidget* parent, KelxData*)
    : CharacterMapTreeView(parent, nullptr, nullptr)
{
}

ResolveMissingImagesTreeView::~ResolveMissingImagesTreeView() = default;
