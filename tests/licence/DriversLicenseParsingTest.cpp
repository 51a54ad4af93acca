// The licence parser on synthetic scans laid out as the AAMVA card design standard
// describes them: the three magnetic tracks, and barcodes with the "@" LF RS CR
// header, "ANSI ", issuer number, version, number of entries and subfile designators.
#include "data/QvErrors.h"
#include "licence/utDriverLicenseInfo.h"
#include "licence/utDriversLicenseParsing.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// ---- Samples.

using TElements = std::vector<std::pair<QString, QString>>;

QString Digits(qsizetype value, int width) {
    return QString::number(value).rightJustified(width, u'0');
}

// A subfile: its type, the elements separated by LF, closed by CR.
QString Subfile(const QString& type, const TElements& elements) {
    QStringList parts;
    for (const auto& [tag, value] : elements) {
        parts << tag + value;
    }
    return type + parts.join(u'\n') + u'\r';
}

// The standard has the jurisdiction version from version 3 on; real version-2 cards
// carry it too.
QString Barcode(int version, const QStringList& subfiles, std::optional<int> jurisdictionVersion) {
    QString header = QStringLiteral("@\n\x1e\rANSI 636000") + Digits(version, 2);
    if (jurisdictionVersion) {
        header += Digits(*jurisdictionVersion, 2);
    }
    header += Digits(subfiles.size(), 2);
    qsizetype offset = header.size() + 10 * subfiles.size();
    QString designators;
    for (const QString& subfile : subfiles) {
        designators += subfile.left(2) + Digits(offset, 4) + Digits(subfile.size(), 4);
        offset += subfile.size();
    }
    return header + designators + subfiles.join(QString());
}

QString Barcode(int version, const QStringList& subfiles) {
    return Barcode(version, subfiles, version >= 3 ? std::optional(0) : std::nullopt);
}

// The same barcode with other numbers in the designator at the given index.
QString Declaring(QString barcode, qsizetype designatorAt, int offset, int length) {
    return barcode.replace(designatorAt + 2, 8, Digits(offset, 4) + Digits(length, 4));
}

// A card subfile ending with the document discriminator and inventory number, as real
// cards carry more elements than a test needs (a barcode is complete only with three
// data element separators).
QString Barcode(int version, TElements elements) {
    elements.emplace_back("DCF", "0123456789");
    elements.emplace_back("DCK", "A1B2C3");
    return Barcode(version, {Subfile("DL", elements)});
}

// The three tracks of a magnetic stripe; each test changes what it is about.
struct TStripe {
    QString State = "GA", City = "ATLANTA", Name = "DOE$JOHN$MICHAEL", Address = "1 MAIN ST";
    QString Number = "123456789", Expiration = "1508", Birth = "19700704", Overflow = "";
    QString Postal = "30301-1234 ", Class = "C ", Sex = "1", Height = "510", Weight = "180", Hair = "BRO",
            Eye = "BLU";
    QString LineBreak = "";  // that a reader sends after each track

    // A field shorter than its maximum length ends with the field separator.
    static QString Field(const QString& value, qsizetype maxLength) {
        return value.size() < maxLength ? value + u'^' : value;
    }

    QString Text() const {
        const QString track1 = "%" + State + Field(City, 13) + Field(Name, 35) + Address + "^?" + LineBreak;
        const QString track2 = ";636010" + Number + "=" + Expiration + Birth + Overflow + "=?" + LineBreak;
        const QString track3 = "%01" + Postal + Class + "RESTRICTNS" + "ENDR" + Sex + Height + Weight + Hair +
                               Eye + "?" + LineBreak;
        return track1 + track2 + track3;
    }
};

// ---- Reading the parsed fields by name, so that the case tables stay readable.

const std::map<QString, QString TOperatorData::*>& Fields() {
    static const std::map<QString, QString TOperatorData::*> fields{
        {"sNumber", &TOperatorData::sNumber},
        {"sNumberOverFlow", &TOperatorData::sNumberOverFlow},
        {"sClass", &TOperatorData::sClass},
        {"sExpirationDate", &TOperatorData::sExpirationDate},
        {"sFName", &TOperatorData::sFName},
        {"sMName", &TOperatorData::sMName},
        {"sLName", &TOperatorData::sLName},
        {"sSuffix", &TOperatorData::sSuffix},
        {"sDob", &TOperatorData::sDob},
        {"sSex", &TOperatorData::sSex},
        {"sHgt", &TOperatorData::sHgt},
        {"sWgt", &TOperatorData::sWgt},
        {"sEyeClr", &TOperatorData::sEyeClr},
        {"sHairClr", &TOperatorData::sHairClr},
        {"sAddress", &TOperatorData::sAddress},
        {"sCity", &TOperatorData::sCity},
        {"sState", &TOperatorData::sState},
        {"sZip", &TOperatorData::sZip},
        {"sDebugData", &TOperatorData::sDebugData},
    };
    return fields;
}

QString Field(const TOperatorData& data, const QString& name) {
    return name == u"DOB" ? data.DOB().toString(Qt::ISODate) : data.*Fields().at(name);
}

