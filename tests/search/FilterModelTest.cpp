// The filter model: the condition of every kind of filter, the join of a list with groups
// and OR, the row limit in the statement, state texts and summaries.

#include "data/QvErrors.h"
#include "search/RelativeDateRangeFilter.h"
#include "search/utFilter.h"
#include "tests/search/SearchTestSite.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace {

using enum TQvFilterNullOptions;

const QChar STX = FilterState::GroupStart;
const QChar ETX = FilterState::GroupEnd;
const QChar US = FilterState::Separator;

std::unique_ptr<TStringFilter> Text(const QString& field, const QString& value, bool exactMatch = false) {
    auto filter = std::make_unique<TStringFilter>(field, QString());
    filter->ExactMatch = exactMatch;
    filter->SetFieldString(value);
    filter->SetEnabled(true);
    return filter;
}

// Sets the locale for the test's lifetime.
class TLocaleScope {
public:
    explicit TLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(FPrevious); }

private:
    QLocale FPrevious;
};

struct TStringCase {
    const char* Name;
    QString Value;
    std::function<void(TStringFilter&)> Setup;
    QString Condition;
};

TEST(FilterModelTest, StringFilterConditions) {
    const auto exact = [](TStringFilter& f) { f.ExactMatch = true; };
    const auto keepEmpty = [](TStringFilter& f) {
        f.ExactMatch = true;
        f.ExcludeIfEmpty = false;
    };
    const std::vector<TStringCase> cases = {
        {"prefix match, quote doubled", "O'BRIEN", {}, "(LName LIKE 'O''BRIEN%')"},
        {"wildcards of the user stay wildcards", "SM%T_", {}, "(LName LIKE 'SM%T_%')"},
        {"a bracket stands for itself", "A[B\\", {}, "(LName LIKE 'A\\[B\\\\%' ESCAPE '\\')"},
        {"exact", "SMITH", exact, "(LName = 'SMITH')"},
        {"national text", "MÜLLER", exact, "(LName = N'MÜLLER')"},
        {"soundex adds no wildcard", "SMITH", [](TStringFilter& f) { f.SetUseSoundex(true); },
         "(SOUNDEX(LName) = SOUNDEX('SMITH'))"},
        {"empty value adds nothing", "", {}, ""},
        {"empty prefix match adds nothing", "", [](TStringFilter& f) { f.ExcludeIfEmpty = false; }, ""},
        {"empty exact value kept", "", keepEmpty, "((LName = '') or (LName IS NULL))"},
        {"empty exact value without quotes", "",
         [&](TStringFilter& f) {
             keepEmpty(f);
             f.UseQuotes = false;
         },
         "(LName IS NULL)"},
        {"empty soundex value", "",
         [&](TStringFilter& f) {
             keepEmpty(f);
             f.SetUseSoundex(true);
         },
         "((LName LIKE '%') OR (LName IS NULL))"},
        {"format mask", "MIT", [](TStringFilter& f) { f.FormatMask = QStringLiteral("%[VALUE]%"); },
         "(LName LIKE '%MIT%')"},
        {"format mask without value", "",
         [&](TStringFilter& f) {
             keepEmpty(f);
             f.FormatMask = QStringLiteral("[VALUE]-X");
         },
         "(LName LIKE '%-X')"},
        {"multiple values", "A, B'", [](TStringFilter& f) { f.MultipleValues = true; },
         "(LName IN ('A', 'B'''))"},
        {"prefix and suffix", "X",
         [&](TStringFilter& f) {
             exact(f);
             f.FilterStrPrefix = QStringLiteral("NOT ");
             f.FilterStrSuffix = QStringLiteral(" AND 1 = 1");
         },
         "(NOT LName = 'X' AND 1 = 1)"},
        {"or null", "X",
         [&](TStringFilter& f) {
             exact(f);
             f.NullOption = fnoIsNull_Or;
         },
         "((LName = 'X' OR (LName IS NULL)))"},
        {"or not null", "X",
         [&](TStringFilter& f) {
             exact(f);
             f.NullOption = fnoIsNotNull_Or;
         },
         "((LName = 'X' OR (LName IS NOT NULL)))"},
        {"null only", "X", [](TStringFilter& f) { f.NullOption = fnoIsNull_Only; }, "((LName IS NULL))"},
        {"not null only", "X", [](TStringFilter& f) { f.NullOption = fnoIsNotNull_Only; },
         "((LName IS NOT NULL))"},
    };
    for (const TStringCase& c : cases) {
        TStringFilter filter(QStringLiteral("LName"), QString());
        filter.ExactMatch = false;
        if (c.Setup)
            c.Setup(filter);
        filter.SetFieldString(c.Value);
        EXPECT_EQ(filter.GetFilterStr(), c.Condition) << c.Name;
    }
}

