// The shared helpers: report numbers, ORDER BY texts, text utilities, and the dataset
// helpers against a real embedded site.

#include "data/QvDBCommon.h"
#include "data/QvErrors.h"
#include "data/WaitCursor.h"
#include "tests/data/TestSite.h"

#include <gtest/gtest.h>

namespace {

// Tests the shared database helpers: report-number parsing and normalizing, ORDER BY rewriting,
// small text utilities, and dataset helpers run against an embedded test site. Pure functions are
// driven by case tables. Dataset tests open queries through TTestSite and count the SQL-wait
// cursor through hooks that TCountingWaitCursor installs. Each helper call shows the cursor once
// and restores it once, also when the call throws. Text turns a QString into std::string so gtest
// can compare it with C strings and print it.
std::string Text(const QString& text) {
    return text.toStdString();
}

// ---- report numbers ----

TEST(ReportNumberTest, PartsAndNormalForm) {
    struct TCase {
        const char* Text;
        const char* Prefix;      // ReportNumberPrefix
        bool Valid;              // IsReportNumber, SplitReportNumber
        const char* Sequence;    // ReportNumberSequence
        const char* Normalized;  // NormalizeReportNumber
    };
    // A valid number is 1–4 letters, a two-digit year, three kind letters and an optional
    // sequence. Normalizing upper-cases it and pads the sequence to six characters with zeros
    // after its letters: "ab12" becomes AB0012, "12" becomes 000012. A longer sequence such as
    // 1234567 is not cut. Invalid texts come back unchanged, and the prefix is still reported when
    // 1–4 leading letters precede a digit (AB1XYZ5).
    const TCase cases[] = {
        {"abc15xyz12", "abc", true, "12", "ABC15XYZ000012"},
        {"ABC15XYZA7", "ABC", true, "A7", "ABC15XYZA00007"},
        {"ABC15XYZ", "ABC", true, "", "ABC15XYZ000000"},
        {"A15MNI1234567", "A", true, "1234567", "A15MNI1234567"},
        {"ABCD15MNIab12", "ABCD", true, "ab12", "ABCD15MNIAB0012"},
        {"ABC15XYZ123456", "ABC", true, "123456", "ABC15XYZ123456"},
        {"12XYZ34", "", false, "", "12XYZ34"},          // no prefix
        {"ABCDE15XYZ1", "", false, "", "ABCDE15XYZ1"},  // five-character prefix
        {"AB1XYZ5", "AB", false, "", "AB1XYZ5"},        // one year digit
        {"AB15XY", "AB", false, "", "AB15XY"},          // two kind letters
        {"AB15X1Z", "AB", false, "", "AB15X1Z"},        // a digit in the kind
        {"ABCXYZ", "", false, "", "ABCXYZ"},            // no digit at all
        {"", "", false, "", ""},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromLatin1(c.Text);
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Text(ReportNumberPrefix(text)), c.Prefix);
        EXPECT_EQ(IsReportNumber(text), c.Valid);
        EXPECT_EQ(Text(ReportNumberSequence(text)), c.Sequence);
        EXPECT_EQ(Text(NormalizeReportNumber(text)), c.Normalized);
        EXPECT_EQ(SplitReportNumber(text).has_value(), c.Valid);
    }
    // SplitReportNumber keeps the text's case and leading zeros.
    const std::optional<TReportNumber> parts = SplitReportNumber(QStringLiteral("abc15xyz0012"));
    ASSERT_TRUE(parts);
    EXPECT_EQ(Text(parts->Prefix + u'|' + parts->Year + u'|' + parts->Kind + u'|' + parts->Sequence),
              "abc|15|xyz|0012");
}

// ---- ORDER BY texts ----

