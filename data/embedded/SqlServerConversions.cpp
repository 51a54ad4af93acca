#include "data/embedded/SqlServerConversions.h"

#include "data/QvErrors.h"
#include "data/SqlDateTime.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

// The kinds of SQL Server types that convert differently.
enum class TTypeKind { Unknown, Text, DateTime, SmallDateTime, Date, Integer, Bit, Decimal, Money, Float };

struct TType {
    TTypeKind Kind = TTypeKind::Unknown;
    QString Name;                     // lower-case, as SQL Server names the type in its messages
    int Length = -1;                  // of a text type; -1 for MAX or none given
    int Scale = 0;                    // of a decimal type
    qint64 Minimum = 0, Maximum = 0;  // of an integer type
};

TType ParseType(const QString& declared) {
    TType type;
    const qsizetype open = declared.indexOf(u'(');
    type.Name = declared.left(open).trimmed().toLower();
    const QStringList arguments =
        open < 0 ? QStringList() : declared.mid(open + 1).section(u')', 0, 0).split(u',');
    const QString& name = type.Name;
    const auto integer = [&](qint64 minimum, qint64 maximum) {
        type.Kind = TTypeKind::Integer;
        type.Minimum = minimum;
        type.Maximum = maximum;
    };
    if (name == u"char" || name == u"varchar" || name == u"nchar" || name == u"nvarchar" || name == u"text" ||
        name == u"ntext" || name == u"sysname") {
        type.Kind = TTypeKind::Text;
        type.Length = arguments.isEmpty() ? (name == u"sysname" ? 128 : 30) : arguments[0].trimmed().toInt();
        if (!arguments.isEmpty() && arguments[0].trimmed().compare(u"MAX", Qt::CaseInsensitive) == 0)
            type.Length = -1;
    } else if (name == u"datetime") {
        type.Kind = TTypeKind::DateTime;
    } else if (name == u"smalldatetime") {
        type.Kind = TTypeKind::SmallDateTime;
    } else if (name == u"date") {
        type.Kind = TTypeKind::Date;
    } else if (name == u"int" || name == u"integer") {
        integer(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    } else if (name == u"bigint") {
        integer(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    } else if (name == u"smallint") {
        integer(std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    } else if (name == u"tinyint") {
        integer(0, 255);
    } else if (name == u"bit") {
        type.Kind = TTypeKind::Bit;
    } else if (name == u"decimal" || name == u"numeric") {
        type.Kind = TTypeKind::Decimal;
        type.Scale = arguments.size() > 1 ? arguments[1].trimmed().toInt() : 0;
    } else if (name == u"money" || name == u"smallmoney") {
        type.Kind = TTypeKind::Money;
        type.Scale = 4;
    } else if (name == u"float" || name == u"real") {
        type.Kind = TTypeKind::Float;
    }
    return type;
}

bool IsDateKind(TTypeKind kind) {
    return kind == TTypeKind::DateTime || kind == TTypeKind::SmallDateTime || kind == TTypeKind::Date;
}

[[noreturn]] void ConversionFailed(const QString& text, const TType& target) {
    throw EDatabaseError(
        QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
            .arg(text, target.Name));
}

[[noreturn]] void Overflow(const TType& target) {
    throw EDatabaseError(
        QStringLiteral("Arithmetic overflow error converting expression to data type %1.").arg(target.Name));
}

// Blanks, a sign, digits with one decimal point at most, and with exponent an exponent.
bool IsNumberText(const QString& text, bool exponent) {
    bool ok = false;
    const QString trimmed = text.trimmed();
    trimmed.toDouble(&ok);
    return ok && (exponent || !trimmed.contains(u'e', Qt::CaseInsensitive)) &&
           !trimmed.contains(u"inf", Qt::CaseInsensitive) && !trimmed.contains(u"nan", Qt::CaseInsensitive);
}

double NumberOfText(const QString& text, const TType& target) {
    if (!IsNumberText(text, target.Kind == TTypeKind::Float))
        throw EDatabaseError(
            QStringLiteral("Error converting data type varchar to %1.")
                .arg(target.Kind == TTypeKind::Float ? QStringLiteral("float") : QStringLiteral("numeric")));
    return text.trimmed().toDouble();
}

qint64 IntegerOfText(const QString& text, const TType& target) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        ConversionFailed(text, target);
    return value;
}

double Rounded(double value, int scale) {
    const double factor = std::pow(10.0, scale);
    return std::round(value * factor) / factor;
}

const char* const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The styles whose year has two digits: the style less 100 of those with four.
bool IsTwoDigitYearStyle(int style) {
    return (style >= 1 && style <= 7) || (style >= 10 && style <= 12) || style == 22;
}

// SQL Server's float style 0: six significant digits at most, with an exponent of three digits.
QString FloatText(double value) {
    QString text = QString::asprintf("%.6g", value);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0)
        text = text.left(e + 2) + text.mid(e + 2).rightJustified(3, u'0');
    return text;
}

// The value as SQL Server writes a number of the type into text.
QString NumberText(sqlite3_value* value, const TType& source, int style) {
    const double number = sqlite3_value_double(value);
    switch (source.Kind) {
        case TTypeKind::Integer:
            return QString::number(sqlite3_value_int64(value));
        case TTypeKind::Bit:
            return number != 0 ? QStringLiteral("1") : QStringLiteral("0");
        case TTypeKind::Decimal:
            return QString::number(number, 'f', source.Scale);
        case TTypeKind::Money: {
            if (style == 2)
                return QString::number(number, 'f', 4);
            QString text = QString::number(number, 'f', 2);
            if (style == 1) {
                const qsizetype digitsStart = text.startsWith(u'-') ? 1 : 0;
                for (qsizetype i = text.indexOf(u'.') - 3; i > digitsStart; i -= 3)
                    text.insert(i, u',');
            }
            return text;
        }
        default:
            if (style == 1)
                return QString::asprintf("%.7e", number);
            if (style == 2)
                return QString::asprintf("%.15e", number);
            if (style == 3)
                return QString::number(number, 'g', 17);
            return FloatText(number);
    }
}

// The source's kind when the translator could not tell it: the value's own.
TType SourceOf(sqlite3_value* value, const QString& declared, int style) {
    TType source = ParseType(declared);
    if (source.Kind != TTypeKind::Unknown)
        return source;
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return ParseType(QStringLiteral("bigint"));
        case SQLITE_FLOAT:
            return ParseType(style != 0 ? QStringLiteral("datetime") : QStringLiteral("float"));
        default:
            return ParseType(QStringLiteral("varchar(max)"));
    }
}

}  // namespace

