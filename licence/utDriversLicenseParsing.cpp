#include "licence/utDriversLicenseParsing.h"

#include "data/IniFile.h"
#include "data/QvErrors.h"
#include "data/SiteConfigSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

// A substring from a 0-based index whose out-of-range parts are simply cut off, so
// that truncated or malformed scans can never read past their end.
QStringView Copy(QStringView text, qsizetype pos, qsizetype count = -1) {
    if (pos < 0 || pos >= text.size()) {
        return {};
    }
    const qsizetype available = text.size() - pos;
    return text.sliced(pos, count < 0 ? available : std::min(count, available));
}

// A number made of ASCII digits only; nothing when empty, signed, or too large.
std::optional<int> DigitsToInt(QStringView digits) {
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    long long value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<int>(value);
}

// The number that a text begins with; 0 when it begins with no digit or is too large.
int LeadingNumber(QStringView text) {
    const auto nonDigit =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c < u'0' || c > u'9'; });
    return DigitsToInt(text.first(nonDigit - text.begin())).value_or(0);
}

// A fixed-width decimal field; nothing when it is cut short or holds anything but digits.
std::optional<int> ReadNumber(QStringView text, qsizetype pos, qsizetype width) {
    const QStringView field = Copy(text, pos, width);
    return field.size() == width ? DigitsToInt(field) : std::nullopt;
}

// Some readers put a UTF-8 byte-order mark before the data: one character when the text
// was decoded, three when it arrived byte by byte.
QStringView WithoutByteOrderMark(QStringView text) {
    for (const QStringView mark : {QStringView(u"\uFEFF"), QStringView(u"\u00EF\u00BB\u00BF")}) {
        if (text.startsWith(mark)) {
            return text.sliced(mark.size());
        }
    }
    return text;
}

// ---- Barcode header: "@", separators, "ANSI ", IIN, version, [jurisdiction version,]
// number of entries, subfile designators.

constexpr qsizetype SeparatorIndex = 1;   // data element separator
constexpr qsizetype TerminatorIndex = 3;  // segment terminator
constexpr qsizetype VersionIndex = 15;
constexpr qsizetype DesignatorSize = 10;  // subfile type, offset (4 digits), length (4 digits)
constexpr qsizetype SubfileTypeSize = 2;
constexpr int SubfilesRead = 2;  // the card's own subfile and the first one of the jurisdiction
constexpr QLatin1StringView DebugLineEnd("\n\r");

// Where the number of entries and the designators stand. Version 3 brought a two-digit
// jurisdiction version before the number of entries, but version-2 cards carry it too.
struct THeaderLayout {
    qsizetype EntriesIndex;
    qsizetype DesignatorsIndex;
};
constexpr THeaderLayout WithoutJurisdictionVersion{17, 19};
constexpr THeaderLayout WithJurisdictionVersion{19, 21};

struct TSubfileDesignator {
    QString Type;
    int Offset = 0;
    int Length = 0;
};

std::optional<TSubfileDesignator> ReadDesignator(QStringView text, qsizetype at) {
    const std::optional<int> offset = ReadNumber(text, at + SubfileTypeSize, 4);
    const std::optional<int> length = ReadNumber(text, at + SubfileTypeSize + 4, 4);
    if (!offset || !length) {
        return std::nullopt;
    }
    return TSubfileDesignator{Copy(text, at, SubfileTypeSize).toString(), *offset, *length};
}

// What the header declares.
struct TBarcodeHeader {
    int Version = 0;
    qsizetype DesignatorsEnd = 0;                 // where the subfiles should begin
    std::vector<TSubfileDesignator> Designators;  // the first SubfilesRead that can be read
};

