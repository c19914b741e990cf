#include "panels/fileandspritesheetwidget.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "panels/fileview.h"
#include "panels/spritesheetlistview.h"

namespace {

const char* const COMBO_STYLE = R"(QComboBox {
    border: 1px solid #1e1e1e; border-radius: 2px; padding: 1px 18px 1px 3px;
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #565656, stop:0.5 #4e4e4e, stop:1 #464646);
    color: #b1b1b1;
}
QComboBox:hover { border: 1px solid #d59e5d; }
QComboBox QAbstractItemView { border: 1px solid #1e1e1e; selection-background-color: #d59e5d; }
)";

}

FileAndSpriteSheetWidget::FileAndSpriteSheetWidget(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    fileView = new FileView(this);
    fileView->setObjectName(QStringLiteral("fileView"));
    fileView->setDragEnabled(true);
    fileView->setDragDropMode(QAbstractItemView::InternalMove);
    fileView->setDefaultDropAction(Qt::MoveAction);
    fileView->setAlternatingRowColors(true);
    fileView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileView->setSortingEnabled(true);
    fileView->header()->setSortIndicatorShown(true);
    spriteSheetView = new SpriteSheetListView(this);
    spriteSheetView->setObjectName(QStringLiteral("spriteSheetView"));
    spriteSheetView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    spriteSheetView->setAlternatingRowColors(true);
    spriteSheetView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    spriteSheetView->setSortingEnabled(true);
    spriteSheetView->header()->setSortIndicatorShown(true);
    layout->addWidget(fileView);
    layout->addWidget(spriteSheetView);

    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
            colours.setColor(group, role, QColor(0x40, 0x40, 0x40));
    }
    colours.setColor(QPalette::Active, QPalette::Highlight, QColor(128, 128, 128, 0));
    colours.setColor(QPalette::Inactive, QPalette::Highlight, QColor(128, 128, 128, 0));
    colours.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x33, 0x99, 0xff));
    setPalette(colours);
    setStyleSheet(QString::fromLatin1(COMBO_STYLE));

    spriteSheetView->hide();
    connect(fileView, &FileView::spriteSheetDoubleClicked, spriteSheetView, &SpriteSheetListView::setSpriteSheet);
    connect(fileView, &FileView::spriteSheetDoubleClicked, fileView, &QWidget::hide);
    connect(fileView, &FileView::spriteSheetDoubleClicked, spriteSheetView, &QWidget::show);
    connect(spriteSheetView, &SpriteSheetListView::backToParentDirectoryDoubleClicked, fileView, &QWidget::show);
    connect(spriteSheetView, &SpriteSheetListView::backToParentDirectoryDoubleClicked, spriteSheetView,
            &QWidget::hide);
    connect(fileView, &FileView::zoomChanged, spriteSheetView, &SpriteSheetListView::setZoomNoSignal);
    connect(spriteSheetView, &SpriteSheetListView::zoomChanged, fileView, &FileView::setZoomNoSignal);
    for (QWidget* view : {static_cast<QWidget*>(fileView), static_cast<QWidget*>(spriteSheetView)}) {
        view->setStyleSheet(styleSheet());
        view->setPalette(colours);
    }
}