using TExpected = std::vector<std::pair<QString, QString>>;

void ExpectFields(const TOperatorData& data, const TExpected& expected) {
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(Field(data, name), value) << name.toStdString();
    }
}

void ExpectNothingParsed(const TOperatorData& data) {
    for (const auto& [name, member] : Fields()) {
        if (name != u"sDebugData") {
            EXPECT_EQ(data.*member, QString()) << name.toStdString();
        }
    }
    EXPECT_TRUE(data.DOB().isNull());
}

void ExpectSameParse(const TOperatorData& actual, const TOperatorData& expected) {
    for (const auto& [name, member] : Fields()) {
        EXPECT_EQ(actual.*member, expected.*member) << name.toStdString();
    }
    EXPECT_EQ(actual.DOB(), expected.DOB());
}

class TLicenceParsing : public ::testing::Test {
protected:
    // Without a tag file the default tags apply.
    QString TagFile() const { return FFolder.filePath(TOperatorData::ConfigFileName); }

    TOperatorData Parse(const QString& text, bool magnetic) const {
        TOperatorData data(TagFile());
        if (magnetic) {
            data.SetAAMVA_Format(true);
        } else {
            data.SetAAMVA_2D_Format(true);
        }
        data.bAllDataRead = data.IsAllDataRead(text);
        EXPECT_TRUE(data.bAllDataRead) << "incomplete sample";
        data.sRawData = text;
        data.ParseData();
        return data;
    }
    TOperatorData ParseBarcode(const QString& text) const { return Parse(text, false); }
    TOperatorData ParseStripe(const TStripe& stripe) const { return Parse(stripe.Text(), true); }

    struct TStripeCase {
        const char* Title;
        TStripe Stripe;
        TExpected Expected;
    };
    void ExpectStripeCases(const std::vector<TStripeCase>& cases) const {
        for (const TStripeCase& test : cases) {
            SCOPED_TRACE(test.Title);
            ExpectFields(ParseStripe(test.Stripe), test.Expected);
        }
    }