QString DateTimeText(const QDateTime& value, int style, bool isDateType) {
    if (style == 130 || style == 131)
        throw EDatabaseError(
            QStringLiteral("The embedded database cannot run the T-SQL construct 'CONVERT style %1'.")
                .arg(style));
    const QDate d = value.date();
    const QTime t = value.time();
    const QString month = QLatin1String(MonthNames[d.month() - 1]);
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    const char* half = t.hour() < 12 ? "AM" : "PM";
    const int baseStyle = IsTwoDigitYearStyle(style) ? style + 100 : style;
    const QString year = IsTwoDigitYearStyle(style) ? QString::asprintf("%02d", d.year() % 100)
                                                    : QString::asprintf("%04d", d.year());
    const auto dmy = [&](char separator) {
        return QString::asprintf("%02d%c%02d%c", d.day(), separator, d.month(), separator) + year;
    };
    const auto mdy = [&](char separator) {
        return QString::asprintf("%02d%c%02d%c", d.month(), separator, d.day(), separator) + year;
    };
    const auto ymd = [&](char separator) {
        return year + QString::asprintf("%c%02d%c%02d", separator, d.month(), separator, d.day());
    };
    const QString hms = QString::asprintf("%02d:%02d:%02d", t.hour(), t.minute(), t.second());
    const QString iso = QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
    switch (baseStyle) {
        case 101:
            return mdy('/');
        case 102:
            return ymd('.');
        case 103:
            return dmy('/');
        case 104:
            return dmy('.');
        case 105:
            return dmy('-');
        case 106:
            return QString::asprintf("%02d ", d.day()) + month + u' ' + year;
        case 107:
            return month + QString::asprintf(" %02d, ", d.day()) + year;
        case 8:
        case 24:
        case 108:
            return hms;
        case 9:
        case 109:
            return month + QString::asprintf(" %2d %04d %2d:%02d:%02d:%03d%s", d.day(), d.year(), hour12,
                                             t.minute(), t.second(), t.msec(), half);
        case 110:
            return mdy('-');
        case 111:
            return ymd('/');
        case 112:
            return year + QString::asprintf("%02d%02d", d.month(), d.day());
        case 13:
        case 113:
            return QString::asprintf("%02d ", d.day()) + month +
                   QString::asprintf(" %04d %s:%03d", d.year(), qPrintable(hms), t.msec());
        case 14:
        case 114:
            return hms + QString::asprintf(":%03d", t.msec());
        case 20:
        case 120:
            return iso + u' ' + hms;
        case 21:
        case 25:
        case 121:
            return iso + u' ' + hms + QString::asprintf(".%03d", t.msec());
        case 122:
            return mdy('/') + QString::asprintf(" %2d:%02d:%02d %s", hour12, t.minute(), t.second(), half);
        case 23:
            return iso;
        case 126:
        case 127:
            return iso + u'T' + hms + (t.msec() != 0 ? QString::asprintf(".%03d", t.msec()) : QString());
        default:  // 0, 100, and every style SQL Server does not know for dates
            if (isDateType)
                return iso;
            return month +
                   QString::asprintf(" %2d %04d %2d:%02d%s", d.day(), d.year(), hour12, t.minute(), half);
    }
}