// A layout is the card's when its first designator can be read. Only one can be: in the
// other, the offset falls on a subfile type's letters or the number of entries on them.
TBarcodeHeader ReadHeader(QStringView text, QStringList& notes) {
    TBarcodeHeader header;
    header.Version = ReadNumber(text, VersionIndex, 2).value_or(0);
    if (header.Version <= 0) {
        return header;
    }
    const auto layouts = header.Version < 3 ? std::array{WithoutJurisdictionVersion, WithJurisdictionVersion}
                                            : std::array{WithJurisdictionVersion, WithoutJurisdictionVersion};
    for (const THeaderLayout& layout : layouts) {
        const int entries = ReadNumber(text, layout.EntriesIndex, 2).value_or(0);
        if (entries <= 0 || !ReadDesignator(text, layout.DesignatorsIndex)) {
            continue;
        }
        header.DesignatorsEnd = layout.DesignatorsIndex + entries * DesignatorSize;
        for (int entry = 0; entry < std::min(entries, SubfilesRead); ++entry) {
            const qsizetype at = layout.DesignatorsIndex + entry * DesignatorSize;
            const std::optional<TSubfileDesignator> designator = ReadDesignator(text, at);
            if (!designator) {
                if (text.size() >= at + DesignatorSize) {
                    notes << QStringLiteral("The designator of subfile %1 cannot be read: \"%2\".")
                                 .arg(entry + 1)
                                 .arg(Copy(text, at, DesignatorSize));
                }
                break;
            }
            header.Designators.push_back(*designator);
        }
        break;
    }
    return header;
}

// A subfile as found in the data: from its type up to and with its segment terminator.
struct TSubfileSpan {
    qsizetype Begin = 0;
    qsizetype End = 0;
    bool Complete = false;  // its end has arrived

    // What follows the subfile's type.
    QStringView Elements(QStringView text) const {
        const qsizetype from = Begin + SubfileTypeSize;
        return from < End ? text.sliced(from, End - from) : QStringView();
    }
};

// Subfile types are two letters: "DL", "ID", "Z" and a letter of the jurisdiction.
bool IsSubfileType(QStringView type) {
    return std::all_of(type.begin(), type.end(),
                       [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); });
}

// Finds a subfile where its designator says, or else as the first occurrence of its type
// after what precedes it (searchFrom) when that is a type at all. It ends after its declared length, or
// earlier at its segment terminator, which also ends it where the data is shorter than declared. A
// terminator that is also the data element separator (readers that turn CR into LF make these) ends
// every element, so there the declared length alone ends the subfile. Nothing when it is not (yet) in
// the data.
std::optional<TSubfileSpan> LocateSubfile(QStringView text, const TSubfileDesignator& designator,
                                          qsizetype searchFrom, QChar separator, QChar terminator,
                                          QStringList& notes) {
    const QString& type = designator.Type;
    qsizetype begin = designator.Offset;
    if (Copy(text, begin, SubfileTypeSize) != type) {
        const qsizetype found =
            IsSubfileType(type) && searchFrom < text.size() ? text.indexOf(type, searchFrom) : -1;
        if (found >= 0) {
            notes << QStringLiteral("Subfile %1 begins at %2, not at its declared offset %3.")
                         .arg(type)
                         .arg(found)
                         .arg(designator.Offset);
            begin = found;
        } else if (begin >= searchFrom && begin < text.size()) {
            notes << QStringLiteral("Subfile %1 is not at its declared offset %2; read from there.")
                         .arg(type)
                         .arg(designator.Offset);
        } else {
            notes << QStringLiteral("Subfile %1 is not in the data; its declared offset is %2.")
                         .arg(type)
                         .arg(designator.Offset);
            return std::nullopt;
        }
    }
    const qsizetype declaredEnd = begin + designator.Length;
    const qsizetype extentEnd = std::min(declaredEnd, text.size());
    const qsizetype terminatorAt =
        terminator == separator ? -1 : text.first(extentEnd).indexOf(terminator, begin + SubfileTypeSize);
    TSubfileSpan span;
    span.Begin = begin;
    if (terminatorAt >= 0) {
        span.End = terminatorAt + 1;
        span.Complete = true;
        if (span.End < declaredEnd) {
            notes << QStringLiteral("Subfile %1 declares a length of %2 but ends after %3 characters.")
                         .arg(type)
                         .arg(designator.Length)
                         .arg(span.End - begin);
        }
    } else {
        span.End = extentEnd;
        span.Complete = declaredEnd <= text.size();
        if (!span.Complete) {
            notes << QStringLiteral("Subfile %1 declares a length of %2, but the data ends after %3.")
                         .arg(type)
                         .arg(designator.Length)
                         .arg(extentEnd - begin);
        } else if (span.End <= begin + SubfileTypeSize || text[span.End - 1] != terminator) {
            notes << QStringLiteral("Subfile %1 does not end with a segment terminator.").arg(type);
        }
    }
    return span;
}