    void WriteTagFile(const QByteArray& content) const {
        QFile file(TagFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir FFolder;
};

// ---- Completeness.

TEST_F(TLicenceParsing, MagneticStripeIsCompleteWithExactlyThreeEndSentinels) {
    TOperatorData data(TagFile());
    const QString stripe = TStripe().Text();
    EXPECT_FALSE(data.IsAllDataRead(stripe)) << "no format set";
    data.SetAAMVA_Format(true);
    EXPECT_TRUE(data.IsAllDataRead(stripe));
    EXPECT_FALSE(data.IsAllDataRead(stripe.left(stripe.lastIndexOf(u'?'))));
    EXPECT_FALSE(data.IsAllDataRead(stripe + u'?'));
    data.SetAAMVA_2D_Format(true);
    EXPECT_FALSE(data.AAMVA_Format());
    EXPECT_FALSE(data.IsAllDataRead(stripe));
}

TEST_F(TLicenceParsing, BarcodeOfEitherHeaderLayoutIsCompleteOnceAllSubfilesHaveArrived) {
    TOperatorData data(TagFile());
    data.SetAAMVA_2D_Format(true);
    const TElements elements{{"DAQ", "D1234567"}, {"DAJ", "GA"}, {"DBB", "19700704"}};
    struct TCase {
        const char* Title;
        int Version;
        std::optional<int> JurisdictionVersion;
    };
    const std::vector<TCase> cases{
        {"version 1", 1, std::nullopt},
        {"version 2 with jurisdiction version 00", 2, 0},
        {"version 2 with jurisdiction version 01", 2, 1},
        {"version 2 without jurisdiction version", 2, std::nullopt},
        {"version 3", 3, 0},
        {"version 3 without jurisdiction version", 3, std::nullopt},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Title);
        const QString barcode = Barcode(
            test.Version, {Subfile("DL", elements), Subfile("ZG", {{"ZGA", "LOCAL"}, {"DAZ", "BRO"}})},
            test.JurisdictionVersion);
        for (qsizetype length = 0; length < barcode.size(); ++length) {
            ASSERT_FALSE(data.IsAllDataRead(barcode.left(length))) << "prefix of " << length;
        }
        EXPECT_TRUE(data.IsAllDataRead(barcode));
        EXPECT_TRUE(data.IsAllDataRead(barcode + u'\n')) << "a reader's closing line feed";
        const TOperatorData parsed = ParseBarcode(barcode);
        EXPECT_EQ(parsed.AAMVA_2D_Version, test.Version);
        EXPECT_EQ(parsed.sDebugData,
                  "DAJ = GA\n\rDAQ = D1234567\n\rDAZ = BRO\n\rDBB = 19700704\n\rZGA = LOCAL\n\r");
        ExpectFields(parsed, {{"sNumber", "D1234567"}, {"sHairClr", "BRO"}, {"DOB", "1970-07-04"}});
    }
    EXPECT_FALSE(data.IsAllDataRead(Barcode(4, elements))) << "version 4 and later are never complete";
    EXPECT_FALSE(data.IsAllDataRead(Barcode(10, elements)));
}

TEST_F(TLicenceParsing, BarcodeWithUnreadableHeaderIsNeverComplete) {
    TOperatorData data(TagFile());
    data.SetAAMVA_2D_Format(true);
    const QString barcode =
        Barcode(1, {{"DAQ", "D1234567"}, {"DAA", "DOE"}, {"DAJ", "GA"}, {"DAK", "30301"}});
    const auto changed = [&barcode](qsizetype index, const QString& text) {
        return QString(barcode).replace(index, text.size(), text);
    };
    EXPECT_TRUE(data.IsAllDataRead(barcode));
    EXPECT_FALSE(data.IsAllDataRead(changed(15, "0A"))) << "version";
    EXPECT_FALSE(data.IsAllDataRead(changed(15, "00"))) << "version 0";
    EXPECT_FALSE(data.IsAllDataRead(changed(17, "00"))) << "no entries";
    EXPECT_FALSE(data.IsAllDataRead(changed(21, "-001"))) << "offset";
    EXPECT_FALSE(data.IsAllDataRead(QString(barcode).replace(u'\n', u'\t').replace(1, 1, u'\n')))
        << "fewer than three data element separators";
    EXPECT_FALSE(data.IsAllDataRead("@\n\x1e"));
}

// ---- Barcode fields.

TEST_F(TLicenceParsing, BarcodeNamesFollowVersionAndState) {
    const QString name = "DOE,JOHN,MICHAEL";
    struct TCase {
        const char* Title;
        int Version;
        TElements Elements;
        QString First, Middle, Last;
    };
    const std::vector<TCase> cases{
        {"commas, no state rule", 1, {{"DAA", name}, {"DAJ", "GA"}}, "DOE", "JOHN", "MICHAEL"},
        {"commas, rotated", 1, {{"DAA", name}, {"DAJ", "AZ"}}, "JOHN", "MICHAEL", "DOE"},
        {"state compared without case", 2, {{"DAA", name}, {"DAJ", "fl"}}, "JOHN", "MICHAEL", "DOE"},
        {"rotated in MS", 2, {{"DAA", name}, {"DAJ", "MS"}}, "JOHN", "MICHAEL", "DOE"},
        {"rotated in MT", 1, {{"DAA", name}, {"DAJ", "MT"}}, "JOHN", "MICHAEL", "DOE"},
        {"rotated in WI", 1, {{"DAA", name}, {"DAJ", "WI"}}, "JOHN", "MICHAEL", "DOE"},
        {"no rule for OH barcodes", 1, {{"DAA", name}, {"DAJ", "OH"}}, "DOE", "JOHN", "MICHAEL"},
        {"Virginia", 1, {{"DAA", "DOE,JOHN MICHAEL"}, {"DAJ", "VA"}}, "JOHN", "MICHAEL", "DOE"},
        {"Virginia, blanks trimmed",
         2,
         {{"DAA", "DOE , JOHN  MICHAEL "}, {"DAJ", "VA"}},
         "JOHN",
         "MICHAEL",
         "DOE"},
        {"blanks", 1, {{"DAA", "JOHN MICHAEL DOE SMITH"}}, "JOHN", "MICHAEL", "DOE SMITH"},
        {"two words are first and last", 1, {{"DAA", "JOHN DOE"}}, "JOHN", "", "DOE"},
        {"one word is the last name", 2, {{"DAA", "DOE"}}, "", "", "DOE"},
        {"comma after first and middle", 1, {{"DAA", "JOHN MICHAEL,DOE"}}, "JOHN", "MICHAEL", "DOE"},
        {"trailing comma removed", 1, {{"DAA", "JOHN,MICHAEL,DOE,"}}, "JOHN", "MICHAEL", "DOE"},
        {"version 3", 3, {{"DCS", "DOE"}, {"DCT", "JOHN MICHAEL"}, {"DAJ", "AZ"}}, "JOHN", "MICHAEL", "DOE"},
        {"version 3, one first name",
         3,
         {{"DCS", " DOE "}, {"DCT", "JOHN"}, {"DAJ", "VA"}},
         "JOHN",
         "",
         "DOE"},
        {"version 3, given names cut at a comma",
         3,
         {{"DCS", "ROE"}, {"DCT", "MARY,ANN"}},
         "MARY",
         "ANN",
         "ROE"},
        {"version 3, two middle names",
         3,
         {{"DCS", "ROE"}, {"DCT", "MARY, ANN,LEE "}},
         "MARY",
         "ANN LEE",
         "ROE"},
        {"padding is no name", 1, {{"DAA", "JOHN DOE      "}}, "JOHN", "", "DOE"},
        {"suffix after the middle name",
         1,
         {{"DAA", "DOE,JOHN,MICHAEL,JR"}, {"DAJ", "WI"}},
         "JOHN",
         "MICHAEL JR",
         "DOE"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Title);
        const TOperatorData data = ParseBarcode(Barcode(test.Version, test.Elements));
        EXPECT_EQ(data.AAMVA_2D_Version, test.Version);
        ExpectFields(data, {{"sFName", test.First}, {"sMName", test.Middle}, {"sLName", test.Last}});
    }
}

TEST_F(TLicenceParsing, BarcodeFieldsAreConvertedPerVersion) {
    struct TCase {
        const char* Title;
        int Version;
        TElements Elements;
        TExpected Expected;
    };
    const std::vector<TCase> cases{
        {"version 1 tags",
         1,
         {{"DAQ", "D1234567"},
          {"DAR", "C"},
          {"DCA", "X"},
          {"DAU", "070 IN"},
          {"DAW", "4"},
          {"DCU", "JR"},
          {"DAY", "BLU"},
          {"DAZ", "BRO"},
          {"DAG", "1 MAIN ST"},
          {"DAI", "ATLANTA"},
          {"DAJ", "GA"},
          {"DAK", "30301"}},
         {{"sNumber", "D1234567"},
          {"sClass", "C"},
          {"sHgt", "510"},
          {"sWgt", "4"},
          {"sSuffix", "JR"},
          {"sEyeClr", "BLU"},
          {"sHairClr", "BRO"},
          {"sAddress", "1 MAIN ST"},
          {"sCity", "ATLANTA"},
          {"sState", "GA"},
          {"sZip", "30301"}}},
        {"version 2 tags",
         2,
         {{"DAQ", "D7"}, {"DAR", "X"}, {"DCA", "D"}, {"DAW", "175"}},
         {{"sNumber", "D7"}, {"sClass", "D"}, {"sWgt", "175"}}},
        {"height in centimetres", 3, {{"DAU", "178 CM"}}, {{"sHgt", "510"}}},
        {"centimetres rounded to the nearest inch", 3, {{"DAU", "170 cm"}}, {{"sHgt", "507"}}},
        {"unit in lower case", 3, {{"DAU", "060 in"}}, {{"sHgt", "500"}}},
        {"height without unit stays", 1, {{"DAU", "5-10"}}, {{"sHgt", "5-10"}}},
        {"height without a blank", 1, {{"DAU", "070IN"}}, {{"sHgt", "510"}}},
        {"height without a number", 1, {{"DAU", "IN"}}, {{"sHgt", "000"}}},
        {"weight range 4", 3, {{"DCE", "4"}}, {{"sWgt", "176"}}},
        {"weight range 0", 3, {{"DCE", "0"}}, {{"sWgt", "35"}}},
        {"weight range 9", 3, {{"DCE", "9"}}, {{"sWgt", "321"}}},
        {"no weight range", 3, {{"DCE", "10"}}, {{"sWgt", "10"}}},
        {"sex 2", 3, {{"DBC", "2"}}, {{"sSex", "F"}}},
        {"sex 1", 1, {{"DBC", "1"}}, {{"sSex", "M"}}},
        {"sex in lower case", 2, {{"DBC", "f"}}, {{"sSex", "F"}}},
        {"other sex code", 3, {{"DBC", "x"}}, {{"sSex", "X"}}},
        {"dates CCYYMMDD",
         3,
         {{"DBA", "20150704"}, {"DBB", "19700704"}},
         {{"sExpirationDate", "07042015"}, {"sDob", "07041970"}, {"DOB", "1970-07-04"}}},
        {"dates MMDDCCYY",
         2,
         {{"DBA", "07042015"}, {"DBB", "02291972"}},
         {{"sExpirationDate", "07042015"}, {"sDob", "02291972"}, {"DOB", "1972-02-29"}}},
        {"invalid birth date", 1, {{"DBB", "19701304"}}, {{"sDob", "13041970"}, {"DOB", ""}}},
        {"birth date not a number", 1, {{"DBB", "1970O7O4"}}, {{"sDob", "O7O41970"}, {"DOB", ""}}},
        {"blank address falls back to residence",
         1,
         {{"DAG", "  "},
          {"DAL", "9 FARM RD"},
          {"DAI", ""},
          {"DAN", "SPRINGFIELD"},
          {"DAK", "30301"},
          {"DAP", "99999"}},
         {{"sAddress", "9 FARM RD"}, {"sCity", "SPRINGFIELD"}, {"sZip", "30301"}}},
        {"missing address has no fallback", 1, {{"DAL", "9 FARM RD"}}, {{"sAddress", ""}}},
        {"no residence fallback in version 2", 2, {{"DAG", " "}, {"DAL", "9 FARM RD"}}, {{"sAddress", ""}}},
        {"padding dropped",
         3,
         {{"DAQ", " D1234567   "},
          {"DCA", "D "},
          {"DAG", "1 MAIN ST    "},
          {"DAI", "ATLANTA     "},
          {"DAJ", "GA "},
          {"DAK", "303011234  "},
          {"DBB", "19700704 "},
          {"DBC", "2 "},
          {"DCE", " 4"}},
         {{"sNumber", "D1234567"},
          {"sClass", "D"},
          {"sAddress", "1 MAIN ST"},
          {"sCity", "ATLANTA"},
          {"sState", "GA"},
          {"sZip", "303011234"},
          {"DOB", "1970-07-04"},
          {"sSex", "F"},
          {"sWgt", "176"}}},
        {"first occurrence wins, tags without case",
         1,
         {{"daq", "FIRST"}, {"DAQ", "SECOND"}, {"DAJ", "GA"}},
         {{"sNumber", "FIRST"},
          {"sDebugData", "DAJ = GA\n\rdaq = FIRST\n\rDCF = 0123456789\n\rDCK = A1B2C3\n\r"}}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Title);
        ExpectFields(ParseBarcode(Barcode(test.Version, test.Elements)), test.Expected);
    }
}

TEST_F(TLicenceParsing, BarcodeElementsComeFromBothSubfiles) {
    const QString barcode = Barcode(3, {Subfile("DL", {{"DCS", "DOE"}, {"DCT", "JOHN"}, {"DAJ", "GA"}}),
                                        Subfile("ZG", {{"ZGA", "LOCAL"}, {"DAZ", "BRO"}, {"DAQ", "D7"}})});
    ExpectFields(
        ParseBarcode(barcode + u'\n'),
        {{"sFName", "JOHN"}, {"sLName", "DOE"}, {"sHairClr", "BRO"}, {"sNumber", "D7"}, {"sState", "GA"}});

    const QString oneElement = Barcode(3, {Subfile("DL", {{"DCS", "DOE"}, {"DCT", "JOHN"}, {"DAJ", "GA"}}),
                                           Subfile("ZG", {{"DAZ", "BRO"}})});
    EXPECT_EQ(ParseBarcode(oneElement).sHairClr, "BRO") << "a subfile of one element";
}

// Readers that turn CR into LF make the header name LF as both separator and terminator.
TEST_F(TLicenceParsing, BarcodeWhoseTerminatorIsItsSeparatorEndsSubfilesAtTheirDeclaredLength) {
    const QString card = Barcode(3, {Subfile("DL", {{"DAQ", "D7"},
                                                    {"DCS", "DOE"},
                                                    {"DCT", "JOHN"},
                                                    {"DAG", "1 MAIN ST"},
                                                    {"DBB", "19700704"},
                                                    {"DBA", "20300704"}}),
                                     Subfile("ZG", {{"ZGA", "LOCAL"}, {"DAZ", "BRO"}})})
                             .replace(u'\r', u'\n');
    ASSERT_TRUE(card.startsWith(QStringLiteral("@\n\x1e\nANSI ")));
    TOperatorData data(TagFile());
    data.SetAAMVA_2D_Format(true);
    for (qsizetype length = 0; length < card.size(); ++length)
        ASSERT_FALSE(data.IsAllDataRead(card.left(length))) << "prefix of " << length;
    EXPECT_TRUE(data.IsAllDataRead(card));
    const TOperatorData parsed = ParseBarcode(card);
    EXPECT_EQ(parsed.sDebugData,
              "DAG = 1 MAIN ST\n\rDAQ = D7\n\rDAZ = BRO\n\rDBA = 20300704\n\rDBB = 19700704\n\rDCS = DOE\n\r"
              "DCT = JOHN\n\rZGA = LOCAL\n\r")
        << "no disagreement noted, every element read";
    ExpectFields(parsed, {{"sNumber", "D7"},
                          {"sLName", "DOE"},
                          {"sFName", "JOHN"},
                          {"sAddress", "1 MAIN ST"},
                          {"sExpirationDate", "07042030"},
                          {"DOB", "1970-07-04"},
                          {"sHairClr", "BRO"}});
}

TEST_F(TLicenceParsing, BarcodeOfVersion4YieldsNoFields) {
    const QString barcode = Barcode(4, {{"DCS", "DOE"}, {"DCT", "JOHN"}, {"DAJ", "GA"}});
    TOperatorData data(TagFile());
    data.SetAAMVA_2D_Format(true);
    data.sRawData = barcode;
    data.ParseData();
    EXPECT_EQ(data.sDebugData, QString()) << "nothing parsed before all data is read";

    data.bAllDataRead = true;  // even when forced, a later version's tags are unknown
    data.ParseData();
    EXPECT_EQ(data.AAMVA_2D_Version, 4);
    EXPECT_EQ(data.sDebugData, "DAJ = GA\n\rDCF = 0123456789\n\rDCK = A1B2C3\n\rDCS = DOE\n\rDCT = JOHN\n\r");
    ExpectFields(data, {{"sLName", ""}, {"sFName", ""}, {"sState", ""}});
}

TEST_F(TLicenceParsing, BarcodeThatDisagreesWithItsHeaderIsReadAsFarAsItGoes) {
    // The second subfile's type also stands in a name of the first.
    const QString card =
        Barcode(3, {Subfile("DL", {{"DAQ", "D7"}, {"DCS", "ZAMORA"}, {"DAJ", "GA"}, {"DCK", "A1B2C3"}}),
                    Subfile("ZA", {{"ZAA", "LOCAL"}, {"DAZ", "BRO"}})});
    constexpr qsizetype dlDesignator = 21, zaDesignator = 31;
    const qsizetype dlOffset = card.indexOf("DLDAQ"), zaOffset = card.indexOf("ZAZAA");
    ASSERT_EQ(dlOffset, 41);
    ASSERT_EQ(zaOffset, 75);
    const qsizetype dlLength = zaOffset - dlOffset, zaLength = card.size() - zaOffset;
    const QString dlElements = "DAJ = GA\n\rDAQ = D7\n\rDCK = A1B2C3\n\rDCS = ZAMORA\n\r";
    const QString allElements =
        "DAJ = GA\n\rDAQ = D7\n\rDAZ = BRO\n\rDCK = A1B2C3\n\rDCS = ZAMORA\n\rZAA = LOCAL\n\r";
    constexpr qsizetype never = std::numeric_limits<qsizetype>::max();
    struct TCase {
        const char* Title;
        QString Text;
        qsizetype CompleteFrom;  // the length from which on it is complete
        QString DebugData;       // what was wrong, then the elements read
    };
    const std::vector<TCase> cases{
        {"first offset past the data", Declaring(card, dlDesignator, 9000, dlLength), card.size(),
         "Subfile DL begins at 41, not at its declared offset 9000.\n\r" + allElements},
        {"first offset one too far", Declaring(card, dlDesignator, dlOffset + 1, dlLength), card.size(),
         "Subfile DL begins at 41, not at its declared offset 42.\n\r" + allElements},
        {"first length runs into the second subfile", Declaring(card, dlDesignator, dlOffset, dlLength + 10),
         card.size(), "Subfile DL declares a length of 44 but ends after 34 characters.\n\r" + allElements},
        {"first length without the segment terminator", Declaring(card, dlDesignator, dlOffset, dlLength - 1),
         card.size(), "Subfile DL does not end with a segment terminator.\n\r" + allElements},
        {"second offset past the data", Declaring(card, zaDesignator, 9999, zaLength), card.size(),
         "Subfile ZA begins at 75, not at its declared offset 9999.\n\r" + allElements},
        {"second offset into the header", Declaring(card, zaDesignator, 0, zaLength), card.size(),
         "Subfile ZA begins at 75, not at its declared offset 0.\n\r" + allElements},
        {"last length longer than the payload", Declaring(card, zaDesignator, zaOffset, 400), card.size(),
         "Subfile ZA declares a length of 400 but ends after 18 characters.\n\r" + allElements},
        {"second subfile of another type", QString(card).replace(zaDesignator, 2, "ZX"), card.size(),
         "Subfile ZX is not at its declared offset 75; read from there.\n\r" + allElements},
        {"second designator unreadable", QString(card).replace(zaDesignator + 2, 4, "00X7"), zaOffset,
         "The designator of subfile 2 cannot be read: \"ZA00X70018\".\n\r" + dlElements},
        {"last terminator missing: waits, and a forced parse reads what is there", card.chopped(1), never,
         "Subfile ZA declares a length of 18, but the data ends after 17.\n\r" + allElements},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Title);
        TOperatorData data(TagFile());
        data.SetAAMVA_2D_Format(true);
        for (qsizetype length = 0; length <= test.Text.size(); ++length) {
            ASSERT_EQ(data.IsAllDataRead(test.Text.left(length)), length >= test.CompleteFrom)
                << "prefix of " << length;
        }
        data.sRawData = test.Text;
        data.bAllDataRead = true;
        data.ParseData();
        EXPECT_EQ(data.sDebugData, test.DebugData);
        ExpectFields(data, {{"sNumber", "D7"}, {"sLName", "ZAMORA"}, {"sState", "GA"}});
    }
}

