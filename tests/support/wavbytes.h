// A plain WAV file in memory.
#ifndef WAVBYTES_H
#define WAVBYTES_H

#include <QByteArray>
#include <QtEndian>

#include <cstring>

// A plain 44-byte header claiming dataSize bytes of data, then the body.
inline QByteArray wavBytes(int channels, qint32 rate, int bits, quint32 dataSize, const QByteArray& body)
{
    uchar header[44] = {};
    memcpy(header, "RIFF", 4);
    // The RIFF size counts what follows its own 8 bytes: 36 more header bytes plus the data, so
    // dataSize 100 gives 136. dataSize is written as given, whatever body holds.
    qToLittleEndian<quint32>(36 + dataSize, header + 4);
    memcpy(header + 8, "WAVEfmt ", 8);
    qToLittleEndian<qint32>(16, header + 16);
    qToLittleEndian<qint16>(1, header + 20);
    qToLittleEndian<qint16>(qint16(channels), header + 22);
    qToLittleEndian<qint32>(rate, header + 24);
    // Bytes per second: 44100 Hz in stereo at 16 bits gives 176400, and the block size below gives
    // 4.
    qToLittleEndian<qint32>(rate * channels * bits / 8, header + 28);
    qToLittleEndian<qint16>(qint16(channels * bits / 8), header + 32);
    qToLittleEndian<qint16>(qint16(bits), header + 34);
    memcpy(header + 36, "data", 4);
    qToLittleEndian<quint32>(dataSize, header + 40);
    return QByteArray(reinterpret_cast<const char*>(header), sizeof(header)) + body;
}

#endif