// The subfiles that can be read, and where the card disagrees with its own header.
struct TBarcodeLayout {
    int Version = 0;
    std::vector<TSubfileSpan> Subfiles;
    bool Complete = false;  // every subfile declared has arrived
    QStringList Notes;
};

TBarcodeLayout ReadBarcodeLayout(QStringView text) {
    TBarcodeLayout layout;
    const TBarcodeHeader header = ReadHeader(text, layout.Notes);
    layout.Version = header.Version;
    layout.Complete = !header.Designators.empty();
    qsizetype searchFrom = header.DesignatorsEnd;
    for (const TSubfileDesignator& designator : header.Designators) {
        const std::optional<TSubfileSpan> span = LocateSubfile(
            text, designator, searchFrom, text[SeparatorIndex], text[TerminatorIndex], layout.Notes);
        layout.Complete = layout.Complete && span && span->Complete;
        if (span) {
            layout.Subfiles.push_back(*span);
            searchFrom = span->End;
        }
    }
    return layout;
}

bool IsBarcodeComplete(QStringView text) {
    if (text.size() <= TerminatorIndex || text.count(text[SeparatorIndex]) < 3) {
        return false;
    }
    const TBarcodeLayout layout = ReadBarcodeLayout(text);
    return layout.Version >= 1 && layout.Version <= 3 && layout.Complete;
}

// Cuts a subfile into its elements. An element ends at the next data element separator
// or, where that gives nothing (none left, or two in a row), at the segment terminator,
// or where the subfile ends when it lacks its terminator. An empty element ends the subfile.
std::vector<QStringView> CutElements(QStringView subfile, QChar separator, QChar terminator) {
    const auto textBefore = [subfile](qsizetype pos, QChar end) {
        const qsizetype at = subfile.indexOf(end, pos);
        return at < 0 ? QStringView() : subfile.sliced(pos, at - pos);
    };
    std::vector<QStringView> elements;
    qsizetype pos = 0;
    for (;;) {
        QStringView element = textBefore(pos, separator);
        if (element.isEmpty()) {
            element = subfile.indexOf(terminator, pos) < 0 ? Copy(subfile, pos) : textBefore(pos, terminator);
        }
        if (element.isEmpty()) {
            return elements;
        }
        elements.push_back(element);
        pos += element.size() + 1;
    }
}

// ---- Field conversions shared by both formats.

constexpr double CentimetresPerInch = 2.54;

// A date of the card in its parts.
struct TCardDate {
    QString Year, Month, Day;

    static TCardDate FromCCYYMMDD(QStringView text) {
        return {Copy(text, 0, 4).toString(), Copy(text, 4, 2).toString(), Copy(text, 6, 2).toString()};
    }
    static TCardDate FromMMDDCCYY(QStringView text) {
        return {Copy(text, 4, 4).toString(), Copy(text, 0, 2).toString(), Copy(text, 2, 2).toString()};
    }
    QString MMDDCCYY() const { return Month + Day + Year; }
    QDate Date() const {
        const std::optional<int> year = ReadNumber(Year, 0, 4);
        const std::optional<int> month = ReadNumber(Month, 0, 2);
        const std::optional<int> day = ReadNumber(Day, 0, 2);
        return year && month && day ? QDate(*year, *month, *day) : QDate();  // QDate is null when invalid
    }
};

// Barcode dates begin with the century when they are CCYYMMDD and are MMDDCCYY otherwise.
bool BeginsWithCentury(QStringView text) {
    return text.startsWith(u"19") || text.startsWith(u"20");
}

TCardDate BarcodeDate(QStringView text) {
    return BeginsWithCentury(text) ? TCardDate::FromCCYYMMDD(text) : TCardDate::FromMMDDCCYY(text);
}

QString SexCode(const QString& value) {
    if (value == u"1") {
        return QStringLiteral("M");
    }
    if (value == u"2") {
        return QStringLiteral("F");
    }
    return value;
}