TEST_F(TLicenceParsing, ByteOrderMarkBeforeTheScanIsSkipped) {
    const QString barcode = Barcode(3, {{"DAQ", "D7"}, {"DCS", "DOE"}, {"DAJ", "GA"}});
    const QString stripe = TStripe().Text();
    const std::vector<std::tuple<QString, bool, TOperatorData>> scans{
        {barcode, false, ParseBarcode(barcode)},
        {stripe, true, ParseStripe(TStripe())},
    };
    for (const QString& mark : {QString(QChar(0xFEFF)), QStringLiteral("\u00EF\u00BB\u00BF")}) {
        for (const auto& [text, magnetic, withoutMark] : scans) {
            SCOPED_TRACE(mark.size() == 1 ? "decoded mark" : "mark as bytes");
            TOperatorData data(TagFile());
            ASSERT_TRUE(data.SetFormatOf(mark + text));
            EXPECT_EQ(data.AAMVA_Format(), magnetic);
            EXPECT_EQ(data.AAMVA_2D_Format(), !magnetic);
            data.bAllDataRead = data.IsAllDataRead(mark + text);
            EXPECT_TRUE(data.bAllDataRead);
            data.sRawData = mark + text;
            data.ParseData();
            EXPECT_EQ(data.sRawData, mark + text);
            data.sRawData = text;
            ExpectSameParse(data, withoutMark);
        }
    }
}

