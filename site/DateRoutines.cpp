// Date functions of the records system: the date part of a value, ages and whether a
// person was a juvenile.

#include "data/QvErrors.h"
#include "data/SqlDateTime.h"
#include "data/embedded/EmbeddedRoutines.h"
#include "site/SiteRoutines.h"

#include <cmath>
#include <optional>

namespace {

constexpr int DefaultJuvenileAge = 18;

// A date argument as a day number: stored dates are numbers; text is read as SQL Server reads
// it with its default language: ISO 8601 or month/day/year.
std::optional<double> DayNumberArgument(const QVariant& value) {
    if (value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        for (const QString& format :
             {QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
              QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd"),
              QStringLiteral("M/d/yyyy h:mm:ss AP"), QStringLiteral("M/d/yyyy H:mm:ss"),
              QStringLiteral("M/d/yyyy")}) {
            const QDateTime date = QDateTime::fromString(text, format);
            if (date.isValid())
                return DateTimeToDayNumber(date);
        }
        throw EQvError(
            QStringLiteral("Conversion failed when converting date and/or time from character string '%1'.")
                .arg(text));
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        throw EQvError(QStringLiteral("'%1' is not a date.").arg(value.toString()));
    return number;
}

QVariant JustTheDate(TEmbeddedDatabase&, const QVariantList& args) {
    const auto day = DayNumberArgument(args[0]);
    return day ? QVariant(std::floor(*day)) : QVariant();
}

// Whole years from birth to onDate.
std::optional<int> AgeOn(const QVariant& birth, const QVariant& onDate) {
    const auto born = DayNumberArgument(birth);
    const auto on = DayNumberArgument(onDate);
    if (!born || !on)
        return std::nullopt;
    const QDate birthDate = DayNumberToDateTime(*born).date();
    const QDate date = DayNumberToDateTime(*on).date();
    int years = date.year() - birthDate.year();
    if (date.month() < birthDate.month() ||
        (date.month() == birthDate.month() && date.day() < birthDate.day()))
        --years;
    return years;
}

QVariant AgeOnDate(TEmbeddedDatabase&, const QVariantList& args) {
    const auto age = AgeOn(args[0], args[1]);
    return age ? QVariant(*age) : QVariant();
}

// Whether a person born at args[0] was younger than the juvenile age of a kind (args[3]:
// "S" suspect, "V" victim, else "General") on args[1], or on args[2] when args[1] is empty.
QVariant IsJuvenile(TEmbeddedDatabase& db, const QVariantList& args) {
    const auto age = AgeOn(args[0], args[1].isNull() ? args[2] : args[1]);
    if (!age)
        return 0;
    const QString kind = args[3].toString().trimmed();
    const QString setting =
        kind.compare(u"S", Qt::CaseInsensitive) == 0 || kind.compare(u"V", Qt::CaseInsensitive) == 0
            ? kind.toUpper()
            : QStringLiteral("General");
    return *age < SharedIntegerSetting(db, QStringLiteral("JuvenileAges"), setting, DefaultJuvenileAge) ? 1
                                                                                                        : 0;
}

}  // namespace

void RegisterDateRoutines() {
    TEmbeddedRoutines::RegisterFunction({QStringLiteral("JustTheDate"), 1, true, {}, JustTheDate});
    TEmbeddedRoutines::RegisterFunction({QStringLiteral("fnqv_AgeOnDate"), 2, true, {}, AgeOnDate});
    TEmbeddedRoutines::RegisterFunction(
        {QStringLiteral("fnqv_IsJuvenile2"), 4, false, {QStringLiteral("Cfg")}, IsJuvenile});
}