TEST(FilterModelTest, BooleanDateAndSubQueryConditions) {
    TBooleanFilter flag(QStringLiteral("I_LEO"), true);
    flag.FilterStrPrefix = QStringLiteral("MNI.");
    EXPECT_EQ(flag.GetFilterStr(), QStringLiteral("(MNI.I_LEO = 1)"));
    flag.SetFieldBoolean(false);
    flag.NullOption = fnoIsNull_Or;
    EXPECT_EQ(flag.GetFilterStr(), QStringLiteral("((MNI.I_LEO = 0) OR (I_LEO IS NULL))"))
        << "the null option lies outside the prefix";

    TDateWithinFilter within(QStringLiteral("From"), QStringLiteral("To"));
    within.SetFieldDate({});
    EXPECT_EQ(within.GetFilterStr(), QString());
    within.SetFieldDate(QDateTime(QDate(2024, 3, 8), QTime(15, 20)));
    EXPECT_EQ(within.GetFilterStr(),
              QStringLiteral(
                  "(CFG.dbo.JustTheDate(IsNull([From], 0)) <= CFG.dbo.JustTheDate('2024-03-08T00:00:00.000') "
                  "AND CFG.dbo.JustTheDate(IsNull([To], GetDate()) + 1) > "
                  "CFG.dbo.JustTheDate('2024-03-08T00:00:00.000'))"));

    TSubQueryFilter aliases(QStringLiteral("/*MNI_AKA*/ECSOID"));
    aliases.SubQueryFilterList().SQL = {QStringLiteral("SELECT ECSOID"),
                                        QStringLiteral("FROM MNI_AKA WHERE &where  ")};
    TStringFilter* last = aliases.SubQueryFilterList().Add(Text(QStringLiteral("LNAME"), QString()));
    aliases.SubQueryFilterList().Add(Text(QStringLiteral("FNAME"), QString()));
    EXPECT_EQ(aliases.GetFilterStr(), QString()) << "no sub-condition, no sub-query";
    last->SetFieldString(QStringLiteral("SM"));
    EXPECT_EQ(aliases.GetFilterStr(),
              QStringLiteral(
                  "(/*MNI_AKA*/ECSOID = ANY (SELECT ECSOID\r\nFROM MNI_AKA WHERE ((LNAME LIKE 'SM%'))))"));
}

TEST(FilterModelTest, ListJoinsGroupsWithAndAndOr) {
    TBaseFilterList list;
    list.Add(Text(QStringLiteral("L1"), QStringLiteral("A")));
    list.Add(Text(QStringLiteral("L2"), QStringLiteral("B")));
    TStringFilter* s = list.Add(Text(QStringLiteral("S"), QStringLiteral("C")));
    s->Conjunction = TQvFilterConjuction::fcOr;
    TStringFilter* skipped = list.Add(Text(QStringLiteral("E"), QString()));
    TStringFilter* d = list.Add(Text(QStringLiteral("D"), QStringLiteral("E")));
    d->GroupIndex = 2;
    TStringFilter* disabled = list.Add(Text(QStringLiteral("X"), QStringLiteral("X")));
    disabled->SetEnabled(false);
    EXPECT_EQ(list.GetFilterStr(),
              QStringLiteral("((L1 LIKE 'A%') AND (L2 LIKE 'B%') OR (S LIKE 'C%')) AND ((D LIKE 'E%'))"));
    EXPECT_EQ(list.GetStateStr().count(STX), 4) << "only filters that add a condition are saved";
    skipped->SetFieldString(QStringLiteral("Q"));
    EXPECT_TRUE(list.GetFilterStr().contains(QStringLiteral("(S LIKE 'C%') AND (E LIKE 'Q%')")));

    // OR on the first filter also joins the second, whatever the second says.
    TBaseFilterList first;
    first.Add(Text(QStringLiteral("A"), QStringLiteral("1")))->Conjunction = TQvFilterConjuction::fcOr;
    first.Add(Text(QStringLiteral("B"), QStringLiteral("2")));
    first.Add(Text(QStringLiteral("C"), QStringLiteral("3")));
    EXPECT_EQ(first.GetFilterStr(), QStringLiteral("((A LIKE '1%') OR (B LIKE '2%') AND (C LIKE '3%'))"));

    TFilterList empty;
    empty.Add(Text(QStringLiteral("A"), QString()));
    EXPECT_EQ(empty.GetFilterStr(), QStringLiteral("1 = 1"));
}

