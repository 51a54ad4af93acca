// The cost of the filter model on top of the statement it makes, on a site of 100,000 persons:
// building a list of sixty filters, writing its condition and state text and reading the
// state back; applying it to the search dataset as a ratio to opening the finished statement
// directly on the same connection; and the same for a person search by name with aliases and
// nicknames.
//
//     bench_search [SITE]    # an existing site folder; without one a site is built (about 15 s)

#include "data/QvMSAccess.h"
#include "search/RelativeDateRangeFilter.h"
#include "search/utFilter.h"
#include "tests/search/SearchTestSite.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <tuple>

namespace {

using TTimer = std::chrono::steady_clock;

constexpr int Persons = 100000;
constexpr int Runs = 15;

const char* const Flags[] = {"I_ConBurg", "I_FTA",      "I_PDUI",    "I_VIOLENT", "I_GANGASS",  "I_GANGMEM",
                             "I_REGSXPR", "I_CONSXOF",  "I_REGCRIM", "I_CONFEL",  "I_PRISREL",  "I_CONAROB",
                             "I_NARCVIO", "I_UNIVPRE",  "MENCHALL",  "PHYCHALL",  "I_CWP",      "I_SUICIDE",
                             "I_LEO",     "I_STATEATT", "I_PRIVATT", "I_SHOCAP",  "I_DECEASED", "I_OTHER01"};
const char* const Columns[] = {"LNAME",  "FNAME",    "MNAME",   "TITLE",    "RACE",       "SEX",       "HAIR",
                               "EYES",   "SSN",      "FBI",     "IDNO",     "IDSTATE",    "IDTYPE",    "OCA",
                               "B_CITY", "B_COUNTY", "B_STATE", "B_NATION", "CITIZEN_OF", "APPROX_AGE"};
struct TSubQuery {
    const char* Field;
    const char* Sql;
    const char* Column;
};
const TSubQuery SubQueries[] = {
    {"/*MNI_AKA*/ECSOID", "SELECT ECSOID FROM MNI_AKA WHERE &Where", "LNAME"},
    {"/*MNI_AKA-FNAME*/ECSOID", "SELECT ECSOID FROM MNI_AKA WHERE &Where", "FNAME"},
    {"/*MNI_SNAM*/ECSOID", "SELECT ECSOID FROM MNI_SNAM WHERE &Where", "STREETNAME"},
    {"/*MNI_ADD*/ECSOID", "SELECT ECSOID FROM MNI_ADD WHERE &Where", "STREET"},
    {"/*MNI_ADD-CITY*/ECSOID", "SELECT ECSOID FROM MNI_ADD WHERE &Where", "CITY"},
    {"/*MNI_ADD-ZIP*/ECSOID", "SELECT ECSOID FROM MNI_ADD WHERE &Where", "ZIP"},
    {"/*MNI_PHONE*/MNINO", "SELECT MNINO FROM MNI_PHONE WHERE &Where", "PHONE"},
    {"/*MNI_OCCU*/ECSOID", "SELECT ECSOID FROM MNI_OCCU WHERE &Where", "Business"},
    {"/*MNI_OCCU-TITLE*/ECSOID", "SELECT ECSOID FROM MNI_OCCU WHERE &Where", "Title"},
    {"/*MNI_ID*/MNINo", "SELECT MNINo FROM MNI_ID WHERE &Where", "ID"},
};
const char* const Dates[] = {"DOB",          "/*DOB-2*/DOB", "/*DOB-3*/DOB",
                             "/*DOB-4*/DOB", "/*DOB-5*/DOB", "/*DOB-6*/DOB"};

std::unique_ptr<TStringFilter> Text(const QString& field, int group) {
    auto filter = std::make_unique<TStringFilter>(field, QString());
    filter->ExactMatch = false;
    filter->GroupIndex = group;
    filter->SetEnabled(true);
    return filter;
}

// An advanced person search's sixty filters, a few of them filled in: twenty-four flags, twenty
// texts, ten sub-queries and six date ranges.
void BuildSixtyFilters(TFilterList& list, const QString& lastName) {
    for (const char* flag : Flags) {
        auto filter = std::make_unique<TBooleanFilter>(QLatin1String(flag), false);
        filter->GroupIndex = 2;
        filter->SetEnabled(true);
        list.Add(std::move(filter));
    }
    for (const char* column : Columns)
        list.Add(Text(QLatin1String(column), 0));
    static_cast<TStringFilter*>(list.FindByFieldName(QStringLiteral("LNAME")))->SetFieldString(lastName);
    for (const TSubQuery& subQuery : SubQueries) {
        auto filter = std::make_unique<TSubQueryFilter>(QLatin1String(subQuery.Field));
        filter->SubQueryFilterList().SQL = {QLatin1String(subQuery.Sql)};
        filter->SubQueryFilterList().Add(Text(QLatin1String(subQuery.Column), 3));
        filter->GroupIndex = 3;
        filter->SetEnabled(true);
        list.Add(std::move(filter));
    }
    for (const char* date : Dates) {
        auto filter = std::make_unique<TRelativeDateRangeFilter>(QLatin1String(date));
        filter->GroupIndex = 2;
        filter->SetEnabled(true);
        list.Add(std::move(filter));
    }
    static_cast<TRelativeDateRangeFilter*>(list.FindByFieldName(QStringLiteral("DOB")))
        ->SetRelativeDateRange({{TodayBase(), -90, TDateDeltaUnit::duYear, TDateUnitBoundary::ubStart},
                                {TodayBase(), -18, TDateDeltaUnit::duYear, TDateUnitBoundary::ubEnd}});
}

// The person frame's Name page: names, then aliases and nicknames joined with OR.
void BuildNameSearch(TFilterList& list, const QString& lastName, bool soundex = false) {
    list.Add(Text(QStringLiteral("LName"), 0))->SetFieldString(lastName);
    static_cast<TStringFilter*>(list.Items(0))->SetUseSoundex(soundex);
    list.Add(Text(QStringLiteral("FName"), 0));
    list.Add(Text(QStringLiteral("MName"), 0));
    for (const auto& [field, sql, column, value] :
         {std::tuple{"/*MNI_AKA*/ECSOID", "SELECT ECSOID FROM MNI_AKA WHERE &Where", "/*MNI_AKA*/LName",
                     lastName},
          std::tuple{"/*MNI_SNAM*/ECSOID", "SELECT ECSOID FROM MNI_SNAM WHERE &Where", "STREETNAME",
                     QString()}}) {
        auto filter = std::make_unique<TSubQueryFilter>(QLatin1String(field));
        filter->SubQueryFilterList().SQL = {QLatin1String(sql)};
        filter->SubQueryFilterList().Add(Text(QLatin1String(column), 0))->SetFieldString(value);
        filter->Conjunction = TQvFilterConjuction::fcOr;
        filter->SetEnabled(true);
        list.Add(std::move(filter));
    }
}

template <typename TWork>
double MedianMilliseconds(TWork work) {
    work();  // warm the caches
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        const auto start = TTimer::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(TTimer::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Applying the list against opening its finished statement on the same connection.
void CompareApply(const char* name, TSearchConnection& connection,
                  const std::function<void(TFilterList&)>& build) {
    const auto query = connection.SearchQuery();
    int rows = 0;
    const double apply = MedianMilliseconds([&] {
        TFilterList list;
        list.DataSet = query.get();
        build(list);
        list.ApplyFilter();
        rows = query->RecordCount();
    });
    const QString finished = query->SQL().join(u'\n');
    const auto direct = std::make_unique<TQvMSQuery>();
    direct->SetConnection(&connection.Database());
    direct->SetSQLText(finished);
    const double plain = MedianMilliseconds([&] {
        direct->Close();
        direct->Open();
    });
    std::printf("%-24s %8d %14.2f %14.2f %8.3f\n", name, rows, apply, plain, apply / plain);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::unique_ptr<TTestSite> built;
    if (argc < 2) {
        std::printf("building a site of %d persons ...\n", Persons);
        TSiteBuildOptions options = TTestSite::SmallSiteOptions();
        options.Seed.Persons = Persons;
        options.Seed.Businesses = 1000;
        options.Seed.Vehicles = 5000;
        options.Seed.Vessels = 500;
        built = std::make_unique<TTestSite>(options);
    }
    const QString folder = built ? built->Folder() : QString::fromLocal8Bit(argv[1]);
    TSearchConnection mni(SiteEnvironment(folder), QStringLiteral("MNI"));
    const QString fullName =
        mni.Column(QStringLiteral("SELECT TOP 1 LNAME FROM MNI ORDER BY ECSOID")).front();
    const QString lastName = fullName.left(3);

    // The filter model alone: no database.
    QString condition;
    QString state;
    const double build = MedianMilliseconds([&] {
                             TFilterList list;
                             BuildSixtyFilters(list, lastName);
                             condition = list.GetFilterStr();
                             state = list.GetStateStr();
                         }) *
                         1000;
    const double restore = MedianMilliseconds([&] {
                               TFilterList list;
                               BuildSixtyFilters(list, QString());
                               list.SetStateStr(state);
                           }) *
                           1000;
    std::printf(
        "sixty filters: build + condition + state text %.1f us; build + read the state back %.1f us\n", build,
        restore);
    std::printf("  (condition %lld characters, state text %lld characters)\n\n",
                static_cast<long long>(condition.size()), static_cast<long long>(state.size()));

    std::printf("%-24s %8s %14s %14s %8s\n", "search", "rows", "apply (ms)", "direct (ms)", "ratio");
    CompareApply("sixty filters", mni, [&](TFilterList& list) {
        BuildSixtyFilters(list, lastName);
        list.ResultsLimit = 0;
    });
    CompareApply("sixty filters, top 1000", mni,
                 [&](TFilterList& list) { BuildSixtyFilters(list, QString()); });
    CompareApply("name, aliases, nicknames", mni,
                 [&](TFilterList& list) { BuildNameSearch(list, lastName); });
    CompareApply("the same by soundex", mni,
                 [&](TFilterList& list) { BuildNameSearch(list, fullName, true); });
    return 0;
}
