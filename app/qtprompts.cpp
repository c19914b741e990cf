#include "app/qtprompts.h"

#include <QCheckBox>
#include <QMessageBox>

#include "app/kelvanewindow.h"
#include "model/kelvanesettings.h"

void QtPrompts::warning(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text);
    box.exec();
}

bool QtPrompts::missingImages(const QVector<QString>& fullPaths, bool showAgain)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Missing images"),
                    QObject::tr("Some images of this project could not be loaded. They are shown as placeholders "
                                "until the files are back in place."),
                    QMessageBox::Ok, KelvaneSettings::mainWindow);
    QStringList paths;
    for (const QString& path : fullPaths) {
        if (!paths.contains(path))
            paths.append(path);
    }
    box.setDetailedText(paths.join(QLatin1Char('\n')));
    QCheckBox* again = new QCheckBox(QObject::tr("Show this message when images are missing"), &box);
    again->setChecked(showAgain);
    box.setCheckBox(again);
    box.exec();
    return again->isChecked();
}
