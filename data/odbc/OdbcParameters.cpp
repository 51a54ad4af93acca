#include "data/odbc/OdbcParameters.h"

#include "data/QvErrors.h"
#include "data/SqlDateTime.h"

#include <QDateTime>

#include <bit>
#include <cstring>

namespace {

// The longest varchar and nvarchar that are not (max).
constexpr SQLULEN LongestVarChar = 8000;
constexpr SQLULEN LongestNVarChar = 4000;
// Room for a text output whose size nobody gave.
constexpr int DefaultOutputLength = 4000;
// The smallest buffer for text or bytes, so that most values of a marker fit the first one.
constexpr qsizetype SmallestBuffer = 512;

TFieldType KindOf(const TParam& param) {
    // A procedure's return status is an integer, whatever the caller makes of it.
    if (param.Direction == TParamDirection::Result)
        return TFieldType::Integer;
    if (param.DataType != TFieldType::Unknown)
        return param.DataType;
    switch (param.Value.typeId()) {
        case QMetaType::Bool:
            return TFieldType::Boolean;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
            return TFieldType::Integer;
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return TFieldType::LargeInt;
        case QMetaType::Double:
        case QMetaType::Float:
            return TFieldType::Float;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            return TFieldType::DateTime;
        case QMetaType::QByteArray:
            return TFieldType::Blob;
        default:
            return TFieldType::String;
    }
}

bool SendsValue(const TParam& param) {
    return param.Direction == TParamDirection::Input || param.Direction == TParamDirection::InputOutput;
}

bool IsAscii(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

template <typename T>
void Store(std::vector<char>& data, const T& value) {
    std::memcpy(data.data(), &value, sizeof(T));
}

template <typename T>
T Load(const std::vector<char>& data) {
    T value;
    std::memcpy(&value, data.data(), sizeof(T));
    return value;
}

SQL_TIMESTAMP_STRUCT Timestamp(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    return {static_cast<SQLSMALLINT>(date.year()),          static_cast<SQLUSMALLINT>(date.month()),
            static_cast<SQLUSMALLINT>(date.day()),          static_cast<SQLUSMALLINT>(time.hour()),
            static_cast<SQLUSMALLINT>(time.minute()),       static_cast<SQLUSMALLINT>(time.second()),
            static_cast<SQLUINTEGER>(time.msec()) * 1000000};
}

}  // namespace

TOdbcParameters::TBinding TOdbcParameters::BindingFor(const TParam& param) {
    TBinding binding;
    if (param.Direction == TParamDirection::InputOutput)
        binding.Direction = SQL_PARAM_INPUT_OUTPUT;
    if (!SendsValue(param))
        binding.Direction = SQL_PARAM_OUTPUT;
    const bool output = param.IsOutput();
    const bool hasValue = SendsValue(param) && !param.IsNull();
    const auto fixed = [&binding](SQLSMALLINT cType, SQLSMALLINT sqlType, qsizetype bytes) {
        binding.CType = cType;
        binding.SqlType = sqlType;
        binding.Bytes = bytes;
    };
    switch (const TFieldType kind = KindOf(param)) {
        case TFieldType::Integer:
            fixed(SQL_C_SLONG, SQL_INTEGER, sizeof(SQLINTEGER));
            break;
        case TFieldType::LargeInt:
            fixed(SQL_C_SBIGINT, SQL_BIGINT, sizeof(SQLBIGINT));
            break;
        case TFieldType::Float:
            fixed(SQL_C_DOUBLE, SQL_DOUBLE, sizeof(SQLDOUBLE));
            binding.ColumnSize = 15;
            break;
        case TFieldType::Boolean:
            fixed(SQL_C_BIT, SQL_BIT, sizeof(SQLCHAR));
            break;
        case TFieldType::DateTime:
            fixed(SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT));
            binding.ColumnSize = 23;
            binding.Digits = 3;
            break;
        case TFieldType::Blob: {
            const qsizetype length = hasValue ? param.Value.toByteArray().size() : 0;
            const qsizetype room =
                std::max<qsizetype>(length, output ? std::max(param.Size, DefaultOutputLength) : 0);
            const bool isLong = static_cast<SQLULEN>(room) > LongestVarChar;
            fixed(SQL_C_BINARY, isLong ? SQL_LONGVARBINARY : SQL_VARBINARY, std::max<qsizetype>(room, 1));
            binding.ColumnSize = isLong ? static_cast<SQLULEN>(room) : LongestVarChar;
            break;
        }
        default: {
            const QString text = hasValue ? param.Value.toString() : QString();
            // An output's size is what the statement declares, so that the whole value fits.
            const qsizetype declared = output ? (param.Size > 0 ? param.Size : DefaultOutputLength) : 0;
            const auto room = static_cast<SQLULEN>(std::max<qsizetype>(text.size(), declared));
            const bool wide = kind == TFieldType::WideString || !IsAscii(text);
            const SQLULEN longest = wide ? LongestNVarChar : LongestVarChar;
            const bool isLong = room > longest;
            binding.CType = SQL_C_WCHAR;
            binding.SqlType =
                isLong ? (wide ? SQL_WLONGVARCHAR : SQL_LONGVARCHAR) : (wide ? SQL_WVARCHAR : SQL_VARCHAR);
            // Inputs declare the longest size that is not (max), the same at every execution;
            // outputs their own size.
            binding.ColumnSize = isLong || output ? std::max<SQLULEN>(room, 1) : longest;
            binding.Bytes = static_cast<qsizetype>(room + 1) * qsizetype(sizeof(SQLWCHAR));
            break;
        }
    }
    return binding;
}