TEST_F(TLicenceParsing, ScanOfNeitherFormatClearsTheFormat) {
    TOperatorData data(TagFile());
    for (const QString& text : {QString(), QStringLiteral("X%@"), QStringLiteral("\uFEFF"),
                                QStringLiteral("\uFEFF\uFEFF@"), QStringLiteral(" @")}) {
        data.SetAAMVA_2D_Format(true);
        EXPECT_FALSE(data.SetFormatOf(text)) << text.toStdString();
        EXPECT_FALSE(data.AAMVA_Format());
        EXPECT_FALSE(data.AAMVA_2D_Format());
    }
}

// ---- Magnetic stripe.

TEST_F(TLicenceParsing, MagneticStripeFields) {
    const TStripe stripe;
    ExpectFields(ParseStripe(stripe), {{"sState", "GA"},
                                       {"sCity", "ATLANTA"},
                                       {"sLName", "DOE"},
                                       {"sFName", "JOHN"},
                                       {"sMName", "MICHAEL"},
                                       {"sAddress", "1 MAIN ST"},
                                       {"sNumber", "123456789"},
                                       {"sNumberOverFlow", ""},
                                       {"sExpirationDate", "082015"},
                                       {"sDob", "07041970"},
                                       {"DOB", "1970-07-04"},
                                       {"sZip", "30301"},
                                       {"sClass", "C"},
                                       {"sSex", "M"},
                                       {"sHgt", "510"},
                                       {"sWgt", "180"},
                                       {"sHairClr", "BRO"},
                                       {"sEyeClr", "BLU"}});

    ExpectStripeCases({
        {"address parts", {.Address = "1 MAIN ST$APT 2"}, {{"sAddress", "1 MAIN ST APT 2"}}},
        {"no last name", {.Name = "$JOHN$DOE"}, {{"sLName", "DOE"}, {"sFName", "JOHN"}, {"sMName", ""}}},
        {"commas and extra parts",
         {.Name = "DOE,$JOHN$A$B"},
         {{"sLName", "DOE"}, {"sFName", "JOHN"}, {"sMName", "A B"}}},
        {"blanks around the separators",
         {.City = "ATLANTA  ", .Name = " DOE $ JOHN $ MICHAEL ", .Address = " 1 MAIN ST $ APT 2 "},
         {{"sCity", "ATLANTA"},
          {"sLName", "DOE"},
          {"sFName", "JOHN"},
          {"sMName", "MICHAEL"},
          {"sAddress", "1 MAIN ST APT 2"}}},
        {"padded fields",
         {.Number = "123456    ", .Hair = "BR ", .Eye = " BL"},
         {{"sNumber", "123456"}, {"sHairClr", "BR"}, {"sEyeClr", "BL"}}},
        {"a line break after each track",
         {.LineBreak = "\r\n"},
         {{"sNumber", "123456789"}, {"sDob", "07041970"}, {"sZip", "30301"}, {"sEyeClr", "BLU"}}},
        {"city of full length",
         {.City = "SAN FRANCISCO", .Name = "DOE$JOHN"},
         {{"sCity", "SAN FRANCISCO"}, {"sLName", "DOE"}}},
        {"city of full length with separator",
         {.City = "SAN FRANCISCO^", .Name = "DOE$JOHN"},
         {{"sCity", "SAN FRANCISCO"}, {"sLName", "DOE"}}},
        {"name of full length",
         {.Name = "DOE$JOHN$" + QString(26, u'X')},
         {{"sMName", QString(26, u'X')}, {"sAddress", "1 MAIN ST"}}},
        {"long number with overflow",
         {.Number = "1234567890123", .Overflow = "45"},
         {{"sNumber", "1234567890123"}, {"sNumberOverFlow", "45"}, {"sDob", "07041970"}}},
        {"sex 2", {.Sex = "2"}, {{"sSex", "F"}}},
        {"no expiration", {.Expiration = "1577"}, {{"sExpirationDate", ""}}},
        {"expires on the birthday", {.Expiration = "1599"}, {{"sExpirationDate", "07042015"}}},
        {"expires at the end of the birth month", {.Expiration = "1588"}, {{"sExpirationDate", "07312015"}}},
        {"end of a leap February",
         {.Expiration = "1688", .Birth = "19720215"},
         {{"sExpirationDate", "02292016"}}},
        {"end of a common February",
         {.Expiration = "1588", .Birth = "19720215"},
         {{"sExpirationDate", "02282015"}}},
        {"invalid birth date", {.Birth = "19700732"}, {{"sDob", "07321970"}, {"DOB", ""}}},
    });
}