TEST(OrderByTextTest, DirectionsAndMerges) {
    struct TCase {
        const char* Function;
        QString (*Apply)(const QString&, const QString&);
        const char* First;
        const char* Second;
        const char* Expected;
    };
    // Each lambda ignores the second argument so a one-argument helper fits the table's
    // two-argument function pointer. A capture-less lambda converts to it.
    const auto toggle = [](const QString& column, const QString&) { return ToggleSortDirection(column); };
    const auto toggleAll = [](const QString& orderBy, const QString&) {
        return ToggleOrderByDirections(orderBy);
    };
    const auto strip = [](const QString& column, const QString&) { return StripSortDirection(column); };
    // Only the last word counts as a direction, and a column with none gets DESC. toggleAll splits
    // at commas outside parentheses, upper-cases plain names and joins with a bare comma. strip
    // keeps the case. merge keeps the first list, upper-cased, then adds the second list's columns
    // not already present, compared without case or direction, so "FNAME ASC" and "dob desc" are
    // dropped.
    const TCase cases[] = {
        {"toggle", toggle, "LNAME", "", "LNAME DESC"},
        {"toggle", toggle, "LNAME DESC", "", "LNAME ASC"},
        {"toggle", toggle, "LNAME ASC", "", "LNAME DESC"},
        // Only the direction at the end is a direction.
        {"toggle", toggle, "[Item Description] DESC", "", "[Item Description] ASC"},
        {"toggle", toggle, "[Job Ascent] ASC", "", "[Job Ascent] DESC"},
        {"toggleAll", toggleAll, "LNAME, FNAME DESC", "", "LNAME DESC,FNAME ASC"},
        {"toggleAll", toggleAll, "lname asc", "", "LNAME DESC"},
        {"toggleAll", toggleAll, "ISNULL(LNAME, '') DESC, DOB", "", "ISNULL(LNAME, '') ASC,DOB DESC"},
        {"toggleAll", toggleAll, "", "", ""},
        {"strip", strip, "LNAME DESC", "", "LNAME"},
        {"strip", strip, "lname asc", "", "lname"},
        {"strip", strip, "LNAME", "", "LNAME"},
        {"strip", strip, "[Item Description] DESC", "", "[Item Description]"},
        {"merge", MergeOrderBy, "LNAME DESC", "lname, FNAME", "LNAME DESC,FNAME"},
        {"merge", MergeOrderBy, "LNAME", "FNAME DESC, MNAME", "LNAME,FNAME DESC,MNAME"},
        {"merge", MergeOrderBy, "", "FNAME", "FNAME"},
        {"merge", MergeOrderBy, "LNAME", "", "LNAME"},
        {"merge", MergeOrderBy, "lname ,fname", "FNAME ASC, DOB, dob desc", "LNAME,FNAME,DOB"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Function) + "(" + c.First + ", " + c.Second + ")");
        EXPECT_EQ(Text(c.Apply(QString::fromLatin1(c.First), QString::fromLatin1(c.Second))), c.Expected);
    }
}

// ---- text utilities ----

TEST(TextUtilityTest, FormatHeight) {
    // Only the digits count. The first digit is feet and the last two are inches, and a single
    // following digit is zero-padded: "59" gives 5'09", "61234" gives 6'34". Text without digits
    // gives an empty result.
    const std::pair<const char*, const char*> cases[] = {
        {"511", "5'11\""},    {"5-11", "5'11\""},  {"59", "5'09\""}, {"6", "6'00\""}, {" 6 ", "6'00\""},
        {"5'11\"", "5'11\""}, {"61234", "6'34\""}, {"", ""},         {"abc", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Text(FormatHeight(QString::fromLatin1(text))), expected) << text;
    }
}

