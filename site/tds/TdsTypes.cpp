#include "site/tds/TdsTypes.h"

#include "data/SqlDateTime.h"

#include <QDateTime>
#include <QtEndian>

#include <cmath>

namespace {

// The longest value of a type that is not (max): 8000 bytes.
constexpr quint32 LongestValue = 8000;
constexpr quint64 NullPlp = ~quint64(0);
constexpr quint32 NullLongLength = ~quint32(0);
constexpr quint16 NullUShortLength = 0xFFFF;
const QDate DateTimeBase(1900, 1, 1);
const QDate DateBase(1, 1, 1);
constexpr qint64 TicksPerDay = 24LL * 60 * 60 * 300;

template <typename T>
T Little(const QByteArray& bytes, qsizetype at = 0) {
    if (bytes.size() < at + qsizetype(sizeof(T)))
        throw ETdsProtocolError(QStringLiteral("A value is too short for its type."));
    return qFromLittleEndian<T>(bytes.constData() + at);
}

// An unsigned little-endian integer of 1 to 8 bytes.
quint64 LittleOfSize(const QByteArray& bytes, qsizetype at, int size) {
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes.at(at + i));
    return value;
}

QDateTime FromDateTime(qint32 days, quint32 ticks) {
    const qint64 ms = std::llround(ticks / 0.3);
    return WallClock(DateTimeBase.addDays(days), QTime(0, 0).addMSecs(static_cast<int>(ms)));
}

// Time of day in units of 10^-scale seconds, as the date and time types of SQL Server 2008 store it.
QTime FromScaledTime(quint64 units, quint8 scale) {
    const double seconds = static_cast<double>(units) / std::pow(10.0, scale);
    return QTime(0, 0).addMSecs(static_cast<int>(std::llround(seconds * 1000)));
}

int TimeBytes(quint8 scale) {
    return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

// The highest scale of time, datetime2 and datetimeoffset; of decimal and numeric, the highest precision.
constexpr quint8 LargestTimeScale = 7;
constexpr quint8 LargestPrecision = 38;

// Whether size bytes make a value of the type id (with scale): the value is read as that many
// bytes, so a shorter one would be read past its end.
bool IsValueSize(quint8 id, quint8 scale, qsizetype size) {
    switch (id) {
        case TdsType::IntN:
            return size == 1 || size == 2 || size == 4 || size == 8;
        case TdsType::BitN:
            return size == 1;
        case TdsType::FloatN:
        case TdsType::MoneyN:
        case TdsType::DateTimeN:
            return size == 4 || size == 8;
        case TdsType::Guid:
            return size == 16;
        case TdsType::DecimalN:
        case TdsType::NumericN:
            return size == 5 || size == 9 || size == 13 || size == 17;
        case TdsType::DateN:
            return size == 3;
        case TdsType::TimeN:
            return size == TimeBytes(scale);
        case TdsType::DateTime2N:
            return size == TimeBytes(scale) + 3;
        case TdsType::DateTimeOffsetN:
            return size == TimeBytes(scale) + 5;
        default:
            return true;
    }
}

}  // namespace

QByteArray DefaultCollation() {
    // LCID 0x0409 with ignore case, kana and width; sort order 52
    return QByteArray::fromHex("0904D00034");
}

TTdsType TTdsType::ForColumn(const TColumnInfo& column, const QVariant& sample) {
    const auto sized = [&column](quint8 id, int unit) {
        const quint32 bytes = static_cast<quint32>(column.Size) * unit;
        return TTdsType(id, column.Size > 0 && bytes <= LongestValue ? bytes : MaxLength);
    };
    switch (column.DataType) {
        case TFieldType::String:
            return sized(TdsType::BigVarChar, 1);
        case TFieldType::WideString:
            return sized(TdsType::NVarChar, 2);
        case TFieldType::Integer:
            return TTdsType(TdsType::IntN, 4);
        case TFieldType::LargeInt:
            return TTdsType(TdsType::IntN, 8);
        case TFieldType::Float:
            return TTdsType(TdsType::FloatN, 8);
        case TFieldType::Boolean:
            return TTdsType(TdsType::BitN, 1);
        case TFieldType::DateTime:
            return TTdsType(TdsType::DateTimeN, 8);
        case TFieldType::Blob:
            return sized(TdsType::BigVarBinary, 1);
        case TFieldType::Unknown:
            break;
    }
    switch (sample.typeId()) {
        case QMetaType::Bool:
            return TTdsType(TdsType::BitN, 1);
        case QMetaType::Int:
        case QMetaType::LongLong:
            return TTdsType(TdsType::IntN, 8);
        case QMetaType::Double:
            return TTdsType(TdsType::FloatN, 8);
        case QMetaType::QDateTime:
            return TTdsType(TdsType::DateTimeN, 8);
        case QMetaType::QByteArray:
            return TTdsType(TdsType::BigVarBinary, MaxLength);
        default:
            return TTdsType(TdsType::NVarChar, MaxLength);
    }
}