// Feet followed by two digits of inches (70 inches give "510") from a height such as
// "070 IN", "070IN" or "178 CM", rounded to the nearest inch; other values stay as they are.
QString FeetAndInches(const QString& value) {
    const bool centimetres = value.contains(u"CM", Qt::CaseInsensitive);
    if (!centimetres && !value.contains(u"IN", Qt::CaseInsensitive)) {
        return value;
    }
    const int number = LeadingNumber(value);
    const int inches = centimetres ? static_cast<int>(std::lround(number / CentimetresPerInch)) : number;
    return QString::number(inches / 12) + QString::number(inches % 12).rightJustified(2, u'0');
}

// Version 3 gives the weight as a range 0 to 9; the name search wants pounds.
QString PoundsOfWeightRange(const QString& value) {
    static constexpr std::array Pounds{"35", "86", "116", "146", "176", "206", "236", "266", "301", "321"};
    const std::optional<int> range = DigitsToInt(value);
    return range && *range < static_cast<int>(Pounds.size()) ? QString::fromLatin1(Pounds[*range]) : value;
}

// ---- Names.

// The first word and the rest of a name, both trimmed.
std::pair<QString, QString> CutAtFirstBlank(const QString& name) {
    const QString text = name.trimmed();
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0) {
        return {text, QString()};
    }
    return {text.first(blank), text.sliced(blank + 1).trimmed()};
}

// A comma separates two names as a blank does: "MARY,ANN" is two names, not "MARYANN".
QString CleanName(QString name) {
    return name.replace(u',', u' ').simplified();
}

struct TNameSlots {
    QString First, Middle, Last;
};

// Fills the first and middle slot with the parts before the first two delimiters and
// leaves the rest in the last slot: a part with no delimiter after it goes whole to
// the last slot.
TNameSlots CutIntoSlots(QStringView name, QChar delimiter) {
    TNameSlots slots;
    for (QString* slot : {&slots.First, &slots.Middle}) {
        const qsizetype at = name.indexOf(delimiter);
        if (at < 0) {
            break;
        }
        *slot = name.first(at).toString();
        name = name.sliced(at + 1);
    }
    slots.Last = name.toString();
    return slots;
}

// The name element of versions 1 and 2, cut at commas if it has any and at blanks otherwise.
TNameSlots BarcodeNameSlots(const QString& name) {
    if (!name.contains(u',')) {
        return CutIntoSlots(name, u' ');
    }
    TNameSlots slots = CutIntoSlots(name, u',');
    if (!slots.First.trimmed().isEmpty() && slots.Middle.trimmed().isEmpty() && slots.First.contains(u' ')) {
        std::tie(slots.First, slots.Middle) = CutAtFirstBlank(slots.First);
    }
    return slots;
}

// ---- Magnetic stripe.

constexpr QChar EndSentinel = u'?';
constexpr QChar FieldSeparator = u'^';
constexpr QChar NameSeparator = u'$';
constexpr QChar Track2FieldSeparator = u'=';

// Reads the fields of one track from left to right, without the blanks that pad them;
// past the end every field is empty.
class TTrackReader {
public:
    explicit TTrackReader(QStringView track) : FTrack(track) {}

    void Skip(qsizetype count) { FPos += count; }
    QString Take(qsizetype count) {
        const QStringView field = Copy(FTrack, FPos, count);
        FPos += count;
        return field.trimmed().toString();
    }
    // A field of variable length ends at its separator or after maxLength characters.
    // A field of full length may lack the separator, so only a separator is skipped.
    QString TakeField(QChar separator, qsizetype maxLength) {
        const qsizetype end = FTrack.indexOf(separator, std::min(FPos, FTrack.size()));
        const QString field = Take(end < 0 ? maxLength : std::min(end - FPos, maxLength));
        if (FPos < FTrack.size() && FTrack[FPos] == separator) {
            Skip(1);
        }
        return field;
    }
    QString RestUpTo(QChar separator) const {
        const qsizetype end = FTrack.indexOf(separator, std::min(FPos, FTrack.size()));
        return Copy(FTrack, FPos, end < 0 ? -1 : end - FPos).trimmed().toString();
    }

private:
    QStringView FTrack;
    qsizetype FPos = 0;
};

bool IsExpirationCode(QStringView month) {
    return month == u"77" || month == u"88" || month == u"99";
}