void ConvertToText(sqlite3_context* context, TArgs args) {
    const TType target = ParseType(TextArg(args[1]));
    const int style = static_cast<int>(sqlite3_value_int(args[2]));
    const TType source = SourceOf(args[0], TextArg(args[3]), style);
    QString text;
    if (IsDateKind(source.Kind))
        text =
            DateTimeText(FromDayNumber(sqlite3_value_double(args[0])), style, source.Kind == TTypeKind::Date);
    else if (source.Kind == TTypeKind::Text || source.Kind == TTypeKind::Unknown)
        text = TextArg(args[0]);
    else
        text = NumberText(args[0], source, style);
    if (target.Length >= 0 && text.size() > target.Length) {
        const bool unicode = target.Name.startsWith(u'n');
        if (source.Kind == TTypeKind::Integer || source.Kind == TTypeKind::Bit) {
            if (unicode)
                Overflow(target);
            text = QStringLiteral("*");
        } else if (source.Kind == TTypeKind::Decimal || source.Kind == TTypeKind::Money ||
                   source.Kind == TTypeKind::Float) {
            Overflow(target);
        } else {
            text.truncate(target.Length);
        }
    }
    if (target.Name == u"char" || target.Name == u"nchar")
        text = text.leftJustified(target.Length, u' ');
    ResultText(context, text);
}

void ConvertToDateTime(sqlite3_context* context, TArgs args) {
    const TType target = ParseType(TextArg(args[1]));
    QDateTime value;
    if (IsTextValue(args[0])) {
        const auto parsed =
            ParseSqlServerDateTime(TextArg(args[0]), static_cast<int>(sqlite3_value_int(args[2])));
        if (!parsed)
            throw EDatabaseError(
                QStringLiteral("Conversion failed when converting date and/or time from character string."));
        value = *parsed;
    } else {
        value = FromDayNumber(sqlite3_value_double(args[0]));
    }
    if (target.Kind == TTypeKind::Date)
        value.setTime(QTime(0, 0));
    if (target.Kind == TTypeKind::SmallDateTime) {
        const qint64 minute = 60 * 1000;
        value = QDateTime::fromMSecsSinceEpoch((value.toMSecsSinceEpoch() + minute / 2) / minute * minute,
                                               Qt::UTC);
    }
    ResultDate(context, value);
}

