#ifndef CHARACTERMAPDOCKWIDGET_H
#define CHARACTERMAPDOCKWIDGET_H

#include <QDockWidget>

class KelxData;
class QPushButton;

// The dock of the current entity's character maps. Its lists are empty until
// they are built; the four map buttons exist for exclusive control.
class CharacterMapDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    CharacterMapDockWidget(KelxData* document, QWidget* parent = nullptr);

    QPushButton* newMapButton = nullptr;
    QPushButton* deleteMapButton = nullptr;
    QPushButton* mergeMapButton = nullptr;
    QPushButton* bakeMapButton = nullptr;

private:
    KelxData* kelx;
};

#endif