// The expiration YYMM of the stripe as MMDDCCYY (or MMCCYY); the month field may
// instead say "no expiration" (77), "on the birthday" (99) or "at the end of the
// birth month" (88).
QString MagneticExpiration(QStringView yymm, const TCardDate& birth) {
    if (yymm.isEmpty()) {
        return {};
    }
    const QString yy = Copy(yymm, 0, 2).toString();
    const QStringView month = Copy(yymm, 2, 2);
    const QString year = QStringLiteral("20") + yy;
    if (month == u"77") {
        return {};
    }
    if (month == u"99") {
        return birth.Month + birth.Day + year;
    }
    if (month == u"88") {
        const std::optional<int> birthMonth = ReadNumber(birth.Month, 0, 2);
        const std::optional<int> years = ReadNumber(yy, 0, 2);
        if (!birthMonth || *birthMonth < 1 || *birthMonth > 12 || !years) {
            throw EConvertError(QStringLiteral("The licence expires at the end of the birth month, but the "
                                               "birth month \"%1\" or the year \"%2\" is not valid.")
                                    .arg(birth.Month, yy));
        }
        const int lastDay = QDate(2000 + *years, *birthMonth, 1).daysInMonth();
        return birth.Month + QString::number(lastDay) + year;
    }
    return month.toString() + year;
}

// Florida and Ohio keep the leading letters of a licence number as two-digit codes (01 = A).
QString LettersOfCodes(QStringView number, int letters, const QString& state) {
    QString result;
    for (int letter = 0; letter < letters; ++letter) {
        const std::optional<int> code = ReadNumber(number, 2 * letter, 2);
        if (!code) {
            throw EConvertError(QStringLiteral("The %1 licence number should begin with %2 digits, "
                                               "but it begins with \"%3\".")
                                    .arg(state)
                                    .arg(2 * letters)
                                    .arg(Copy(number, 0, 2 * letters)));
        }
        result += QChar(u'@' + *code);
    }
    return result;
}

// ---- Tag table.

using TTagField = QString TAAMVA_2D_Tags::*;

struct TTagKey {
    TTagField Field;
    const char* Key;
    const char* Default;
};

constexpr TTagKey SharedTagKeys[] = {
    {&TAAMVA_2D_Tags::ExpirationDate, "EXPIRATIONDATE", "DBA"},
    {&TAAMVA_2D_Tags::Suffix, "SUFFIX", "DCU"},
    {&TAAMVA_2D_Tags::Dob, "DOB", "DBB"},
    {&TAAMVA_2D_Tags::Sex, "SEX", "DBC"},
    {&TAAMVA_2D_Tags::Height, "HEIGHT", "DAU"},
    {&TAAMVA_2D_Tags::EyeColor, "EYECOLOR", "DAY"},
    {&TAAMVA_2D_Tags::HairColor, "HAIRCOLOR", "DAZ"},
    {&TAAMVA_2D_Tags::Address, "ADDRESS", "DAG"},
    {&TAAMVA_2D_Tags::City, "CITY", "DAI"},
    {&TAAMVA_2D_Tags::State, "STATE", "DAJ"},
    {&TAAMVA_2D_Tags::Zip, "ZIP", "DAK"},
};

constexpr TTagKey Version1TagKeys[] = {
    {&TAAMVA_2D_Tags::Number, "OLN", "DAQ"},
    {&TAAMVA_2D_Tags::Class, "CLASS", "DAR"},
    {&TAAMVA_2D_Tags::Name, "NAME", "DAA"},
    {&TAAMVA_2D_Tags::Weight, "WEIGHT", "DAW"},
    {&TAAMVA_2D_Tags::AddressRes, "ADDRESS_RES", "DAL"},
    {&TAAMVA_2D_Tags::CityRes, "CITY_RES", "DAN"},
    {&TAAMVA_2D_Tags::ZipRes, "ZIP_RES", "DAP"},
};

constexpr TTagKey Version2TagKeys[] = {
    {&TAAMVA_2D_Tags::Class, "CLASS", "DCA"},
    {&TAAMVA_2D_Tags::Name, "NAME", "DAA"},
    {&TAAMVA_2D_Tags::Weight, "WEIGHT", "DAW"},
};

constexpr TTagKey Version3TagKeys[] = {
    {&TAAMVA_2D_Tags::Number, "OLN", "DAQ"},    {&TAAMVA_2D_Tags::Class, "CLASS", "DCA"},
    {&TAAMVA_2D_Tags::Name, "LNAME", "DCS"},    {&TAAMVA_2D_Tags::FirstName, "FNAME", "DCT"},
    {&TAAMVA_2D_Tags::Weight, "WEIGHT", "DCE"},
};