void ConvertToNumber(sqlite3_context* context, TArgs args) {
    const TType target = ParseType(TextArg(args[1]));
    const bool isText = IsTextValue(args[0]);
    const QString text = isText ? TextArg(args[0]) : QString();
    switch (target.Kind) {
        case TTypeKind::Integer: {
            qint64 number = 0;
            if (isText) {
                number = IntegerOfText(text, target);
            } else {
                const double truncated = std::trunc(sqlite3_value_double(args[0]));
                if (!(std::abs(truncated) < 9.2e18))
                    Overflow(target);
                number = static_cast<qint64>(truncated);
            }
            if (number < target.Minimum || number > target.Maximum)
                Overflow(target);
            sqlite3_result_int64(context, number);
            return;
        }
        case TTypeKind::Bit: {
            if (isText && (text.trimmed().compare(u"TRUE", Qt::CaseInsensitive) == 0 ||
                           text.trimmed().compare(u"FALSE", Qt::CaseInsensitive) == 0)) {
                sqlite3_result_int(context,
                                   text.trimmed().compare(u"TRUE", Qt::CaseInsensitive) == 0 ? 1 : 0);
                return;
            }
            if (isText && !IsNumberText(text, false))
                ConversionFailed(text, target);
            sqlite3_result_int(
                context, (isText ? text.trimmed().toDouble() : sqlite3_value_double(args[0])) != 0 ? 1 : 0);
            return;
        }
        case TTypeKind::Decimal:
        case TTypeKind::Money:
        case TTypeKind::Float: {
            double number = isText ? NumberOfText(text, target) : sqlite3_value_double(args[0]);
            if (target.Kind != TTypeKind::Float)
                number = Rounded(number, target.Scale);
            if (target.Kind == TTypeKind::Decimal && target.Scale == 0)
                sqlite3_result_int64(context, static_cast<qint64>(number));
            else
                sqlite3_result_double(context, number);
            return;
        }
        default:
            throw EDatabaseError(
                QStringLiteral("The embedded database cannot run the T-SQL construct 'CAST to %1'.")
                    .arg(target.Name));
    }
}

void Plus(sqlite3_context* context, TArgs args) {
    sqlite3_value* a = args[0];
    sqlite3_value* b = args[1];
    const int typeA = sqlite3_value_type(a);
    const int typeB = sqlite3_value_type(b);
    if (typeA == SQLITE_NULL || typeB == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    if (typeA == SQLITE_BLOB || typeB == SQLITE_BLOB) {
        if (typeA != typeB)
            throw EDatabaseError(
                QStringLiteral("Implicit conversion from data type varchar to varbinary is not allowed."));
        const QByteArray joined =
            QByteArray(static_cast<const char*>(sqlite3_value_blob(a)), sqlite3_value_bytes(a)) +
            QByteArray(static_cast<const char*>(sqlite3_value_blob(b)), sqlite3_value_bytes(b));
        sqlite3_result_blob64(context, joined.constData(), joined.size(), SQLITE_TRANSIENT);
        return;
    }
    if (typeA == SQLITE_TEXT && typeB == SQLITE_TEXT) {
        QByteArray joined = Utf8Arg(a).toByteArray();
        joined += Utf8Arg(b);
        ResultUtf8(context, joined);
        return;
    }
    // A number decides: the text beside it must be a number of its kind.
    const bool integers = typeA != SQLITE_FLOAT && typeB != SQLITE_FLOAT;
    if (integers) {
        const TType integer = ParseType(QStringLiteral("int"));
        const auto operand = [&](sqlite3_value* v) {
            return IsTextValue(v) ? IntegerOfText(TextArg(v), integer) : sqlite3_value_int64(v);
        };
        qint64 sum = 0;
        if (__builtin_add_overflow(operand(a), operand(b), &sum))
            Overflow(ParseType(QStringLiteral("bigint")));
        sqlite3_result_int64(context, sum);
        return;
    }
    const TType real = ParseType(QStringLiteral("float"));
    const auto operand = [&](sqlite3_value* v) {
        return IsTextValue(v) ? NumberOfText(TextArg(v), real) : sqlite3_value_double(v);
    };
    sqlite3_result_double(context, operand(a) + operand(b));
}

void FitsDeclaredLength(sqlite3_context* context, TArgs args) {
    const qint64 length = sqlite3_value_int64(args[1]);
    qint64 used = 0;
    if (sqlite3_value_type(args[0]) == SQLITE_BLOB) {
        used = sqlite3_value_bytes(args[0]);
    } else {
        QString text = TextArg(args[0]);
        while (text.endsWith(u' '))
            text.chop(1);
        used = text.size();
    }
    if (used > length)
        throw EDatabaseError(QStringLiteral("String or binary data would be truncated."));
    sqlite3_result_int(context, 1);
}
