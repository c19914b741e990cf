#ifndef BATCHCONVERT_H
#define BATCHCONVERT_H

#include <QDialog>
#include <QPointer>

#include "document/batchconversion.h"
#include "document/batchconversionjob.h"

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

    // The running conversion, once the files are chosen; null before and after.
    BatchConversionJob* conversion() const { return job; }
    const BatchConversion::Outcome& lastOutcome() const { return outcome; }

public slots:
    void convert();
    void abort();

private:
    KelvaneWindow* mainWindow;
    QPointer<BatchConversionJob> job;
    BatchConversion::Outcome outcome;
};

#endif
