#ifndef PALETTEDIALOG_H
#define PALETTEDIALOG_H

#include <QDialog>
#include <QStringList>

class PaletteView;
class QDialogButtonBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// Chooses the palettes of the entity that was current when it opened: each
// selection change applies at once to the canvas, OK to every image, Cancel
// puts the opening list back. Modeless; deletes itself when closed.
class PaletteDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PaletteDialog(QWidget* parent = nullptr);
    ~PaletteDialog() override;

    QVBoxLayout* verticalLayout;
    PaletteView* treeView;
    QHBoxLayout* horizontalLayout;
    QPushButton* removeAllButton;
    QDialogButtonBox* buttonBox;

    QStringList savedPaletteSwaps;

public slots:
    void on_accepted();
    void on_rejected();
    void on_removeAllButton_pressed();
};

#endif
