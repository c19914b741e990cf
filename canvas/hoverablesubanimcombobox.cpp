/*
 * Keeps a combo box in step with the form that holds it. Opening the list only raises popupShown;
 * closing it looks up the form's currentAnimationName among the entries and selects it before the
 * base class hides the list.
 */
#include "canvas/hoverablesubanimcombobox.h"

#include "canvas/subentitycanvasform.h"

// The form is null when the parent is of another class; hidePopup then leaves the selection alone.
HoverableSubAnimComboBox::HoverableSubAnimComboBox(QWidget* parent)
    : QComboBox(parent), form(qobject_cast<SubEntityCanvasForm*>(parent))
{
    connect(this, &QComboBox::textHighlighted, this, &HoverableSubAnimComboBox::on_hovered);
    connect(this, &QComboBox::textActivated, this,
            &HoverableSubAnimComboBox::on_triggered);
}

int HoverableSubAnimComboBox::indexOfString(const QString& text) const
{
    for (int i = 0; i < count(); ++i) {
        if (itemText(i) == text)
            return i;
    }
    return -1;
}

void HoverableSubAnimComboBox::showPopup()
{
    popupShown = true;
    QComboBox::showPopup();
}

void HoverableSubAnimComboBox::hidePopup()
{
    if (form) {
        const int index = indexOfString(form->currentAnimationName);
        // Index -1 would clear the selection, so an unknown name leaves it as it is.
        if (index >= 0)
            setCurrentIndex(index);
    }
    popupShown = false;
    QComboBox::hidePopup();
}

void HoverableSubAnimComboBox::on_hovered(const QString&) {}

void HoverableSubAnimComboBox::on_triggered(const QString&) {}