TAAMVA_2D_Tags ReadVersionTags(const TIniFile& ini, const char* section, std::span<const TTagKey> keys) {
    TAAMVA_2D_Tags tags;
    for (const std::span<const TTagKey> list : {std::span<const TTagKey>(SharedTagKeys), keys}) {
        for (const TTagKey& key : list) {
            tags.*key.Field = ini.ReadString(QString::fromLatin1(section), QString::fromLatin1(key.Key),
                                             QString::fromLatin1(key.Default));
        }
    }
    return tags;
}

}  // namespace

// ---- Construction and tag file.

QString TOperatorData::ConfigFileIn(const QString& folder) {
    const QString fileName = QDir(folder).filePath(ConfigFileName);
    const QString found = FindFileIgnoringCase(fileName);
    return found.isEmpty() ? fileName : found;
}

TOperatorData::TOperatorData() : TOperatorData(ConfigFileIn(QCoreApplication::applicationDirPath())) {}

TOperatorData::TOperatorData(QString sConfigIni) : FConfigIni(std::move(sConfigIni)) {
    Reset();
}

void TOperatorData::Reset() {
    FAAMVA_Format = false;
    FAAMVA_2D_Format = false;
    AAMVA_2D_Version = 0;
    bAllDataRead = false;
    sRawData.clear();
    sDebugData.clear();
    ClearParsedFields();
    FAAMVA_2D_ValueList.clear();
    ReadTags();
}

void TOperatorData::ReadTags() {
    FTags = {};
    // A missing file gives the default tags; one that cannot be read gives none, so that
    // nothing is found in a barcode.
    std::optional<TIniFile> ini;
    if (!QFileInfo::exists(FConfigIni)) {
        ini = TIniFile::FromText({});
    } else {
        try {
            ini = TIniFile::Load(FConfigIni);
        } catch (const EIniFileError&) {
            return;
        }
    }
    FTags[0] = ReadVersionTags(*ini, "AAMVA2D_V1", Version1TagKeys);
    FTags[1] = ReadVersionTags(*ini, "AAMVA2D_V2", Version2TagKeys);
    FTags[2] = ReadVersionTags(*ini, "AAMVA2D_V3", Version3TagKeys);
    FTags[1].Number = FTags[2].Number;
}

void TOperatorData::ClearParsedFields() {
    for (QString* field :
         {&sNumber, &sNumberOverFlow, &sClass, &sExpirationDate, &sFName, &sMName, &sLName, &sSuffix, &sDob,
          &sSex, &sHgt, &sWgt, &sEyeClr, &sHairClr, &sAddress, &sCity, &sState, &sZip}) {
        field->clear();
    }
    FDOB = QDate();
}

void TOperatorData::SetAAMVA_Format(bool value) {
    FAAMVA_Format = value;
    FAAMVA_2D_Format = false;
}

void TOperatorData::SetAAMVA_2D_Format(bool value) {
    FAAMVA_2D_Format = value;
    FAAMVA_Format = false;
}

bool TOperatorData::SetFormatOf(const QString& sTempData) {
    const QStringView text = WithoutByteOrderMark(sTempData);
    SetAAMVA_Format(text.startsWith(u'%'));
    if (!FAAMVA_Format) {
        SetAAMVA_2D_Format(text.startsWith(u'@'));
    }
    return FAAMVA_Format || FAAMVA_2D_Format;
}

bool TOperatorData::IsAllDataRead(const QString& sTempData) const {
    if (FAAMVA_Format) {
        return sTempData.count(EndSentinel) == 3;
    }
    return FAAMVA_2D_Format && IsBarcodeComplete(WithoutByteOrderMark(sTempData));
}

void TOperatorData::ParseData() {
    if (!bAllDataRead) {
        return;
    }
    ClearParsedFields();
    if (FAAMVA_Format) {
        ParseMagnetic();
        ApplyMagneticStateRules();
        ApplyMagneticDates();
    } else if (FAAMVA_2D_Format) {
        ParseBarcode();
        ApplyBarcodeStateRules();
    }
}

// ---- Magnetic stripe.