TTdsType TTdsType::Read(TTdsReader& reader) {
    TTdsType type(reader.Byte(), 0);
    switch (type.FId) {
        case TdsType::Null:
            break;
        case TdsType::Int1:
        case TdsType::Bit:
            type.FLength = 1;
            break;
        case TdsType::Int2:
            type.FLength = 2;
            break;
        case TdsType::Int4:
        case TdsType::DateTime4:
        case TdsType::Float4:
        case TdsType::Money4:
            type.FLength = 4;
            break;
        case TdsType::Int8:
        case TdsType::Money:
        case TdsType::DateTime:
        case TdsType::Float8:
            type.FLength = 8;
            break;
        case TdsType::Guid:
        case TdsType::IntN:
        case TdsType::BitN:
        case TdsType::FloatN:
        case TdsType::MoneyN:
        case TdsType::DateTimeN:
            type.FLength = reader.Byte();
            break;
        case TdsType::DecimalN:
        case TdsType::NumericN:
            type.FLength = reader.Byte();
            type.FPrecision = reader.Byte();
            type.FScale = reader.Byte();
            if (type.FPrecision == 0 || type.FPrecision > LargestPrecision || type.FScale > type.FPrecision)
                throw ETdsProtocolError(QStringLiteral("A parameter's precision or scale is out of range."));
            break;
        case TdsType::DateN:
            break;
        case TdsType::TimeN:
        case TdsType::DateTime2N:
        case TdsType::DateTimeOffsetN:
            type.FScale = reader.Byte();
            if (type.FScale > LargestTimeScale)
                throw ETdsProtocolError(QStringLiteral("A parameter's scale is out of range."));
            break;
        case TdsType::BigVarBinary:
        case TdsType::BigBinary:
            type.FLength = reader.UShort();
            break;
        case TdsType::BigVarChar:
        case TdsType::BigChar:
        case TdsType::NVarChar:
        case TdsType::NChar:
            type.FLength = reader.UShort();
            reader.Skip(5);  // the collation; the endpoint has one, code page 1252
            break;
        case TdsType::Text:
        case TdsType::NText:
            type.FLength = reader.ULong();
            reader.Skip(5);
            break;
        case TdsType::Image:
            type.FLength = reader.ULong();
            break;
        default:
            throw EDatabaseError(QStringLiteral("The data type 0x%1 of a parameter is not supported.")
                                     .arg(type.FId, 2, 16, QLatin1Char('0')),
                                 8009);
    }
    return type;
}

bool TTdsType::IsCharacter() const {
    return FId == TdsType::BigVarChar || FId == TdsType::BigChar || FId == TdsType::NVarChar ||
           FId == TdsType::NChar || FId == TdsType::Text || FId == TdsType::NText;
}

bool TTdsType::IsLongLength() const {
    return FId == TdsType::Text || FId == TdsType::NText || FId == TdsType::Image;
}

bool TTdsType::IsPartiallyLengthPrefixed() const {
    return FLength == MaxLength &&
           (FId == TdsType::BigVarChar || FId == TdsType::BigVarBinary || FId == TdsType::NVarChar ||
            FId == TdsType::BigChar || FId == TdsType::BigBinary || FId == TdsType::NChar);
}

