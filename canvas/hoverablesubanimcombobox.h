#ifndef HOVERABLESUBANIMCOMBOBOX_H
#define HOVERABLESUBANIMCOMBOBOX_H

#include <QComboBox>

class SubEntityCanvasForm;

// The animation box of the sub-entity form: its list opens and closes as the
// pointer comes and goes, and closing shows the animation chosen so far.
class HoverableSubAnimComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit HoverableSubAnimComboBox(QWidget* parent);

    int indexOfString(const QString& text) const;
    void showPopup() override;
    void hidePopup() override;

    SubEntityCanvasForm* form;
    bool popupShown = false;

public slots:
    void on_hovered(const QString& itemString);
    void on_triggered(const QString& itemString);
};

#endif