void TOperatorData::ParseMagnetic() {
    const QList<QStringView> tracks = WithoutByteOrderMark(sRawData).split(EndSentinel);
    // A reader may end each track with a line break.
    const auto track = [&tracks](qsizetype index) {
        return index < tracks.size() ? tracks[index].trimmed() : QStringView();
    };
    ParseTrack1(track(0));
    ParseTrack2(track(1));
    ParseTrack3(track(2));
}

void TOperatorData::ParseTrack1(QStringView track) {
    TTrackReader reader(track);
    reader.Skip(1);  // start sentinel
    sState = reader.Take(2);
    sCity = reader.TakeField(FieldSeparator, 13);
    const QString name = reader.TakeField(FieldSeparator, 35);
    const auto namePart = [&name](int first, int last) {
        return CleanName(name.section(NameSeparator, first, last).replace(NameSeparator, u' '));
    };
    sLName = namePart(0, 0);
    sFName = namePart(1, 1);
    sMName = namePart(2, -1);
    if (sLName.isEmpty() && !sMName.isEmpty()) {
        sLName = std::exchange(sMName, QString());
    }
    sAddress = reader.RestUpTo(FieldSeparator).replace(NameSeparator, u' ').simplified();
}

void TOperatorData::ParseTrack2(QStringView track) {
    TTrackReader reader(track);
    reader.Skip(7);  // start sentinel and issuer number
    sNumber = reader.TakeField(Track2FieldSeparator, 13);
    sExpirationDate = reader.Take(4);  // YYMM
    sDob = reader.Take(8);             // CCYYMMDD
    sNumberOverFlow = reader.RestUpTo(Track2FieldSeparator);
}

void TOperatorData::ParseTrack3(QStringView track) {
    TTrackReader reader(track);
    reader.Skip(3);  // start sentinel and versions
    sZip = reader.Take(11).left(5);
    sClass = reader.Take(2);
    reader.Skip(10 + 4);  // restrictions and endorsements
    sSex = SexCode(reader.Take(1));
    sHgt = reader.Take(3);
    sWgt = reader.Take(3);
    sHairClr = reader.Take(3);
    sEyeClr = reader.Take(3);
}

void TOperatorData::ApplyMagneticStateRules() {
    if (sState.compare(u"FL", Qt::CaseInsensitive) == 0) {
        sNumber = LettersOfCodes(sNumber, 1, QStringLiteral("Florida")) + Copy(sNumber, 2).toString() +
                  sNumberOverFlow;
        // Florida writes an expiration code into the birth month and the birth month
        // into the expiration; put them back.
        const QString birthMonth = Copy(sDob, 4, 2).toString();
        const QString expirationMonth = Copy(sExpirationDate, 2, 2).toString();
        if (IsExpirationCode(birthMonth) && expirationMonth.size() == 2 &&
            !IsExpirationCode(expirationMonth)) {
            sDob.replace(4, 2, expirationMonth);
            sExpirationDate.replace(2, 2, birthMonth);
        }
    } else if (sState.compare(u"OH", Qt::CaseInsensitive) == 0) {
        sNumber = LettersOfCodes(sNumber, 2, QStringLiteral("Ohio")) + Copy(sNumber, 4).toString();
    }
}

void TOperatorData::ApplyMagneticDates() {
    const TCardDate birth = TCardDate::FromCCYYMMDD(sDob);
    sDob = birth.MMDDCCYY();
    FDOB = birth.Date();
    sExpirationDate = MagneticExpiration(sExpirationDate, birth);
}

// ---- Barcode.

const TAAMVA_2D_Tags& TOperatorData::TagsOf(int version) const {
    static const TAAMVA_2D_Tags none;
    return version >= 1 && version <= static_cast<int>(FTags.size()) ? FTags[version - 1] : none;
}

const TAAMVA_2D_Element* TOperatorData::FindElement(const QString& tag) const {
    if (tag.isEmpty()) {
        return nullptr;
    }
    const auto found = FAAMVA_2D_ValueList.find(tag);
    return found == FAAMVA_2D_ValueList.end() ? nullptr : &found->second;
}

// Cards pad their values with blanks; the debug text shows them as they are.
QString TOperatorData::Element(const QString& tag) const {
    const TAAMVA_2D_Element* element = FindElement(tag);
    return element ? element->sData.trimmed() : QString();
}

