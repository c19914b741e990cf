#ifndef CHARMAPVIEW_H
#define CHARMAPVIEW_H

#include <QListView>

class CharacterMapDockWidget;

// One list of the character-map dock: tells the dock which map was pressed
// last and which list a drop lands in.
class CharMapView : public QListView
{
    Q_OBJECT
public:
    explicit CharMapView(QWidget* parent = nullptr);

    // The dock holding the view; null when the view is elsewhere.
    CharacterMapDockWidget* parentWidget() const;

public slots:
    void on_clicked(QModelIndex index);

protected:
    void dropEvent(QDropEvent* event) override;
};

#endif
