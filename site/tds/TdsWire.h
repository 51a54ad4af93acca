#pragma once
// The values of the TDS protocol as they travel: little-endian integers (with the few
// big-endian fields the protocol has), UTF-16LE texts with a byte or a ushort count in
// front, and the single-byte texts of varchar values.

#include "data/QvErrors.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

// A message that breaks the protocol; the connection that sent it is closed.
class ETdsProtocolError : public EQvError {
public:
    using EQvError::EQvError;
};

class TTdsReader {
public:
    explicit TTdsReader(QByteArrayView data) : FData(data) {}

    quint8 Byte();
    // The next byte, left to be read.
    quint8 PeekByte() const;
    quint16 UShort() { return Little<quint16>(); }
    quint32 ULong() { return Little<quint32>(); }
    qint32 Long() { return static_cast<qint32>(ULong()); }
    quint64 ULongLong() { return Little<quint64>(); }
    QByteArray Bytes(qsizetype count);
    // count UTF-16 code units.
    QString Ucs2(qsizetype count);
    QString BVarChar() { return Ucs2(Byte()); }
    QString USVarChar() { return Ucs2(UShort()); }
    void Skip(qsizetype count) { Bytes(count); }

    qsizetype Position() const { return FPosition; }
    void Seek(qsizetype position);
    bool AtEnd() const { return FPosition >= FData.size(); }

private:
    void Need(qsizetype count) const;
    template <typename T>
    T Little() {
        Need(sizeof(T));
        const T value = qFromLittleEndian<T>(FData.data() + FPosition);
        FPosition += sizeof(T);
        return value;
    }

    QByteArrayView FData;
    qsizetype FPosition = 0;
};

class TTdsWriter {
public:
    void Byte(quint8 value) { FData.append(static_cast<char>(value)); }
    void UShort(quint16 value) { Append(value, false); }
    void UShortBigEndian(quint16 value) { Append(value, true); }
    void ULong(quint32 value) { Append(value, false); }
    void ULongBigEndian(quint32 value) { Append(value, true); }
    void Long(qint32 value) { ULong(static_cast<quint32>(value)); }
    void ULongLong(quint64 value) { Append(value, false); }
    void Bytes(QByteArrayView bytes) { FData.append(bytes); }
    void Ucs2(const QString& text);
    // Texts of up to 255 and up to 65535 code units; longer ones are cut.
    void BVarChar(const QString& text);
    void USVarChar(const QString& text);
    void BVarByte(QByteArrayView bytes);

    qsizetype Size() const { return FData.size(); }
    const QByteArray& Data() const { return FData; }
    QByteArray Take() { return std::exchange(FData, {}); }

private:
    template <typename T>
    void Append(T value, bool bigEndian) {
        char bytes[sizeof(T)];
        bigEndian ? qToBigEndian(value, bytes) : qToLittleEndian(value, bytes);
        FData.append(bytes, sizeof(T));
    }

    QByteArray FData;
};

// Text as SQL Server's default collation stores varchar values: code page 1252. A
// character the code page lacks becomes "?", as SQL Server converts it.
QByteArray ToCodePage1252(const QString& text);
QString FromCodePage1252(QByteArrayView bytes);