// Version 1 has a residence address besides the mailing address; it stands in for a
// mailing element that is present but blank.
QString TOperatorData::ElementOrResidence(const QString& tag, const QString& residenceTag) const {
    const TAAMVA_2D_Element* element = FindElement(tag);
    if (element && element->sData.trimmed().isEmpty() && !residenceTag.isEmpty()) {
        return Element(residenceTag);
    }
    return Element(tag);
}

void TOperatorData::ParseBarcode() {
    FAAMVA_2D_ValueList.clear();
    const QStringView raw = WithoutByteOrderMark(sRawData);
    const TBarcodeLayout layout = ReadBarcodeLayout(raw);
    AAMVA_2D_Version = layout.Version;
    for (const TSubfileSpan& subfile : layout.Subfiles) {
        AddElements(subfile.Elements(raw), raw[SeparatorIndex], raw[TerminatorIndex]);
    }
    // What the card got wrong comes first, then its elements.
    sDebugData.clear();
    for (const QString& note : layout.Notes) {
        sDebugData += note + DebugLineEnd;
    }
    for (const auto& [tag, element] : FAAMVA_2D_ValueList) {
        sDebugData += element.sTag + QStringLiteral(" = ") + element.sData + DebugLineEnd;
    }

    const TAAMVA_2D_Tags& tags = TagsOf(AAMVA_2D_Version);
    sNumber = Element(tags.Number);
    sClass = Element(tags.Class);
    sSuffix = Element(tags.Suffix);
    sState = Element(tags.State);
    sEyeClr = Element(tags.EyeColor);
    sHairClr = Element(tags.HairColor);
    const QString expiration = Element(tags.ExpirationDate);
    sExpirationDate =
        BeginsWithCentury(expiration) ? TCardDate::FromCCYYMMDD(expiration).MMDDCCYY() : expiration;
    const TCardDate birth = BarcodeDate(Element(tags.Dob));
    sDob = birth.MMDDCCYY();
    FDOB = birth.Date();
    sSex = SexCode(Element(tags.Sex).toUpper());
    sHgt = FeetAndInches(Element(tags.Height));
    sWgt = AAMVA_2D_Version == 3 ? PoundsOfWeightRange(Element(tags.Weight)) : Element(tags.Weight);
    sAddress = ElementOrResidence(tags.Address, tags.AddressRes);
    sCity = ElementOrResidence(tags.City, tags.CityRes);
    sZip = ElementOrResidence(tags.Zip, tags.ZipRes);
    ParseBarcodeNames(tags);
}

void TOperatorData::AddElements(QStringView subfile, QChar separator, QChar terminator) {
    for (const QStringView element : CutElements(subfile, separator, terminator)) {
        const QString tag = Copy(element, 0, 3).toString();
        FAAMVA_2D_ValueList.try_emplace(tag, tag, Copy(element, 3).toString());
    }
}

void TOperatorData::ParseBarcodeNames(const TAAMVA_2D_Tags& tags) {
    if (AAMVA_2D_Version < 3) {
        TNameSlots slots = BarcodeNameSlots(Element(tags.Name));
        sFName = std::move(slots.First);
        sMName = std::move(slots.Middle);
        sLName = std::move(slots.Last);
    } else {
        sLName = Element(tags.Name);
        std::tie(sFName, sMName) = CutAtFirstBlank(Element(tags.FirstName).replace(u',', u' '));
    }
    for (QString* name : {&sFName, &sMName, &sLName}) {
        *name = CleanName(*name);
    }
}

void TOperatorData::ApplyBarcodeStateRules() {
    if (AAMVA_2D_Version >= 3) {
        return;  // version 3 has separate name elements
    }
    const QString state = sState.toUpper();
    if (state == u"AZ" || state == u"FL" || state == u"MS" || state == u"MT" || state == u"WI") {
        // These states write the name as last, first, middle.
        QString last = std::move(sFName);
        sFName = std::move(sMName);
        sMName = std::move(sLName);
        sLName = std::move(last);
    } else if (state == u"VA") {
        QString last = std::exchange(sFName, QString());
        std::tie(sFName, sMName) = CutAtFirstBlank(sLName);
        sLName = std::move(last);
    }
}