TFieldType TTdsType::FieldType() const {
    switch (FId) {
        case TdsType::Int1:
        case TdsType::Int2:
        case TdsType::Int4:
            return TFieldType::Integer;
        case TdsType::Int8:
            return TFieldType::LargeInt;
        case TdsType::IntN:
            return FLength == 8 ? TFieldType::LargeInt : TFieldType::Integer;
        case TdsType::Bit:
        case TdsType::BitN:
            return TFieldType::Boolean;
        case TdsType::Float4:
        case TdsType::Float8:
        case TdsType::FloatN:
        case TdsType::Money:
        case TdsType::Money4:
        case TdsType::MoneyN:
        case TdsType::DecimalN:
        case TdsType::NumericN:
            return TFieldType::Float;
        case TdsType::DateTime:
        case TdsType::DateTime4:
        case TdsType::DateTimeN:
        case TdsType::DateN:
        case TdsType::TimeN:
        case TdsType::DateTime2N:
        case TdsType::DateTimeOffsetN:
            return TFieldType::DateTime;
        case TdsType::BigVarChar:
        case TdsType::BigChar:
        case TdsType::Text:
        case TdsType::Guid:
            return TFieldType::String;
        case TdsType::NVarChar:
        case TdsType::NChar:
        case TdsType::NText:
            return TFieldType::WideString;
        case TdsType::BigVarBinary:
        case TdsType::BigBinary:
        case TdsType::Image:
            return TFieldType::Blob;
        default:
            return TFieldType::Unknown;
    }
}

TTdsType TTdsType::Widened(qsizetype characters) const {
    // Outputs go back in the nullable, variable-length form of the type the client declared.
    TTdsType type = *this;
    switch (FieldType()) {
        case TFieldType::Integer:
        case TFieldType::LargeInt:
            return TTdsType(TdsType::IntN, FLength == 0 ? 4 : FLength);
        case TFieldType::Boolean:
            return TTdsType(TdsType::BitN, 1);
        case TFieldType::Float:
            return TTdsType(TdsType::FloatN, 8);
        case TFieldType::DateTime:
            return TTdsType(TdsType::DateTimeN, 8);
        case TFieldType::String:
            type.FId = TdsType::BigVarChar;
            break;
        case TFieldType::WideString:
            type.FId = TdsType::NVarChar;
            break;
        case TFieldType::Blob:
            type.FId = TdsType::BigVarBinary;
            break;
        case TFieldType::Unknown:
            return TTdsType(TdsType::NVarChar, MaxLength);
    }
    const quint32 needed = static_cast<quint32>(characters) * (type.FId == TdsType::NVarChar ? 2 : 1);
    if (IsLongLength() || needed > LongestValue)
        type.FLength = MaxLength;
    else if (type.FLength != MaxLength)
        type.FLength = std::clamp(type.FLength, needed, LongestValue);
    return type;
}

void TTdsType::Write(TTdsWriter& writer) const {
    writer.Byte(FId);
    switch (FId) {
        case TdsType::IntN:
        case TdsType::BitN:
        case TdsType::FloatN:
        case TdsType::DateTimeN:
            writer.Byte(static_cast<quint8>(FLength));
            break;
        case TdsType::BigVarBinary:
            writer.UShort(static_cast<quint16>(FLength));
            break;
        case TdsType::BigVarChar:
        case TdsType::NVarChar:
            writer.UShort(static_cast<quint16>(FLength));
            writer.Bytes(DefaultCollation());
            break;
        default:
            throw EQvError(
                QStringLiteral("The endpoint cannot send values of the data type 0x%1.").arg(FId, 2, 16));
    }
}

