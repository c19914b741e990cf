#ifndef CANCELLABLEBUFFER_H
#define CANCELLABLEBUFFER_H

#include <QBuffer>

#include <atomic>

// Bytes in memory handed to a decoder that cannot be stopped otherwise:
// once cancelled is set, every read fails, and the decoder ends at its next
// read as it would at a broken file.
class CancellableBuffer : public QBuffer
{
public:
    explicit CancellableBuffer(const std::atomic<bool>* cancelled = nullptr) : cancelled(cancelled) {}

protected:
    qint64 readData(char* data, qint64 length) override;

private:
    const std::atomic<bool>* cancelled;
};

#endif