TEST_F(TLicenceParsing, FloridaAndOhioStripesDecodeLetterCodes) {
    ExpectStripeCases({
        {"Florida number",
         {.State = "FL", .Number = "0612345678901", .Overflow = "2"},
         {{"sNumber", "F123456789012"}, {"sExpirationDate", "082015"}}},
        {"Florida month fields exchanged",
         {.State = "fl", .Number = "06123", .Expiration = "1507", .Birth = "19709904"},
         {{"sNumber", "F123"}, {"sDob", "07041970"}, {"DOB", "1970-07-04"}, {"sExpirationDate", "07042015"}}},
        {"Florida month fields kept",
         {.State = "FL", .Number = "06123", .Expiration = "1577", .Birth = "19709904"},
         {{"sDob", "99041970"}, {"DOB", ""}, {"sExpirationDate", ""}}},
        {"Ohio number", {.State = "OH", .Number = "1819123456"}, {{"sNumber", "RS123456"}}},
        {"other states keep the number", {.State = "GA", .Number = "0612345"}, {{"sNumber", "0612345"}}},
    });
}

TEST_F(TLicenceParsing, StripeWithoutExpectedDigitsFailsWithConversionError) {
    const std::vector<std::pair<const char*, TStripe>> cases{
        {"Florida letter", {.State = "FL", .Number = "F123456"}},
        {"Florida, number too short", {.State = "FL", .Number = "6"}},
        {"Ohio second letter", {.State = "OH", .Number = "18S9123456"}},
        {"end of an invalid birth month", {.Expiration = "1588", .Birth = "19701304"}},
    };
    for (const auto& [title, stripe] : cases) {
        SCOPED_TRACE(title);
        try {
            ParseStripe(stripe);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& error) {
            EXPECT_FALSE(error.Message().isEmpty());
        }
    }
}