// The argument order is pattern, then text. Matches may overlap and are case-sensitive, and an
// empty pattern counts 0.
TEST(TextUtilityTest, CountOccurrencesCountsOverlaps) {
    EXPECT_EQ(CountOccurrences(QStringLiteral("aa"), QStringLiteral("aaaa")), 3);
    EXPECT_EQ(CountOccurrences(QStringLiteral(","), QStringLiteral("a,b,,c")), 3);
    EXPECT_EQ(CountOccurrences(QStringLiteral("A"), QStringLiteral("aaa")), 0);
    EXPECT_EQ(CountOccurrences(QStringLiteral("abc"), QStringLiteral("ab")), 0);
    EXPECT_EQ(CountOccurrences(QString(), QStringLiteral("abc")), 0);
}

// Any character in Delimiters splits. A leading delimiter gives an empty first piece, while one
// trailing delimiter adds no empty last piece, so "," gives a single empty piece. The list is
// cleared first, dropping "left over", and the count returned equals its new size.
TEST(TextUtilityTest, SplitTextPiecesAndJoinList) {
    struct TCase {
        const char* Text;
        const char* Delimiters;
        TCaseMode CaseMode;
        bool Trim;
        QStringList Expected;
    };
    const TCase cases[] = {
        {"a,b;c", ",;", TCaseMode::None, false, {"a", "b", "c"}},
        {"a,,b", ",", TCaseMode::None, false, {"a", "", "b"}},
        {"a,b,", ",", TCaseMode::None, false, {"a", "b"}},
        {",a", ",", TCaseMode::None, false, {"", "a"}},
        {",", ",", TCaseMode::None, false, {""}},
        {"", ",", TCaseMode::None, false, {}},
        {"abc", "", TCaseMode::None, false, {"abc"}},
        {" Ab , cD ", ",", TCaseMode::Upper, true, {"AB", "CD"}},
        {" Ab , cD ", ",", TCaseMode::Lower, false, {" ab ", " cd "}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        QStringList list = {QStringLiteral("left over")};
        EXPECT_EQ(SplitText(QString::fromLatin1(c.Text), QString::fromLatin1(c.Delimiters), list, c.CaseMode,
                            c.Trim),
                  c.Expected.size());
        EXPECT_EQ(list, c.Expected);
    }
    // Empty items are kept in the joined text.
    EXPECT_EQ(Text(JoinList({QStringLiteral("a"), QString(), QStringLiteral("b")}, QStringLiteral(", "))),
              "a, , b");
}

// ---- dataset helpers on an embedded site ----

// Counts the times the SQL-wait cursor is shown and restored.
class TCountingWaitCursor {
public:
    // The destructor installs an empty set so later tests don't call into a destroyed counter.
    TCountingWaitCursor() {
        TWaitCursor::Install({[this] { ++Shown; }, [this] { ++Restored; }});
    }
    ~TCountingWaitCursor() { TWaitCursor::Install({}); }
    TCountingWaitCursor(const TCountingWaitCursor&) = delete;
    TCountingWaitCursor& operator=(const TCountingWaitCursor&) = delete;

    int Shown = 0;
    int Restored = 0;
};

class DataSetHelpersTest : public ::testing::Test {
protected:
    // Reads the second column (index 1) of each row, which in these queries is Name.
    QStringList Names(TDataSet& dataSet) {
        QStringList names;
        for (int row = 0; row < dataSet.RecordCount(); ++row)
            names.append(dataSet.Cell(row, 1).toString());
        return names;
    }

    TTestSite FSite;
    TCountingWaitCursor FCursor;
};

// ApplyOrderBy compares the new order with the current one regardless of case and spaces. The same
// order leaves the query open on row 2, with no DataReset and the stored text unchanged. A
// different order reopens the query and stores the new text.
TEST_F(DataSetHelpersTest, ApplyOrderByReopensOnlyForAnotherOrder) {
    const auto query =
        FSite.Query(QStringLiteral("qryItems"),
                    QStringLiteral("SELECT UniqueKey, Name FROM Items\nORDER BY Name,UniqueKey"));
    query->Open();
    query->SetRecNo(2);
    int resets = 0;
    // Counts the DataReset signals, which a reopen emits.
    QObject::connect(query.get(), &TDataSet::DataReset, [&resets] { ++resets; });

    ApplyOrderBy(*query, QStringLiteral(" name , uniquekey "));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(query->RecNo(), 2);
    EXPECT_EQ(Text(query->OrderBy()), "Name,UniqueKey");

    ApplyOrderBy({query.get()}, QStringLiteral("Name DESC"));
    EXPECT_GT(resets, 0);
    EXPECT_TRUE(query->Active());
    EXPECT_EQ(Text(query->OrderBy()), "Name DESC");
    EXPECT_EQ(Names(*query), QStringList({"Delta", "Charlie", "Bravo", "alpha"}));
    EXPECT_EQ(FCursor.Shown, FCursor.Restored);

    // A closed query only takes the new order.
    query->Close();
    // A closed query is not opened.
    ApplyOrderBy(*query, QStringLiteral("Code"));
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(Text(query->OrderBy()), "Code");
}

// ApplyOrderFields reopens an open table in the new order.
TEST_F(DataSetHelpersTest, ApplyOrderFieldsReadsTheTableInTheNewOrder) {
    TQvMSTable table;
    table.SetConnection(&FSite.Connection);
    table.SetTableName(QStringLiteral("Items"));
    table.SetOrderFields(QStringLiteral("Name"));
    table.Open();
    ApplyOrderFields(table, QStringLiteral("Code DESC"));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(Names(table), QStringList({"Delta", "Charlie", "Bravo", "alpha"}));
}

// The query is reopened and moved back to the row with the same UniqueKey. RecNo counts from 0.
TEST_F(DataSetHelpersTest, RequeryKeepingPositionStaysOnTheRowsKey) {
    const auto query =
        FSite.Query(QStringLiteral("qryItems"), QStringLiteral("SELECT * FROM Items ORDER BY Name"));
    query->Open();
    ASSERT_TRUE(query->Locate(QStringLiteral("UniqueKey"), QStringLiteral("K3")));
    ASSERT_EQ(query->RecNo(), 2);
    // Able sorts before all other names, moving K3 from row 2 to row 3.
    FSite.Connection.ExecSQL(
        QStringLiteral("INSERT INTO Items (UniqueKey, Name, Code) VALUES ('K0', 'Able', 0)"));

    RequeryKeepingPosition(*query, false);
    EXPECT_EQ(query->RecordCount(), 5);
    EXPECT_EQ(Text(query->FieldByName(QStringLiteral("UniqueKey")).AsString()), "K3");
    EXPECT_EQ(query->RecNo(), 3);

    // The given SQL replaces the query text before the reopen.
    RequeryKeepingPosition(*query, false, QStringLiteral("SELECT * FROM Items ORDER BY Code DESC"));
    EXPECT_EQ(Text(query->FieldByName(QStringLiteral("UniqueKey")).AsString()), "K3");
    EXPECT_EQ(query->RecNo(), 1);

    // The row is gone: the query stays open on its first row.
    FSite.Connection.ExecSQL(QStringLiteral("DELETE FROM Items WHERE UniqueKey = 'K3'"));
    // K3 no longer exists, so the query is left on row 0.
    RequeryKeepingPosition(*query, false);
    EXPECT_TRUE(query->Active());
    EXPECT_EQ(query->RecNo(), 0);
    EXPECT_EQ(FCursor.Shown, 3);
    EXPECT_EQ(FCursor.Restored, 3);
}

// A closed query stays closed unless the flag asks to open it, yet it keeps the new SQL. The later
// open runs the Code > 2 text and gets 2 rows.
TEST_F(DataSetHelpersTest, RequeryKeepingPositionOpensAClosedQueryOnlyWhenAsked) {
    const auto query = FSite.Query(QStringLiteral("qryItems"), QStringLiteral("SELECT * FROM Items"));
    RequeryKeepingPosition(*query, false, QStringLiteral("SELECT * FROM Items WHERE Code > 2"));
    EXPECT_FALSE(query->Active());
    RequeryKeepingPosition(*query, true);
    ASSERT_TRUE(query->Active());
    EXPECT_EQ(query->RecordCount(), 2);
}

// Names are split at semicolons and trimmed, and values are matched to them by position. Each
// dataset gets the values and is reopened. The lower-case "charlie" still excludes Charlie in this
// site.
TEST_F(DataSetHelpersTest, ReopenWithParamsSetsEachDataSetsParameters) {
    const QString sql =
        QStringLiteral("SELECT * FROM Items WHERE Code >= :MinCode AND Name <> :Skip ORDER BY Code");
    const auto first = FSite.Query(QStringLiteral("qryFirst"), sql);
    const auto second = FSite.Query(QStringLiteral("qrySecond"), sql + QStringLiteral(" DESC"));
    first->Open();  // open with null parameters: no rows

    ReopenWithParams({first.get(), second.get()}, QStringLiteral("MinCode; Skip"),
                     QVariantList{2, QStringLiteral("charlie")});
    EXPECT_EQ(Names(*first), QStringList({"Bravo", "Delta"}));
    EXPECT_EQ(Names(*second), QStringList({"Delta", "Bravo"}));

    ReopenWithParam(*first, QStringLiteral("MinCode"), 4);
    EXPECT_EQ(Names(*first), QStringList({"Delta"}));
    // The two calls count once each, though the first reopened two datasets.
    EXPECT_EQ(FCursor.Shown, 2);
    EXPECT_EQ(FCursor.Restored, 2);
}

// The failing dataset's name is appended after CRLF. Datasets before it stay open, and the failing
// one is left closed.
TEST_F(DataSetHelpersTest, ReopenWithParamsNamesTheDataSetThatFailed) {
    const auto good =
        FSite.Query(QStringLiteral("qryGood"), QStringLiteral("SELECT * FROM Items WHERE Code = :Code"));
    const auto broken = FSite.Query(QStringLiteral("qryBroken"),
                                    QStringLiteral("SELECT * FROM NoSuchTable WHERE Code = :Code"));
    try {
        ReopenWithParams({good.get(), broken.get()}, QStringLiteral("Code"), 1);
        FAIL() << "the broken query opened";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.Message().endsWith(QStringLiteral("\r\nDataSet: qryBroken")))
            << Text(error.Message());
        EXPECT_TRUE(error.Message().contains(QStringLiteral("NoSuchTable"), Qt::CaseInsensitive));
    }
    EXPECT_TRUE(good->Active());
    EXPECT_FALSE(broken->Active());

    // A parameter the query does not have fails the same way.
    try {
        ReopenWithParam(*good, QStringLiteral("Missing"), 1);
        FAIL() << "a missing parameter was set";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.Message().endsWith(QStringLiteral("\r\nDataSet: qryGood")))
            << Text(error.Message());
    }
    EXPECT_EQ(FCursor.Shown, 2);
    EXPECT_EQ(FCursor.Restored, 2);
}

// Names may also be split by commas, and the value count must equal the name count. A single
// scalar for two names, or a one-item list, throws. The query stays active.
TEST_F(DataSetHelpersTest, ReopenWithParamsWantsOneValueForEachName) {
    const auto query =
        FSite.Query(QStringLiteral("qryItems"),
                    QStringLiteral("SELECT * FROM Items WHERE Code >= :MinCode AND Name <> :Skip"));
    query->Open();
    EXPECT_THROW(ReopenWithParams({query.get()}, QStringLiteral("MinCode,Skip"), 2), EDatabaseError);
    EXPECT_THROW(ReopenWithParams({query.get()}, QStringLiteral("MinCode,Skip"), QVariantList{2}),
                 EDatabaseError);
    EXPECT_TRUE(query->Active());
}

}  // namespace
