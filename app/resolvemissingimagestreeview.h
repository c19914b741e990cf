#ifndef RESOLVEMISSINGIMAGESTREEVIEW_H
#define RESOLVEMISSINGIMAGESTREEVIEW_H

#include "charmaps/ui/charactermaptreeview.h"

// The folders and files a project expects, for the missing-images dialog.
class ResolveMissingImagesTreeView : public CharacterMapTreeView
{
    Q_OBJECT
public:
    // The document is not used: the dialog fills the view.
    explicit ResolveMissingImagesTreeView(QWidget* parent = nullptr, KelxData* document = nullptr);
    ~ResolveMissingImagesTreeView() override;
};

#endif
