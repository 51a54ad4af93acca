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

#include <map>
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

QString Barcode(int version, const QStringList& subfiles) {
    QString header = QStringLiteral("@\n\x1e\rANSI 636000") + Digits(version, 2);
    if (version >= 3) {
        header += QStringLiteral("00");  // jurisdiction version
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

    // A field shorter than its maximum length ends with the field separator.
    static QString Field(const QString& value, qsizetype maxLength) {
        return value.size() < maxLength ? value + u'^' : value;
    }

    QString Text() const {
        const QString track1 = "%" + State + Field(City, 13) + Field(Name, 35) + Address + "^?";
        const QString track2 = ";636010" + Number + "=" + Expiration + Birth + Overflow + "=?";
        const QString track3 =
            "%01" + Postal + Class + "RESTRICTNS" + "ENDR" + Sex + Height + Weight + Hair + Eye + "?";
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

TEST_F(TLicenceParsing, BarcodeIsCompleteOnceAllSubfilesHaveArrived) {
    TOperatorData data(TagFile());
    data.SetAAMVA_2D_Format(true);
    const TElements elements{{"DAQ", "D1234567"}, {"DAA", "DOE,JOHN"}, {"DAJ", "GA"}};
    for (int version : {1, 2, 3}) {
        const QString barcode =
            Barcode(version, {Subfile("DL", elements), Subfile("ZG", {{"ZGA", "LOCAL"}, {"ZGB", "DATA"}})});
        SCOPED_TRACE(version);
        for (qsizetype length = 0; length < barcode.size(); ++length) {
            ASSERT_FALSE(data.IsAllDataRead(barcode.left(length))) << "prefix of " << length;
        }
        EXPECT_TRUE(data.IsAllDataRead(barcode));
        EXPECT_TRUE(data.IsAllDataRead(barcode + u'\n')) << "a reader's closing line feed";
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
    EXPECT_FALSE(data.IsAllDataRead(changed(25, "0000"))) << "subfile length 0";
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
        {"unit in lower case", 3, {{"DAU", "060 in"}}, {{"sHgt", "500"}}},
        {"height without unit stays", 1, {{"DAU", "5-10"}}, {{"sHgt", "5-10"}}},
        {"height without a blank is 0", 1, {{"DAU", "070IN"}}, {{"sHgt", "000"}}},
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
        {"no residence fallback in version 2", 2, {{"DAG", " "}, {"DAL", "9 FARM RD"}}, {{"sAddress", " "}}},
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
                                       {"sClass", "C "},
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
         {{"sLName", "DOE"}, {"sFName", "JOHN"}, {"sMName", "AB"}}},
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
