#include "mesh/ui/skindialog.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include "canvas/objectgraphicsproxy.h"
#include "mesh/ui/skinscene.h"
#include "mesh/ui/skintransformcontrols.h"
#include "mesh/ui/skinview.h"

namespace {

const char* const DarkStyle =
    "QWidget { color: #b1b1b1; background-color: #323232; }"
    "QToolTip { border: 1px solid black; background-color: #ffa02f; padding: 1px; border-radius: 3px; opacity: 100; }"
    "QWidget:item:hover { background-color: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #d59e5d, stop: 1 "
    "#b1834d); color: #ffffff; }"
    "QWidget:item:selected { background-color: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffa02f, stop: 1 "
    "#f1972c); color: #000000; }"
    "QToolBar::handle { image: url(:/images/toolbarHandle.png); }"
    "QScrollBar { background: #2a2a2a; }"
    "QGraphicsView { border: 1px solid #1e1e1e; }";

}

SkinDialog::SkinDialog(QWidget* parent, SkinTransformControls* owner) : QDialog(parent), controls(owner)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SkinDialog"));
    resize(256, 232);
    setStyleSheet(QString::fromLatin1(DarkStyle));
    setSizeGripEnabled(false);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(9);
    verticalLayout->setSizeConstraint(QLayout::SetNoConstraint);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    view = new SkinView(this);
    view->setObjectName(QStringLiteral("view"));
    verticalLayout->addWidget(view);
    setWindowTitle(QCoreApplication::translate("SkinDialog", "Dialog"));
}

SkinDialog::~SkinDialog() = default;

ObjectGraphicsProxy* SkinDialog::prox() const
{
    return controls ? controls->proxy : nullptr;
}

SkinScene* SkinDialog::scene() const
{
    return view ? view->scene() : nullptr;
}

void SkinDialog::refreshToControls()
{
    ObjectGraphicsProxy* item = prox();
    if (!item || !isVisible()) {
        hide();
        return;
    }
    view->setPixmap(item->pixmap());
}
