#include "match/FieldComparison.h"

#include "match/Nicknames.h"
#include "match/StringMetrics.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <map>

namespace {

// Jaro–Winkler similarity from which two names or texts count as alike (typos, spellings).
constexpr double AlikeSimilarity = 0.9;

// Words of addresses and business names that are written in full or abbreviated, and
// words that say nothing about which business it is.
const std::map<std::string, std::string, std::less<>> Abbreviations = {{"STREET", "ST"},
                                                                       {"AVENUE", "AVE"},
                                                                       {"ROAD", "RD"},
                                                                       {"DRIVE", "DR"},
                                                                       {"LANE", "LN"},
                                                                       {"BOULEVARD", "BLVD"},
                                                                       {"COURT", "CT"},
                                                                       {"PLACE", "PL"},
                                                                       {"CIRCLE", "CIR"},
                                                                       {"TERRACE", "TER"},
                                                                       {"PARKWAY", "PKWY"},
                                                                       {"HIGHWAY", "HWY"},
                                                                       {"NORTH", "N"},
                                                                       {"SOUTH", "S"},
                                                                       {"EAST", "E"},
                                                                       {"WEST", "W"},
                                                                       {"AND", "&"},
                                                                       {"COMPANY", "CO"},
                                                                       {"INCORPORATED", "INC"},
                                                                       {"CORPORATION", "CORP"},
                                                                       {"LIMITED", "LTD"},
                                                                       {"BROTHERS", "BROS"},
                                                                       {"SAINT", "ST"},
                                                                       {"MOUNT", "MT"},
                                                                       {"CENTER", "CTR"},
                                                                       {"CENTRE", "CTR"},
                                                                       {"SERVICES", "SVC"},
                                                                       {"SERVICE", "SVC"},
                                                                       {"ASSOCIATES", "ASSOC"},
                                                                       {"MANAGEMENT", "MGMT"},
                                                                       {"INTERNATIONAL", "INTL"}};
const std::array<std::string_view, 8> LegalForms = {"INC", "LLC", "CO", "CORP", "LTD", "LLP", "PA", "THE"};

std::string Letters(const QString& text, bool keepDigits, bool keepBlanks) {
    std::string result;
    for (const QChar c : text.toUpper()) {
        if (c.isLetter() || (keepDigits && c.isDigit()))
            result += c.toLatin1() ? c.toLatin1() : '?';
        else if (c == u'&')
            result += keepBlanks ? " & " : "";
        else if (keepBlanks && (c.isSpace() || c == u'-' || c == u'/'))
            result += ' ';
    }
    return result;
}

// Words abbreviated alike, legal forms left out, in one blank-separated text.
std::string TextForm(const QString& text) {
    std::string result;
    for (const QString& word :
         QString::fromStdString(Letters(text, true, true)).split(u' ', Qt::SkipEmptyParts)) {
        std::string w = word.toStdString();
        if (const auto abbreviation = Abbreviations.find(w); abbreviation != Abbreviations.end())
            w = abbreviation->second;
        if (std::find(LegalForms.begin(), LegalForms.end(), w) != LegalForms.end())
            continue;
        result += (result.empty() ? "" : " ") + w;
    }
    return result;
}

bool IsInitialOf(std::string_view initial, std::string_view name) {
    return initial.size() == 1 && !name.empty() && name.front() == initial.front();
}

enum TNameLevel { NameEqual, NameNickname, NameInitial, NameAlike, NameDifferent };
enum TNearLevel { NearEqual, NearlyEqual, NearDifferent };

int CompareNames(std::string_view a, std::string_view b) {
    if (a == b)
        return NameEqual;
    if (TNicknames::Standard().Related(a, b))
        return NameNickname;
    if (IsInitialOf(a, b) || IsInitialOf(b, a))
        return NameInitial;
    if (JaroWinkler(a, b) >= AlikeSimilarity ||
        (std::min(a.size(), b.size()) >= 4 && EditDistance(a, b, 1) <= 1))
        return NameAlike;
    return NameDifferent;
}

int CompareDates(std::string_view a, std::string_view b) {
    if (a == b)
        return NearEqual;
    return DayAndMonthSwapped(a, b) || EditDistance(a, b, 1) <= 1 ? NearlyEqual : NearDifferent;
}

int CompareTexts(std::string_view a, std::string_view b) {
    if (a == b)
        return NearEqual;
    const int limit = static_cast<int>(std::min(a.size(), b.size()) / 8) + 1;
    return JaroWinkler(a, b) >= AlikeSimilarity || EditDistance(a, b, limit) <= limit ? NearlyEqual
                                                                                      : NearDifferent;
}

}  // namespace

const QStringList& LevelNames(TComparison comparison) {
    static const QStringList exact = {"equal", "different"};
    static const QStringList name = {"equal", "nickname", "initial", "alike", "different"};
    static const QStringList date = {"equal", "swapped or one digit off", "different"};
    static const QStringList digits = {"equal", "one character off", "different"};
    static const QStringList text = {"equal", "alike", "different"};
    static const QStringList shared = {"one in common", "none in common"};
    switch (comparison) {
        case TComparison::Exact:
            return exact;
        case TComparison::Name:
            return name;
        case TComparison::Date:
            return date;
        case TComparison::Digits:
            return digits;
        case TComparison::Text:
            return text;
        case TComparison::Shared:
            return shared;
    }
    return exact;
}

QString ComparisonName(TComparison comparison) {
    static const QStringList names = {"exact", "name", "date", "digits", "text", "shared"};
    return names[static_cast<int>(comparison)];
}

std::string Normalised(TComparison comparison, const QVariant& value) {
    if (value.isNull())
        return {};
    switch (comparison) {
        case TComparison::Date: {
            const QDate date = value.toDateTime().date();
            // The first days of 1900 and the day before stand for an unknown date.
            return date.isValid() && date > QDate(1900, 1, 1) ? date.toString(u"yyyyMMdd").toStdString()
                                                              : std::string();
        }
        case TComparison::Name:
            return Letters(value.toString(), false, false);
        case TComparison::Digits:
        case TComparison::Shared:
            return Letters(value.toString(), true, false);
        case TComparison::Text:
            return TextForm(value.toString());
        case TComparison::Exact:
            return value.toString().trimmed().toUpper().toStdString();
    }
    return {};
}

int CompareValues(TComparison comparison, std::string_view a, std::string_view b) {
    switch (comparison) {
        case TComparison::Name:
            return CompareNames(a, b);
        case TComparison::Date:
            return CompareDates(a, b);
        case TComparison::Digits:
            return a == b ? NearEqual : EditDistance(a, b, 1) <= 1 ? NearlyEqual : NearDifferent;
        case TComparison::Text:
            return CompareTexts(a, b);
        case TComparison::Exact:
        case TComparison::Shared:
            return a == b ? 0 : 1;
    }
    return 0;
}

int CompareShared(std::span<const quint32> a, std::span<const quint32> b) {
    for (const quint32 value : a) {
        if (std::find(b.begin(), b.end(), value) != b.end())
            return 0;
    }
    return 1;
}