void TOdbcParameters::Fill(TBuffer& buffer, const TParam& param) {
    buffer.Indicator = 0;
    if (!SendsValue(param))
        return;
    if (param.IsNull()) {
        buffer.Indicator = SQL_NULL_DATA;
        return;
    }
    const QVariant& value = param.Value;
    switch (buffer.Binding.CType) {
        case SQL_C_SLONG:
            return Store<SQLINTEGER>(buffer.Data, value.toInt());
        case SQL_C_SBIGINT:
            return Store<SQLBIGINT>(buffer.Data, value.toLongLong());
        case SQL_C_DOUBLE:
            return Store<SQLDOUBLE>(buffer.Data, value.toDouble());
        case SQL_C_BIT:
            return Store<SQLCHAR>(buffer.Data, value.toBool() ? 1 : 0);
        case SQL_C_TYPE_TIMESTAMP:
            return Store(buffer.Data, Timestamp(value.toDateTime()));
        case SQL_C_BINARY: {
            const QByteArray bytes = value.toByteArray();
            std::memcpy(buffer.Data.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
            buffer.Indicator = bytes.size();
            return;
        }
        default: {
            const QString text = value.toString();
            const qsizetype bytes = text.size() * qsizetype(sizeof(SQLWCHAR));
            std::memcpy(buffer.Data.data(), text.utf16(), static_cast<size_t>(bytes));
            buffer.Indicator = bytes;
        }
    }
}

void TOdbcParameters::Bind(SQLHSTMT statement, const std::vector<TParam*>& params) {
    FBuffers.resize(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const TBinding wanted = BindingFor(*params[i]);
        std::unique_ptr<TBuffer>& buffer = FBuffers[i];
        TBinding fits = wanted;
        if (buffer)
            fits.Bytes = std::max(wanted.Bytes, buffer->Binding.Bytes);
        if (!buffer || !(buffer->Binding == fits)) {
            buffer = std::make_unique<TBuffer>();
            buffer->Binding = wanted;
            buffer->Binding.Bytes = static_cast<qsizetype>(
                std::bit_ceil(static_cast<size_t>(std::max(wanted.Bytes, SmallestBuffer))));
            if (wanted.CType != SQL_C_WCHAR && wanted.CType != SQL_C_BINARY)
                buffer->Binding.Bytes = wanted.Bytes;
            buffer->Data.resize(static_cast<size_t>(buffer->Binding.Bytes));
            const TBinding& binding = buffer->Binding;
            const SQLRETURN result = SQLBindParameter(
                statement, static_cast<SQLUSMALLINT>(i + 1), binding.Direction, binding.CType,
                binding.SqlType, binding.ColumnSize, binding.Digits, buffer->Data.data(),
                static_cast<SQLLEN>(buffer->Data.size()), &buffer->Indicator);
            if (!SQL_SUCCEEDED(result))
                throw EDatabaseError(QStringLiteral("Cannot bind the parameter '%1'.").arg(params[i]->Name));
        }
        Fill(*buffer, *params[i]);
    }
}

void TOdbcParameters::ReadOutputs(const std::vector<TParam*>& params) const {
    for (size_t i = 0; i < params.size() && i < FBuffers.size(); ++i) {
        if (params[i]->IsOutput())
            params[i]->Value = OutputValue(*FBuffers[i], *params[i]);
    }
}

QVariant TOdbcParameters::OutputValue(const TBuffer& buffer, const TParam& param) {
    const TFieldType kind = param.DataType != TFieldType::Unknown ? param.DataType : KindOf(param);
    if (buffer.Indicator == SQL_NULL_DATA)
        return NullOf(kind);
    switch (buffer.Binding.CType) {
        case SQL_C_SLONG: {
            const int value = Load<SQLINTEGER>(buffer.Data);
            return kind == TFieldType::Boolean ? QVariant(value != 0) : QVariant(value);
        }
        case SQL_C_SBIGINT:
            return static_cast<qlonglong>(Load<SQLBIGINT>(buffer.Data));
        case SQL_C_DOUBLE:
            return Load<SQLDOUBLE>(buffer.Data);
        case SQL_C_BIT:
            return Load<SQLCHAR>(buffer.Data) != 0;
        case SQL_C_TYPE_TIMESTAMP: {
            const auto stamp = Load<SQL_TIMESTAMP_STRUCT>(buffer.Data);
            return WallClock(
                QDate(stamp.year, stamp.month, stamp.day),
                QTime(stamp.hour, stamp.minute, stamp.second, static_cast<int>(stamp.fraction / 1000000)));
        }
        case SQL_C_BINARY:
            return QByteArray(buffer.Data.data(),
                              std::min<qsizetype>(buffer.Indicator, qsizetype(buffer.Data.size())));
        default: {
            // A value longer than the buffer comes back cut to it, as the declared size says.
            const qsizetype bytes = std::min<qsizetype>(
                buffer.Indicator, qsizetype(buffer.Data.size()) - qsizetype(sizeof(SQLWCHAR)));
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.Data.data()), bytes / 2);
        }
    }
}
