#ifndef TEXTSEARCHABLECOMBOBOX_H
#define TEXTSEARCHABLECOMBOBOX_H

#include <QComboBox>
#include <QString>

// A combo box that finds, selects and removes entries by their exact text.
class TextSearchableComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TextSearchableComboBox(QWidget* parent = nullptr);

    // The first entry with exactly this text (case-sensitive), or -1.
    int indexOfText(const QString& text) const;
    // Removes the first entry with exactly this text, if any.
    void removeItem(const QString& text);
    void removeItem(int index) { QComboBox::removeItem(index); }
    // Makes the first entry with exactly this text current, if any; the
    // current index afterwards.
    int setCurrentText(const QString& text);
};

#endif
