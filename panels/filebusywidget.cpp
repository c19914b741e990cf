#include "panels/filebusywidget.h"

#include <QHBoxLayout>
#include <QLabel>

FileBusyWidget::FileBusyWidget(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FileBusyWidget"));
    resize(334, 86);
    setAutoFillBackground(false);
    setWindowTitle(QString());
    setStyleSheet(QStringLiteral("QDialog { border: 3px solid #808080; }\n"
                                 "QWidget { color: #c0c0c0; background-color: #505050; }"));
    auto* layout = new QHBoxLayout(this);
    auto* label = new QLabel(tr("loading file palette preview images...please wait..."), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
