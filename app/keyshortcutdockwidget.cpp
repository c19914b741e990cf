#include "app/keyshortcutdockwidget.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

struct Row
{
    const char* control;
    const char* shortcut;
};

struct Section
{
    const char* title;
    QVector<Row> rows;
};

const QVector<Section>& sections()
{
    static const QVector<Section> table{
        {"Bones and Other Objects",
         {{"Create and Transform Object\n(Bone, Point, Collision Rectangle)\n", "Alt + Left Click and Drag"},
          {"Toggle Bone Children\n(While One Bone is Selected)", "Hold B and Left Click on Object(s)"},
          {"Toggle Bone Resize Controls", "Left Click an Already Selected Bone"},
          {"Select All Descendant Sprites and Bones", "Z"},
          {"Select All Anscestor Sprites and Bones", "Shift + Z"}}},
        {"Canvas (Zooming and Panning)",
         {{"Pan View", "Middle Click (or hold Space Bar + Left Click) and Drag the Canvas"},
          {"Recenter View", "F"},
          {"Zoom", "MouseWheel"},
          {"Fast Zoom", "Hold Ctrl + MouseWheel"},
          {"Zoom In", "Ctrl + SpaceBar"},
          {"Zoom Out", "Ctrl + Alt + SpaceBar"},
          {"Restore Zoom to 100%", "Ctrl + Alt + Shift + SpaceBar"}}},
        {"Edit",
         {{"Undo", "Ctrl + Z"},
          {"Redo", "Ctrl + Y"},
          {"Copy Selected Object(s) or Keyframe(s)", "Ctrl + C"},
          {"Copy Entire Frame (All Objects in Current Frame)", "Ctrl + Shift + C"},
          {"Paste Object(s) or Keyframe(s)", "Ctrl + V"},
          {"Paste Object(s) to All Keyframes", "Ctrl + Shift  + V"},
          {"Copy Selection and Paste to all Keyframes", "Ctrl + D"},
          {"Clone Selected Object(s)", "Hold Ctrl + Click and Drag to Move, Rotate, Resize or Apply IK"},
          {"Delete Selected Object(s) or Keyframe(s)", "Delete"},
          {"Delete Selected Object(s) From All Keyframes", "Shift + Delete"}}},
        {"File",
         {{"New Project", "Ctrl + N"},
          {"Open Project", "Ctrl + O"},
          {"Save Project", "Ctrl + S"},
          {"Save New Incremental Copy", "Ctrl + +"}}},
        {"Lock and Hide Objects",
         {{"Toggle Show Bones,Boxes,etc", "7"},
          {"Toggle Lock Bones,Boxes,etc", "8"},
          {"Toggle Show Sprites", "9"},
          {"Toggle Lock Sprites", "0"}}},
        {"Time and Playback",
         {{"Go to Previous Keyframe", "1"},
          {"Go to Next Keyframe", "2"},
          {"Rewind to Start", "3"},
          {"Play", "4"},
          {"Fast-Forward to End", "5"},
          {"Go to Previous Keyframe Containing Currently Selected Objects", "Shift + 1"},
          {"Go to Next Keyframe Containing Currently Selected Objects", "Shift + 2"},
          {"Go Back by Snapping Interval\n(or by one millisecond if snapping is off)", "Ctrl + 1"},
          {"Go Forward by Snapping Interval\n(or by one millisecond if snapping is off)", "Ctrl + 2"}}},
        {"Z-Order (While One Object Is Selected)",
         {{"Move Selected Sprite Up in Z-Order", "Ctrl + Up Arrow"},
          {"Move Selected Sprite Down in Z-Order", "Ctrl + Down Arrow"},
          {"Move Selected Sprite to Top", "Ctrl + Right Arrow"},
          {"Move Selected Sprite to Bottom", "Ctrl + Left Arrow"}}},
    };
    return table;
}

}

KeyShortcutDockWidget::KeyShortcutDockWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("KeyShortcutDockWidget"));
    resize(508, 820);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dockWidgetContents = new QWidget(this);
    dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
    verticalLayout = new QVBoxLayout(dockWidgetContents);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    treeWidget = new QTreeWidget(dockWidgetContents);
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    treeWidget->setStyleSheet(QString());
    treeWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeWidget->setDragEnabled(false);
    treeWidget->setProperty("showDropIndicator", false);
    treeWidget->setAlternatingRowColors(true);
    treeWidget->setSelectionMode(QAbstractItemView::NoSelection);
    treeWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeWidget->setUniformRowHeights(true);
    treeWidget->setAnimated(true);
    treeWidget->setWordWrap(true);
    treeWidget->header()->setDefaultSectionSize(300);
    treeWidget->setColumnCount(2);
    verticalLayout->addWidget(treeWidget);
    setWidget(dockWidgetContents);

    setWindowTitle(tr("Keyboard Shortcuts"));
    treeWidget->setHeaderLabels({tr("Control"), tr("Shortcut")});
    const bool sorting = treeWidget->isSortingEnabled();
    treeWidget->setSortingEnabled(false);
    for (const Section& section : sections()) {
        QTreeWidgetItem* top = new QTreeWidgetItem(treeWidget, QStringList{tr(section.title)});
        for (const Row& row : section.rows)
            new QTreeWidgetItem(top, QStringList{tr(row.control), tr(row.shortcut)});
    }
    QTreeWidgetItem* last = new QTreeWidgetItem(treeWidget, {tr("Toggle This Window"), tr("Shift + Escape")});
    QFont bold(QStringLiteral("MS Shell Dlg 2"), 8);
    bold.setWeight(75);
    last->setFont(0, bold);
    last->setFont(1, bold);
    treeWidget->setSortingEnabled(sorting);

    treeWidget->setColumnWidth(0, 300);
    treeWidget->model()->setData(treeWidget->model()->index(0, 0), QSize(300, 38), Qt::SizeHintRole);
}