QVariant TTdsType::ReadValue(TTdsReader& reader) const {
    if (FId == TdsType::Null)
        return {};
    if (IsPartiallyLengthPrefixed()) {
        const quint64 total = reader.ULongLong();
        if (total == NullPlp)
            return {};
        QByteArray bytes;
        for (quint32 chunk = reader.ULong(); chunk != 0; chunk = reader.ULong())
            bytes.append(reader.Bytes(chunk));
        return Decoded(bytes);
    }
    if (IsLongLength()) {
        const quint32 length = reader.ULong();
        return length == NullLongLength ? QVariant() : Decoded(reader.Bytes(length));
    }
    switch (FId) {
        case TdsType::BigVarBinary:
        case TdsType::BigBinary:
        case TdsType::BigVarChar:
        case TdsType::BigChar:
        case TdsType::NVarChar:
        case TdsType::NChar: {
            const quint16 length = reader.UShort();
            return length == NullUShortLength ? QVariant() : Decoded(reader.Bytes(length));
        }
        case TdsType::Int1:
        case TdsType::Bit:
        case TdsType::Int2:
        case TdsType::Int4:
        case TdsType::DateTime4:
        case TdsType::Float4:
        case TdsType::Money4:
        case TdsType::Int8:
        case TdsType::Money:
        case TdsType::DateTime:
        case TdsType::Float8:
            return Decoded(reader.Bytes(FLength));
        default: {
            const quint8 length = reader.Byte();
            if (length == 0)
                return {};
            if (!IsValueSize(FId, FScale, length))
                throw ETdsProtocolError(
                    QStringLiteral("A parameter's value of %1 bytes does not fit its type 0x%2.")
                        .arg(length)
                        .arg(FId, 2, 16, QLatin1Char('0')));
            return Decoded(reader.Bytes(length));
        }
    }
}

QVariant TTdsType::Decoded(const QByteArray& bytes) const {
    const int size = static_cast<int>(bytes.size());
    switch (FId) {
        case TdsType::Int1:
            return static_cast<int>(static_cast<quint8>(bytes.at(0)));
        case TdsType::Int2:
            return static_cast<int>(Little<qint16>(bytes));
        case TdsType::Int4:
            return Little<qint32>(bytes);
        case TdsType::Int8:
            return static_cast<qlonglong>(Little<qint64>(bytes));
        case TdsType::IntN:
            switch (size) {
                case 1:
                    return static_cast<int>(static_cast<quint8>(bytes.at(0)));
                case 2:
                    return static_cast<int>(Little<qint16>(bytes));
                case 4:
                    return Little<qint32>(bytes);
                default:
                    return static_cast<qlonglong>(Little<qint64>(bytes));
            }
        case TdsType::Bit:
        case TdsType::BitN:
            return bytes.at(0) != 0;
        case TdsType::Float4:
            return static_cast<double>(qFromLittleEndian<float>(bytes.constData()));
        case TdsType::Float8:
            return qFromLittleEndian<double>(bytes.constData());
        case TdsType::FloatN:
            return size == 4 ? static_cast<double>(qFromLittleEndian<float>(bytes.constData()))
                             : qFromLittleEndian<double>(bytes.constData());
        case TdsType::Money4:
            return Little<qint32>(bytes) / 10000.0;
        case TdsType::Money:
        case TdsType::MoneyN:
            if (size == 4)
                return Little<qint32>(bytes) / 10000.0;
            return static_cast<double>((static_cast<qint64>(Little<qint32>(bytes)) << 32) |
                                       Little<quint32>(bytes, 4)) /
                   10000.0;
        case TdsType::DecimalN:
        case TdsType::NumericN: {
            const double magnitude = static_cast<double>(LittleOfSize(bytes, 1, std::min(size - 1, 8)));
            return (bytes.at(0) == 0 ? -magnitude : magnitude) / std::pow(10.0, FScale);
        }
        case TdsType::DateTime4:
            return FromDateTime(Little<quint16>(bytes),
                                static_cast<quint32>(Little<quint16>(bytes, 2)) * 60 * 300);
        case TdsType::DateTime:
        case TdsType::DateTimeN:
            if (size == 4)
                return FromDateTime(Little<quint16>(bytes),
                                    static_cast<quint32>(Little<quint16>(bytes, 2)) * 60 * 300);
            return FromDateTime(Little<qint32>(bytes), Little<quint32>(bytes, 4));
        case TdsType::DateN:
            return WallClock(DateBase.addDays(static_cast<qint64>(LittleOfSize(bytes, 0, 3))), QTime(0, 0));
        case TdsType::TimeN:
            return WallClock(DateTimeBase, FromScaledTime(LittleOfSize(bytes, 0, size), FScale));
        case TdsType::DateTime2N:
        case TdsType::DateTimeOffsetN: {
            const int timeBytes = TimeBytes(FScale);
            const QDate date = DateBase.addDays(static_cast<qint64>(LittleOfSize(bytes, timeBytes, 3)));
            QDateTime value = WallClock(date, FromScaledTime(LittleOfSize(bytes, 0, timeBytes), FScale));
            // An offset value is stored in UTC; its wall clock is UTC moved by the offset.
            if (FId == TdsType::DateTimeOffsetN)
                value = value.addSecs(Little<qint16>(bytes, timeBytes + 3) * 60LL);
            return value;
        }
        case TdsType::Guid: {
            const QByteArray hex = bytes.toHex().toUpper();
            const auto swapped = [&hex](int at, int count) {
                QByteArray part;
                for (int i = count - 1; i >= 0; --i)
                    part += hex.mid(2 * (at + i), 2);
                return part;
            };
            return QString::fromLatin1(swapped(0, 4) + '-' + swapped(4, 2) + '-' + swapped(6, 2) + '-' +
                                       hex.mid(16, 4) + '-' + hex.mid(20));
        }
        case TdsType::BigVarChar:
        case TdsType::BigChar:
        case TdsType::Text:
            return FromCodePage1252(bytes);
        case TdsType::NVarChar:
        case TdsType::NChar:
        case TdsType::NText: {
            TTdsReader text(bytes);
            return text.Ucs2(bytes.size() / 2);
        }
        default:
            return bytes;
    }
}

