#include "canvas/imagestripsourceform.h"

#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "canvas/hoverlabel.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/persistentimageselector.h"
#include "canvas/topz.h"

ImageStripSourceForm::ImageStripSourceForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageStripSourceForm"));
    setWindowTitle(tr("Form"));
    resize(260, 250);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    tableView = new PersistentImageSelector(this);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setFrameShape(QFrame::NoFrame);
    verticalLayout->addWidget(tableView);
    verticalLayout->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumSize(90, 0);
    frame->setAutoFillBackground(true);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    auto* verticalLayout_2 = new QVBoxLayout(frame);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->setSizeConstraint(QLayout::SetFixedSize);
    groupBox = new QGroupBox(tr("image source"), frame);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    groupBox->setMinimumSize(82, 0);
    auto* gridLayout = new QGridLayout(groupBox);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(2);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    gridLayout->setSizeConstraint(QLayout::SetFixedSize);
    folderLabel = new HoverLabel(groupBox);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    folderLabel->setText(tr("folder"));
    folderLabel->setAlignment(Qt::AlignCenter);
    line = new QFrame(groupBox);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    objectLabel = new HoverLabel(groupBox);
    objectLabel->setObjectName(QStringLiteral("objectLabel"));
    objectLabel->setText(tr("object"));
    objectLabel->setAlignment(Qt::AlignCenter);
    gridLayout->addWidget(folderLabel, 0, 0);
    gridLayout->addWidget(line, 0, 1);
    gridLayout->addWidget(objectLabel, 0, 2);
    verticalLayout_2->addWidget(groupBox);
    horizontalLayout->addWidget(frame);
    horizontalLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);
    QMetaObject::connectSlotsByName(this);
}

ImageStripSourceForm* ImageStripSourceForm::embed(KelvaneCanvasScene* scene)
{
    auto* form = new ImageStripSourceForm;
    QGraphicsProxyWidget* proxy = scene->addWidget(form);
    proxy->setZValue(TopZ);
    proxy->hide();
    form->selector = form->tableView;
    form->selector->sourceForm = form;
    form->selector->setup(scene, proxy, nullptr);
    return form;
}

void ImageStripSourceForm::refresh()
{
    QFont underlined = objectLabel->font();
    underlined.setUnderline(true);
    QFont plain = objectLabel->font();
    plain.setUnderline(false);
    const bool object = selector && selector->source == 1;
    objectLabel->setFont(object ? underlined : plain);
    folderLabel->setFont(object ? plain : underlined);
}

void ImageStripSourceForm::refresh(bool folderImagesAvailable, bool objectImagesAvailable)
{
    folderLabel->setEnabled(folderImagesAvailable);
    objectLabel->setEnabled(objectImagesAvailable);
    refresh();
}

void ImageStripSourceForm::on_folderLabel_hovered()
{
    if (!selector)
        return;
    selector->source = 0;
    refresh();
    selector->repopulate();
}

void ImageStripSourceForm::on_objectLabel_hovered()
{
    if (!selector)
        return;
    selector->source = 1;
    refresh();
    selector->repopulate();
}