TEST_F(TLicenceParsing, TruncatedStripeParsesWhatIsThere) {
    TOperatorData data = Parse("%GAATLANTA^DOE$JOHN^???", true);
    ExpectFields(
        data, {{"sState", "GA"}, {"sLName", "DOE"}, {"sNumber", ""}, {"sExpirationDate", ""}, {"DOB", ""}});
}

// ---- Tag file, reset.

TEST_F(TLicenceParsing, TagFileNamesCompareWithoutCase) {
    WriteTagFile(
        "; site tags\r\n[aamva2d_v3]\r\n Lname = "
        "XLN\r\nfName=XFN\r\noln=XNO\r\n[AAMVA2D_V1]\r\nNAME=XNA\r\n");
    const TOperatorData v3 = ParseBarcode(Barcode(3, {{"XLN", "DOE"}, {"XFN", "JOHN"}, {"DCS", "SMITH"}}));
    ExpectFields(v3, {{"sLName", "DOE"}, {"sFName", "JOHN"}});
    const TOperatorData v2 = ParseBarcode(Barcode(2, {{"XNO", "D7"}, {"DAQ", "D8"}}));
    EXPECT_EQ(v2.sNumber, "D7") << "version 2 uses the version-3 number tag";
    const TOperatorData v1 = ParseBarcode(Barcode(1, {{"XNA", "JOHN DOE"}, {"DAQ", "D8"}}));
    ExpectFields(v1, {{"sFName", "JOHN"}, {"sLName", "DOE"}, {"sNumber", "D8"}});
}

