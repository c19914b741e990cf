#include "app/aboutdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPalette>
#include <QVBoxLayout>

namespace {

const char* const STYLE = R"(QDialog {
    background: qlineargradient(spread:reflect, x1:1, y1:0, x2:1, y2:0.426,
        stop:0.164773 rgba(41, 88, 81, 255), stop:1 rgba(16, 203, 227, 255));
}
QLabel { color: rgb(115, 200, 195); }
QLabel:disabled { color: rgb(120, 120, 120); }
QPushButton {
    color: #b1b1b1;
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #565656, stop:0.1 #525252,
        stop:0.5 #4e4e4e, stop:0.9 #4a4a4a, stop:1 #464646);
    border-width: 1px; border-color: #1e1e1e; border-style: solid; border-radius: 6;
    padding: 3px; padding-left: 5px; padding-right: 5px; font-size: 12px;
}
QPushButton:pressed {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2d2d2d, stop:0.1 #2b2b2b,
        stop:0.5 #292929, stop:0.9 #282828, stop:1 #252525);
}
QPushButton:hover {
    border: 2px solid qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffa02f, stop:1 #f1972c);
}
)";

QLabel* textLabel(QWidget* parent, const char* name, const QString& text, int points, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(tr("About Kelvane"));
    setModal(true);
    resize(729, 424);
    setStyleSheet(QString::fromLatin1(STYLE));
    QLinearGradient gradient(1, 0, 1, 0.426);
    gradient.setSpread(QGradient::ReflectSpread);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.164773, QColor(41, 88, 81));
    gradient.setColorAt(1, QColor(16, 203, 227));
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            colours.setBrush(group, role, QBrush(gradient));
    }
    setPalette(colours);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    label_4 = new QLabel(this);
    label_4->setObjectName(QStringLiteral("label_4"));
    label_4->setPixmap(QPixmap(QStringLiteral(":/images/kelvane_logosFINALnormal.png")));
    label_4->setAlignment(Qt::AlignCenter);
    label = textLabel(this, "label", tr("release 10"), 12, true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label_2 = textLabel(this, "label_2", tr("Copyright \u00a9 The Kelvane developers. All rights reserved."), 10, false);
    label_3 = textLabel(this, "label_3",
                        tr("The program is provided AS IS with NO WARRANTY OF ANY KIND, INCLUDING THE WARRANTY OF "
                           "DESIGN, MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE."),
                        8, false);
    label_3->setWordWrap(true);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    for (QWidget* widget : {static_cast<QWidget*>(label_4), static_cast<QWidget*>(label),
                            static_cast<QWidget*>(label_2), static_cast<QWidget*>(label_3),
                            static_cast<QWidget*>(buttonBox)})
        layout->addWidget(widget);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
}
