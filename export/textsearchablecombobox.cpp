/*
 * Removal and selection by text both look the entry up with indexOfText() and leave the box as it
 * was when that gives -1.
 */
#include "export/textsearchablecombobox.h"

TextSearchableComboBox::TextSearchableComboBox(QWidget* parent) : QComboBox(parent) {}

int TextSearchableComboBox::indexOfText(const QString& text) const
{
    for (int index = 0; index < count(); ++index) {
        if (itemText(index) == text)
            return index;
    }
    return -1;
}

void TextSearchableComboBox::removeItem(const QString& text)
{
    const int index = indexOfText(text);
    if (index >= 0)
        QComboBox::removeItem(index);
}

int TextSearchableComboBox::setCurrentText(const QString& text)
{
    const int index = indexOfText(text);
    if (index >= 0)
        setCurrentIndex(index);
    // Without a match, the earlier selection, or -1 if none.
    return currentIndex();
}