QByteArray TTdsType::Encoded(const QVariant& value) const {
    TTdsWriter writer;
    switch (FId) {
        case TdsType::IntN: {
            bool ok = false;
            qint64 number = value.toLongLong(&ok);
            if (!ok)
                number = std::llround(value.toDouble());
            if (FLength == 1)
                writer.Byte(static_cast<quint8>(number));
            else if (FLength == 2)
                writer.UShort(static_cast<quint16>(number));
            else if (FLength == 4)
                writer.Long(static_cast<qint32>(number));
            else
                writer.ULongLong(static_cast<quint64>(number));
            break;
        }
        case TdsType::BitN:
            writer.Byte(value.toBool() ? 1 : 0);
            break;
        case TdsType::FloatN: {
            char bytes[8];
            qToLittleEndian(value.toDouble(), bytes);
            writer.Bytes(QByteArrayView(bytes, 8));
            break;
        }
        case TdsType::DateTimeN: {
            const QDateTime moment = value.toDateTime();
            qint64 days = DateTimeBase.daysTo(moment.date());
            qint64 ticks = std::llround(moment.time().msecsSinceStartOfDay() * 0.3);
            if (ticks >= TicksPerDay) {
                ++days;
                ticks -= TicksPerDay;
            }
            writer.Long(static_cast<qint32>(days));
            writer.ULong(static_cast<quint32>(ticks));
            break;
        }
        case TdsType::BigVarChar:
            writer.Bytes(ToCodePage1252(value.toString()));
            break;
        case TdsType::NVarChar:
            writer.Ucs2(value.toString());
            break;
        default:
            writer.Bytes(value.toByteArray());
            break;
    }
    return writer.Take();
}

void TTdsType::WriteValue(TTdsWriter& writer, const QVariant& value) const {
    const bool null = value.isNull() || (FId == TdsType::DateTimeN && !value.toDateTime().isValid());
    if (IsPartiallyLengthPrefixed()) {
        if (null)
            return writer.ULongLong(NullPlp);
        const QByteArray bytes = Encoded(value);
        writer.ULongLong(static_cast<quint64>(bytes.size()));
        if (!bytes.isEmpty()) {
            writer.ULong(static_cast<quint32>(bytes.size()));
            writer.Bytes(bytes);
        }
        return writer.ULong(0);
    }
    if (FId == TdsType::BigVarChar || FId == TdsType::NVarChar || FId == TdsType::BigVarBinary) {
        if (null)
            return writer.UShort(NullUShortLength);
        // A value longer than its column's declared size cannot exist on SQL Server.
        QByteArray bytes = Encoded(value).left(FLength);
        if (FId == TdsType::NVarChar)
            bytes.truncate(bytes.size() & ~qsizetype(1));
        writer.UShort(static_cast<quint16>(bytes.size()));
        return writer.Bytes(bytes);
    }
    if (null)
        return writer.Byte(0);
    const QByteArray bytes = Encoded(value);
    writer.Byte(static_cast<quint8>(bytes.size()));
    writer.Bytes(bytes);
}