TEST_F(TLicenceParsing, TagFileThatCannotBeOpenedFindsNothing) {
    ASSERT_TRUE(QDir(FFolder.path()).mkdir(TOperatorData::ConfigFileName));
    const TOperatorData data = ParseBarcode(Barcode(3, {{"DAQ", "D7"}, {"DCS", "DOE"}, {"DAJ", "GA"}}));
    ExpectNothingParsed(data);
    EXPECT_EQ(data.sDebugData, "DAJ = GA\n\rDAQ = D7\n\rDCF = 0123456789\n\rDCK = A1B2C3\n\rDCS = DOE\n\r");
}

TEST_F(TLicenceParsing, ResetForgetsTheScanAndRereadsTheTags) {
    TOperatorData data = ParseBarcode(Barcode(1, {{"DAA", "JOHN DOE"}, {"DBB", "19700704"}}));
    EXPECT_EQ(data.sLName, "DOE");
    WriteTagFile("[AAMVA2D_V1]\nNAME=XNA\n");
    data.Reset();
    EXPECT_FALSE(data.AAMVA_2D_Format());
    EXPECT_FALSE(data.bAllDataRead);
    EXPECT_EQ(data.AAMVA_2D_Version, 0);
    EXPECT_EQ(data.sRawData, QString());
    ExpectNothingParsed(data);
    EXPECT_EQ(data.sDebugData, QString());

    data.SetAAMVA_2D_Format(true);
    data.sRawData = Barcode(1, {{"DAA", "JOHN DOE"}, {"XNA", "JANE ROE"}});
    data.bAllDataRead = true;
    data.ParseData();
    EXPECT_EQ(data.sLName, "ROE");
}

TEST_F(TLicenceParsing, TagFileIsFoundWhateverTheCaseOfItsName) {
    const QDir folder(FFolder.path());
    EXPECT_EQ(TOperatorData::ConfigFileIn(folder.path()), folder.filePath("Pellomar.INI"));
    QFile file(folder.filePath("pellomar.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(TOperatorData::ConfigFileIn(folder.path()), folder.filePath("pellomar.ini"));
}

TEST(TQvDriverLicenseInfo, ClearEmptiesEveryProperty) {
    TQvDriverLicenseInfo info{"D7",      "JOHN", "M",     "DOE", QDate(1970, 7, 4), "M",      "1 MAIN ST",
                              "ATLANTA", "GA",   "30301", "C",   "07/04/2015",      "5'10\"", 180,
                              "BLU",     "BRO"};
    info.Clear();
    EXPECT_TRUE(info == TQvDriverLicenseInfo());
    EXPECT_EQ(info.Weight, 0);
    EXPECT_TRUE(info.DOB.isNull());
}

}  // namespace
