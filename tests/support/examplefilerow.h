// A file of the example project as a row of the palette's file list.
#ifndef EXAMPLEFILEROW_H
#define EXAMPLEFILEROW_H

#include <QModelIndex>
#include <QString>
#include <QTest>

#include "panels/fileview.h"
#include "panels/palettedockwidget.h"
#include "support/editorstart.h"

// The row of one of the example's files in the palette's file list, once the list has
// read its folder, scrolled into view; invalid when the list never shows it.
inline QModelIndex exampleFileRow(const ExampleStart& start, const QString& relative)
{
    FileView* view = start.window->filePaletteWidget->fileview();
    const QString path = start.dir.filePath(relative);
    if (!QTest::qWaitFor([&]() { return view->model() && view->model()->index(path).isValid(); }, 10000))
        return QModelIndex();
    const QModelIndex row = view->model()->index(path);
    view->scrollTo(row);
    return row;
}

#endif
