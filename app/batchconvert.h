#ifndef BATCHCONVERT_H
#define BATCHCONVERT_H

#include <QDialog>
#include <QPointer>
#include <QProgressDialog>

#include "document/batchconversion.h"

#include "ui_batchconvert.h"

class KelvaneWindow;

// Asks for a direction and the files to convert, then converts them beside
// themselves. The open project is not touched.
class BatchConvert : public QDialog, public Ui::BatchConvert
{
    Q_OBJECT
public:
    explicit BatchConvert(KelvaneWindow* window);
    ~BatchConvert() override;

    // Creates the dialog and shows it modally; it deletes itself.
    static void showModal(KelvaneWindow* window);

    QProgressDialog* progressDialog() const { return progress; }
    const BatchConversion::Outcome& lastOutcome() const { return outcome; }

public slots:
    void convert();
    void abort();

private:
    KelvaneWindow* mainWindow;
    QPointer<QProgressDialog> progress;
    BatchConversion::Outcome outcome;
};

#endif
