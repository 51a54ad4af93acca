#include "search/FilterText.h"

#include "data/QvErrors.h"
#include "data/SqlDateTime.h"
#include "data/SqlText.h"
#include "search/FilterControls.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const QString LikeEscape = QStringLiteral(" ESCAPE '\\'");
// SQL Server's datetime rounds .998 and .999 up to the next second.
constexpr int LastDateTimeMillisecond = 997;

// The value with "[" made literal, and whether it needs the ESCAPE clause for that.
QString EscapeSetBrackets(const QString& value, bool& escaped) {
    escaped = value.contains(u'[');
    if (!escaped)
        return value;
    return QString(value).replace(u'\\', QStringLiteral("\\\\")).replace(u'[', QStringLiteral("\\["));
}

}  // namespace

TClock SystemClock() {
    return [] { return QDateTime::currentDateTime(); };
}

QString SqlLikePattern(const QString& value, const QString& suffix) {
    bool escaped = false;
    const QString pattern = EscapeSetBrackets(value, escaped) + suffix;
    return QuotedUnicodeStr(pattern) + (escaped ? LikeEscape : QString());
}

QString SqlLikeMask(const QString& mask, const QString& value) {
    bool escaped = false;
    const QString replacement = value.isEmpty() ? QStringLiteral("%") : EscapeSetBrackets(value, escaped);
    return QuotedUnicodeStr(QString(mask).replace(QStringLiteral("[VALUE]"), replacement)) +
           (escaped ? LikeEscape : QString());
}

QString SqlDateTimeBound(const QDateTime& value) {
    const QTime time = value.time();
    if (time.msec() <= LastDateTimeMillisecond)
        return SqlDateTimeLiteral(value);
    return SqlDateTimeLiteral(
        QDateTime(value.date(), QTime(time.hour(), time.minute(), time.second(), LastDateTimeMillisecond)));
}

QString StateDateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate ParseStateDate(const QString& text) {
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})(?:[T ].*)?$)"));
    static const QRegularExpression us(QStringLiteral(R"(^(\d{1,2}/\d{1,2}/\d{4})(?: .*)?$)"));
    const QString trimmed = text.trimmed();
    QDate date;
    if (const QRegularExpressionMatch match = iso.match(trimmed); match.hasMatch())
        date = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
    else if (const QRegularExpressionMatch usMatch = us.match(trimmed); usMatch.hasMatch())
        date = QDate::fromString(usMatch.captured(1), QStringLiteral("M/d/yyyy"));
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

int ParseStateInteger(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString ShortDateFormat() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

QString ShortDateText(const QDate& date) {
    return QLocale().toString(date, ShortDateFormat());
}
