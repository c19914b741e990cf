#ifndef BAKEDIALOG_H
#define BAKEDIALOG_H

#include <QDialog>

class QDialogButtonBox;

// An empty dialog with OK and Cancel; nothing opens it.
class BakeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BakeDialog(QWidget* parent = nullptr);

    QDialogButtonBox* buttonBox;
};

#endif