TEST(FilterModelTest, ResultsLimitReworksTheFirstLine) {
    const struct {
        QString Line;
        int Limit;
        QString Expected;
    } cases[] = {
        {"SELECT a, b", 1000, "SELECT TOP 1000  a, b"},
        {"SELECT TOP 1000  a, b", 1000, "SELECT TOP 1000  a, b"},
        {"select top 50 a", 1000, "select top 50 a"},
        {"SELECT TOP 1000 ECSOBID, Business", 0, "SELECT ECSOBID, Business"},
        {"SELECT TOP 1000", -1, "SELECT "},
        {"SELECT a", 0, "SELECT a"},
        {"UPDATE x", 10, "UPDATE x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithResultsLimit(c.Line, c.Limit), c.Expected) << c.Line.toStdString() << " / " << c.Limit;
}

TEST(FilterModelTest, ApplyFilterRunsTheConditionWithTheLimit) {
    TSearchConnection mni(TTestSite::Shared().Environment(), QStringLiteral("MNI"));
    const auto query = mni.SearchQuery();
    TFilterList list;
    list.DataSet = query.get();
    list.ResultsLimit = 5;

    list.OpenEmptyDataSet();
    EXPECT_EQ(query->RecordCount(), 0);
    EXPECT_EQ(query->FieldCount(), 4);

    list.ApplyFilter();
    EXPECT_EQ(query->SQL(), QStringList({"SELECT TOP 5  MNI.ECSOID, MNI.LNAME, MNI.FNAME, MNI.DOB FROM MNI",
                                         "WHERE", "1 = 1"}));
    EXPECT_EQ(query->RecordCount(), 5);
    list.ApplyFilter();
    EXPECT_EQ(query->SQL().front(),
              QStringLiteral("SELECT TOP 5  MNI.ECSOID, MNI.LNAME, MNI.FNAME, MNI.DOB FROM MNI"))
        << "a second apply keeps the line";

    const QString name = mni.Column(QStringLiteral("SELECT TOP 1 LNAME FROM MNI ORDER BY ECSOID")).front();
    list.Add(Text(QStringLiteral("LNAME"), name.left(3)));
    list.ResultsLimit = 0;
    list.ApplyFilter();
    const QStringList expected =
        mni.Column(QStringLiteral("SELECT ECSOID FROM MNI WHERE LNAME LIKE :Name"), {name.left(3) + u'%'});
    EXPECT_EQ(query->RecordCount(), expected.size());
    EXPECT_GT(expected.size(), 0);
    EXPECT_FALSE(query->SQL().front().contains(QStringLiteral("TOP")));

    query->SetSQL({PersonSearchStatement});
    try {
        list.ApplyFilter();
        FAIL() << "a statement without its WHERE line";
    } catch (const EQvError& error) {
        EXPECT_EQ(
            error.Message(),
            QStringLiteral("The search statement has no line WHERE followed by the line of the condition."));
    }
}

// The user's text finds itself on the embedded site, and never changes the statement; date
// conditions, also on fields named after a comment, find their rows.
TEST(FilterModelTest, TypedTextAndDatesFindTheirRowsOnTheEmbeddedSite) {
    const auto site = TTestSite::Shared().Copy();
    site->Run(
        QStringLiteral("MNI"),
        QStringLiteral(
            "INSERT INTO MNI (ECSOID, MNINO, LNAME, UNIQUEKEY) VALUES "
            "('T1', 'T1', 'ZZA[B]C', 'kT1'), ('T2', 'T2', 'ZZAB', 'kT2'), ('T3', 'T3', 'ZZO''NEIL', 'kT3'), "
            "('T4', 'T4', N'ZZMÜLLER', 'kT4'), ('T5', 'T5', 'ZZ100%', 'kT5'), ('T6', 'T6', 'ZZ1000', 'kT6'), "
            "('T7', 'T7', 'ZZA\\B', 'kT7');"
            "INSERT INTO MNI (ECSOID, MNINO, DOB, UNIQUEKEY) VALUES ('T8', 'T8', '1800-01-02T12:00:00.000', "
            "'kT8'),"
            "  ('T9', 'T9', '1800-01-04T00:00:00.000', 'kT9');"
            "INSERT INTO MNI_OCCU (ECSOID, [From], [To], UNIQUEKEY) VALUES"
            "  ('T9', '1800-01-01T00:00:00.000', '1800-01-31T00:00:00.000', 'oT9')"));
    TSearchConnection mni(site->Environment(), QStringLiteral("MNI"));
    const auto query = mni.SearchQuery(QStringLiteral("SELECT ECSOID FROM MNI"));
    TFilterList list;
    list.DataSet = query.get();
    TStringFilter* name = list.Add(Text(QStringLiteral("LNAME"), QString()));
    const auto found = [&](const QString& typed) {
        name->SetFieldString(typed);
        list.ApplyFilter();
        QStringList numbers;
        for (query->First(); !query->Eof(); query->Next())
            numbers.append(query->Fields(0).AsString());
        numbers.sort();
        return numbers;
    };
    EXPECT_EQ(found(QStringLiteral("ZZA[B")), QStringList({"T1"}));
    EXPECT_EQ(found(QStringLiteral("ZZA[")), QStringList({"T1"}));
    EXPECT_EQ(found(QStringLiteral("ZZA\\")), QStringList({"T7"}));
    EXPECT_EQ(found(QStringLiteral("zzo'n")), QStringList({"T3"}));
    EXPECT_EQ(found(QStringLiteral("ZZMÜL")), QStringList({"T4"}));
    EXPECT_EQ(found(QStringLiteral("ZZ100%")), QStringList({"T5", "T6"})) << "% is the user's wildcard";
    EXPECT_EQ(found(QStringLiteral("ZZA_")), QStringList({"T1", "T2", "T7"})) << "_ is the user's wildcard";
    EXPECT_EQ(found(QStringLiteral("ZZ' OR 1 = 1 --")), QStringList());

    name->SetEnabled(false);
    auto* born = list.Add(std::make_unique<TRelativeDateRangeFilter>(QStringLiteral("/*MNI*/DOB")));
    born->SetEnabled(true);
    const auto day = [](int d) { return QDateTime(QDate(1800, 1, d), QTime(0, 0)); };
    born->SetRelativeDateRange({{day(2), 0, TDateDeltaUnit::duDay, TDateUnitBoundary::ubStart},
                                {day(3), 0, TDateDeltaUnit::duDay, TDateUnitBoundary::ubEnd}});
    EXPECT_EQ(found({}), QStringList({"T8"}));
    born->SetRelativeDateRange({{day(2), 0, TDateDeltaUnit::duDay, TDateUnitBoundary::ubStart},
                                {day(4), 0, TDateDeltaUnit::duDay, TDateUnitBoundary::ubEnd}});
    EXPECT_EQ(found({}), QStringList({"T8", "T9"}));
    born->SetEnabled(false);

    auto* employed = list.Add(std::make_unique<TSubQueryFilter>(QStringLiteral("/*MNI_OCCU*/ECSOID")));
    employed->SubQueryFilterList().SQL = {QStringLiteral("SELECT ECSOID FROM MNI_OCCU WHERE &Where")};
    auto* within = employed->SubQueryFilterList().Add(
        std::make_unique<TDateWithinFilter>(QStringLiteral("From"), QStringLiteral("To")));
    employed->SetEnabled(true);
    within->SetFieldDate(day(31));
    EXPECT_EQ(found({}), QStringList({"T9"}));
    within->SetFieldDate(QDateTime(QDate(1800, 2, 1), QTime(0, 0)));
    EXPECT_EQ(found({}), QStringList());
}

// A list like a person frame's Name page: three names, aliases (OR) and nicknames.
class TNamePageList : public TBaseFilterList {
public:
    TNamePageList() {
        for (const char* field : {"LName", "FName", "MName"})
            Add(Text(QLatin1String(field), QString()));
        Aliases = Add(std::make_unique<TSubQueryFilter>(QStringLiteral("/*MNI_AKA*/ECSOID")));
        Aliases->Conjunction = TQvFilterConjuction::fcOr;
        Aliases->SubQueryFilterList().SQL = {QStringLiteral("SELECT ECSOID FROM MNI_AKA WHERE &Where")};
        for (const char* field : {"/*MNI_AKA*/LName", "/*MNI_AKA*/FName", "/*MNI_AKA*/MName"})
            Aliases->SubQueryFilterList().Add(Text(QLatin1String(field), QString()));
        Nicknames = Add(std::make_unique<TSubQueryFilter>(QStringLiteral("/*MNI_SNAM*/ECSOID")));
        Nicknames->Conjunction = TQvFilterConjuction::fcOr;
        Nicknames->SubQueryFilterList().SQL = {QStringLiteral("SELECT ECSOID FROM MNI_SNAM WHERE &Where")};
        Nicknames->SubQueryFilterList().Add(Text(QStringLiteral("STREETNAME"), QString()));
        Flag = Add(std::make_unique<TBooleanFilter>(QStringLiteral("I_LEO"), true));
        Flag->GroupIndex = 2;
        Flag->DefaultEnabled = false;
        Flag->SetEnabled(false);
        Within = Add(std::make_unique<TDateWithinFilter>(QStringLiteral("From"), QStringLiteral("To")));
        Within->GroupIndex = 5;
        Within->SetFieldDate({});
        Within->DefaultDate = {};
        Within->SetEnabled(true);
        Range = Add(std::make_unique<TRelativeDateRangeFilter>(QStringLiteral("DOB")));
        Range->GroupIndex = 2;
        Range->Clock = [] { return QDateTime(QDate(2024, 3, 8), QTime(9, 0)); };
        Range->SetEnabled(true);
    }

    TStringFilter& Name(int index) const { return static_cast<TStringFilter&>(*Items(index)); }
    TStringFilter& Alias(int index) const {
        return static_cast<TStringFilter&>(*Aliases->SubQueryFilterList().Items(index));
    }

    TSubQueryFilter* Aliases;
    TSubQueryFilter* Nicknames;
    TBooleanFilter* Flag;
    TDateWithinFilter* Within;
    TRelativeDateRangeFilter* Range;
};

TEST(FilterModelTest, StateTextOfTheNamePageByteForByte) {
    TNamePageList list;
    list.Name(0).SetFieldString(QStringLiteral("SMI"));
    list.Alias(0).SetFieldString(QStringLiteral("SMI"));
    const QString expected = STX + QStringLiteral("LName") + US + QStringLiteral("Enabled=1") + US +
                             QStringLiteral("FieldString=SMI") + US + QStringLiteral("UseSoundex=0") + ETX +
                             STX + QStringLiteral("/*MNI_AKA*/ECSOID") + US + QStringLiteral("Enabled=1") +
                             US + QStringLiteral("SubQueryFilterList=") + STX +
                             QStringLiteral("/*MNI_AKA*/LName") + US + QStringLiteral("Enabled=1") + US +
                             QStringLiteral("FieldString=SMI") + US + QStringLiteral("UseSoundex=0") + ETX +
                             ETX;
    EXPECT_EQ(list.GetStateStr(), expected);
    EXPECT_EQ(
        list.GetFilterStr(),
        QStringLiteral("((LName LIKE 'SMI%') OR (/*MNI_AKA*/ECSOID = ANY (SELECT ECSOID FROM MNI_AKA WHERE "
                       "((/*MNI_AKA*/LName LIKE 'SMI%')))))"));
}

TEST(FilterModelTest, StateTextRoundTripsIntoAFreshList) {
    TNamePageList saved;
    saved.Name(0).SetFieldString(QStringLiteral("O'NEIL"));
    saved.Name(1).SetUseSoundex(true);
    saved.Name(1).SetFieldString(QStringLiteral("JO=E"));
    saved.Name(2).SetEnabled(false);
    saved.Alias(1).SetFieldString(QStringLiteral("ANN"));
    saved.Nicknames->SubQueryFilterList().Items(0)->SetEnabled(false);
    saved.Flag->SetEnabled(true);
    saved.Flag->SetFieldBoolean(false);
    saved.Within->SetFieldDate(QDateTime(QDate(2020, 6, 1), QTime(0, 0)));
    saved.Range->SetRelativeDateRange({{TodayBase(), -3, TDateDeltaUnit::duMonth, TDateUnitBoundary::ubStart},
                                       {OpenEndBase(), 0, TDateDeltaUnit::duDay, TDateUnitBoundary::ubEnd},
                                       QStringLiteral("Since [From.CalcDate]")});
    const QString state = saved.GetStateStr();

    TNamePageList restored;
    restored.Name(2).SetFieldString(QStringLiteral("LEFT OVER"));
    restored.SetStateStr(QStringLiteral("00") + state);
    EXPECT_EQ(restored.GetStateStr(), state);
    EXPECT_EQ(restored.GetFilterStr(), saved.GetFilterStr());
    EXPECT_EQ(restored.Name(1).FieldString(), QStringLiteral("JO=E"));
    EXPECT_TRUE(restored.Name(1).UseSoundex());
    EXPECT_EQ(restored.Name(2).FieldString(), QString()) << "values are reset first";
    EXPECT_TRUE(restored.Name(2).GetEnabled()) << "enabled flags the text does not name stay";
    EXPECT_TRUE(restored.Name(0).FilterInUse);
    EXPECT_FALSE(restored.Name(2).FilterInUse);
    EXPECT_EQ(restored.Range->RelativeDateRange(), saved.Range->RelativeDateRange());
    EXPECT_TRUE(
        restored.Range->GetFilterStr().startsWith(QStringLiteral("(DOB >= '2023-12-01T00:00:00.000'")));

    // A filter the frame no longer has is skipped; the others are restored.
    TNamePageList fewer;
    fewer.Remove(&fewer.Name(0));
    fewer.SetStateStr(state);
    EXPECT_EQ(fewer.Alias(1).FieldString(), QStringLiteral("ANN"));
    EXPECT_FALSE(fewer.Flag->FieldBoolean());
}

TEST(FilterModelTest, StateTextReadsTheOlderFormsAndRejectsBadValues) {
    TNamePageList list;
    list.SetStateStr(STX + QStringLiteral("From") + US + QStringLiteral("Enabled=True") + US +
                     QStringLiteral("FieldDate=3/8/2024") + ETX + STX + QStringLiteral("I_LEO") + US +
                     QStringLiteral("enabled=-1") + US + QStringLiteral("fieldboolean=false") + ETX);
    EXPECT_EQ(list.Within->FieldDate(), QDateTime(QDate(2024, 3, 8), QTime(0, 0)));
    EXPECT_TRUE(list.Flag->GetEnabled());
    EXPECT_FALSE(list.Flag->FieldBoolean());

    TNamePageList bad;
    EXPECT_THROW(bad.Within->SetStateStr(QStringLiteral("Enabled=maybe")), EConvertError);
    EXPECT_THROW(bad.Within->SetStateStr(QStringLiteral("FieldDate=8.3.2024")), EConvertError);
    EXPECT_THROW(bad.Flag->SetStateStr(QStringLiteral("FieldBoolean=yes")), EConvertError);
    TNamePageList partly;
    EXPECT_THROW(
        partly.Name(0).SetStateStr(QStringLiteral("FieldString=AB") + US + QStringLiteral("UseSoundex=x")),
        EConvertError);
    EXPECT_EQ(partly.Name(0).FieldString(), QStringLiteral("AB")) << "what came before the bad entry stays";
}

TEST(FilterModelTest, SummaryLinesUpTitles) {
    const TLocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    TNamePageList list;
    list.Name(0).SetFieldTitle(QStringLiteral("Last Name"));
    list.Name(0).SetFieldString(QStringLiteral("SMI"));
    list.Name(0).DisplayValue = QStringLiteral("Smi");
    list.Name(0).SetUseSoundex(true);
    list.Alias(1).SetFieldTitle(QStringLiteral("First Name Alias"));
    list.Alias(1).SetFieldString(QStringLiteral("ANN"));
    list.Alias(1).DisplayValue = QStringLiteral("ANN");
    list.Flag->SetFieldTitle(QStringLiteral("Law Enforcement"));
    list.Flag->SetEnabled(true);
    list.Within->SetFieldTitle(QStringLiteral("Employed as of"));
    list.Within->SetFieldDate(QDateTime(QDate(2024, 3, 8), QTime(0, 0)));
    const int column = TFilter::LongestFieldTitle() + 2;
    const auto line = [column](const QString& title, const QString& text) {
        return title + QString(column - title.size(), u' ') + QStringLiteral(": ") + text;
    };
    EXPECT_EQ(list.GetSummary(),
              QStringList({line("Last Name", "Smi (soundex)"), line("First Name Alias", "ANN"),
                           line("Law Enforcement", "Yes"), line("Employed as of", "3/8/2024")})
                  .join(QStringLiteral("\r\n")));
}

// What goes into SQL and into state texts does not depend on the user's locale.
TEST(FilterModelTest, SqlAndStateAreTheSameInEveryLocale) {
    const auto build = [](const QLocale& locale) {
        const TLocaleScope scope(locale);
        TNamePageList list;
        list.Name(0).SetFieldString(QStringLiteral("SMI"));
        list.Flag->SetEnabled(true);
        list.Within->SetFieldDate(QDateTime(QDate(2024, 12, 31), QTime(0, 0)));
        list.Range->SetRelativeDateRange(
            {{TodayBase(), -1, TDateDeltaUnit::duMonth, TDateUnitBoundary::ubStart},
             {TodayBase(), -1, TDateDeltaUnit::duMonth, TDateUnitBoundary::ubEnd}});
        return std::pair{list.GetFilterStr(), list.GetStateStr()};
    };
    const auto english = build(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto german = build(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german, english);
    EXPECT_TRUE(english.first.contains(
        QStringLiteral("(DOB BETWEEN '2024-02-01T00:00:00.000' AND '2024-02-29T23:59:59.997')")));
    EXPECT_TRUE(english.second.contains(QStringLiteral("FieldDate=2024-12-31")));
}

TEST(FilterModelTest, GroupsResetsAndUndo) {
    TNamePageList list;
    list.SetEnabled(false);
    EXPECT_FALSE(list.GetEnabled());
    list.SetGroupsEnabledToDefault({0});
    EXPECT_TRUE(list.GetGroupsEnabled({0}));
    EXPECT_TRUE(list.Alias(2).GetEnabled()) << "a sub-query enables its filters to their defaults";
    EXPECT_FALSE(list.GetGroupsEnabled({2, 5}));
    list.SetGroupsEnabled({2}, true);
    EXPECT_TRUE(list.Flag->GetEnabled());
    EXPECT_TRUE(list.IsFiltered({TQvFilterType::ftFilter}));
    EXPECT_FALSE(list.IsFiltered({TQvFilterType::ftGroup, TQvFilterType::ftSearch}));

    list.Name(0).SetFieldString(QStringLiteral("A"));
    list.Alias(0).SetFieldString(QStringLiteral("B"));
    list.SetModified(false);
    EXPECT_FALSE(list.GetModified());
    list.Name(0).SetFieldString(QStringLiteral("C"));
    list.Alias(0).SetFieldString(QStringLiteral("D"));
    list.Flag->SetEnabled(false);
    EXPECT_TRUE(list.GetModified());
    list.UndoAllChanges();
    EXPECT_EQ(list.Name(0).FieldString(), QStringLiteral("A"));
    EXPECT_EQ(list.Alias(0).FieldString(), QStringLiteral("B"));
    EXPECT_TRUE(list.Flag->GetEnabled());
    EXPECT_FALSE(list.GetModified());

    list.ResetGroupsValues({0});
    EXPECT_EQ(list.Alias(0).FieldString(), QString());
    list.Name(1).Mask = true;
    list.Name(1).SetFieldString(QStringLiteral("KEPT"));
    list.Name(0).SetFieldString(QStringLiteral("E"));
    list.ResetAllValues({TQvFilterType::ftFilter});
    EXPECT_EQ(list.Name(0).FieldString(), QString());
    EXPECT_EQ(list.Name(1).FieldString(), QStringLiteral("KEPT")) << "a masked filter keeps its value";
    EXPECT_EQ(list.FindByFieldName(QStringLiteral("/*mni_aka*/ecsoid")), list.Aliases);
    EXPECT_EQ(list.FindByFieldName(QStringLiteral("ECSOID")), nullptr);
}

}  // namespace
