// The person search on a large site (bench/person-search.sh makes one of 1,000,000 persons),
// as the user runs it in the person frame: the fast UNION over names, aliases and nicknames for
// a last name and for a name by its sound, and a search by a range of dates of birth. Each is
// compared with its finished SQLite statement run by itself in the same SQLite connection
// (taken from the backend's SQLite trace), and with the 100 ms within which a search feels
// immediate. --plan prints SQLite's query plan of each statement.
//
//     bench_person_search SITE [--plan]

#include "bench/MedianTime.h"
#include "data/QvMSAccess.h"
#include "data/SqlTypes.h"
#include "data/dmMastCfg.h"
#include "data/embedded/EmbeddedRoutines.h"
#include "search/LookupChoicesDataModule.h"
#include "search/ui/NullableEditors.h"
#include "search/ui/faMniSearch.h"
#include "search/ui/faRelativeDateRangeFilterControl.h"
#include "site/SiteRoutines.h"
#include "tests/data/ScriptedLoginUI.h"
#include "tests/search/SearchTestSite.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Runs = 7;
constexpr double InteractiveBudgetMs = 100;
// Runs a statement given in SQLite's own dialect on the calling connection: its rows are read
// to the end and counted (the return value), or with Plan its query plan is printed.
const QString RunStatementProcedure = QStringLiteral("zudbench_RunStatement");

void RegisterRunStatement() {
    TEmbeddedRoutines::RegisterProcedure(
        {RunStatementProcedure,
         {QStringLiteral("Statement"), QStringLiteral("Plan")},
         {QStringLiteral("Cfg")},
         [](TEmbeddedDatabase& db, TParams& params) {
             const QString statement = params.ParamByName(QStringLiteral("Statement")).Value.toString();
             if (params.ParamByName(QStringLiteral("Plan")).Value.toBool()) {
                 const auto plan = db.Query(QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
                 while (plan->Next())
                     std::printf("    %s\n", qPrintable(plan->Value(3).toString()));
                 return 0;
             }
             const auto rows = db.Query(statement);
             int count = 0;
             while (rows->Next()) {
                 for (int column = 0; column < static_cast<int>(rows->Columns().size()); ++column)
                     rows->Value(column);
                 ++count;
             }
             return count;
         }});
}

// The last statement that a connection of database ran, as the SQLite trace holds it.
QString LastTracedStatement(const QString& traceFile, const QString& database) {
    QFile trace(traceFile);
    if (!trace.open(QIODevice::ReadOnly))
        return {};
    QString last;
    for (const QByteArray& record : trace.readAll().split('\0')) {
        // <database>, <connection>, <statement>
        const QList<QByteArray> fields = record.split('\t');
        if (fields.size() >= 3 && fields[0] == database.toUtf8() && fields[2].startsWith("SELECT"))
            last = QString::fromUtf8(record.mid(fields[0].size() + fields[1].size() + 2));
    }
    return last;
}

struct TSearchCase {
    const char* Name;
    int Page;
    std::function<void(TfraMniSearch&)> Fill;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir traceFolder;
    const QString traceFile = traceFolder.filePath(QStringLiteral("sqlite.trace"));
    qputenv("ZUDARUVU_SQLITE_TRACE", QFile::encodeName(traceFile));
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_person_search SITE [--plan]\n");
        return 2;
    }
    const bool plan = argc > 2 && QByteArray(argv[2]) == "--plan";
    RegisterSiteRoutines();
    RegisterRunStatement();

    const TSiteEnvironment environment = SiteEnvironment(QString::fromLocal8Bit(argv[1]));
    TScriptedLoginUI ui;
    TdtmMastCfg mastCfg(ui, nullptr, environment);
    TLookupChoicesData lookups(mastCfg.QvConfigInfo());
    TSearchConnection persons(environment, QStringLiteral("MNI"));
    const auto search =
        persons.SearchQuery(QStringLiteral("SELECT MNI.ECSOID, MNI.LNAME, MNI.FNAME, MNI.DOB FROM MNI"));
    TfraMniSearch frame(TSearchContext{ui, mastCfg, nullptr}, lookups);
    frame.InitializeDataset(search.get());

    TQvMSStoredProc direct;
    direct.SetConnection(&persons.Database());
    direct.SetRecordLocksMake(false);
    direct.SetStoredProcName(RunStatementProcedure);
    direct.Params().Add(QStringLiteral("RETURN_VALUE"), {}, TFieldType::Integer, TParamDirection::Result);
    direct.Params().Add(QStringLiteral("Statement"), {}, TFieldType::String);
    direct.Params().Add(QStringLiteral("Plan"), {}, TFieldType::Boolean);

    const auto type = [](TfraMniSearch& mni, const char* name, const QString& text) {
        mni.findChild<QLineEdit*>(QLatin1String(name))->setText(text);
    };
    const TSearchCase cases[] = {
        {"last name SMITH", TfraMniSearch::NamePage,
         [&](TfraMniSearch& mni) { type(mni, "edtLName", QStringLiteral("SMITH")); }},
        {"last name sounding like SMYTHE", TfraMniSearch::NamePage,
         [&](TfraMniSearch& mni) {
             type(mni, "edtLName", QStringLiteral("SMYTHE"));
             mni.findChild<QCheckBox*>(QStringLiteral("ckUseSoundex"))->setChecked(true);
         }},
        {"born in 1980", TfraMniSearch::DemographicsPage,
         [](TfraMniSearch& mni) {
             auto* dob = mni.findChild<TfraRelativeDateRangeFilterControl*>(QStringLiteral("fraDOB"));
             dob->FromDatePicker()->SetDate(QDate(1980, 1, 1));
             dob->ToDatePicker()->SetDate(QDate(1980, 12, 31));
         }},
    };
    std::printf("%-32s %6s %14s %14s %8s  %s\n", "person search", "rows", "program (ms)", "direct (ms)",
                "ratio", "within 100 ms");
    for (const TSearchCase& c : cases) {
        frame.actClearAllExecute();
        frame.pcSearch()->setCurrentIndex(c.Page);
        c.Fill(frame);
        const double program = MedianMilliseconds(Runs, [&] { frame.actApplyExecute(); });
        const int rows = search->RecordCount();
        const QString statement = LastTracedStatement(traceFile, QStringLiteral("MNI"));
        direct.ParamByName(QStringLiteral("Statement")).Value = statement;
        direct.ParamByName(QStringLiteral("Plan")).Value = false;
        int directRows = 0;
        const double alone = MedianMilliseconds(Runs, [&] {
            direct.ExecProc();
            directRows = direct.ParamByName(QStringLiteral("RETURN_VALUE")).Value.toInt();
        });
        std::printf("%-32s %6d %14.1f %14.1f %8.2f  %s%s\n", c.Name, rows, program, alone, program / alone,
                    program <= InteractiveBudgetMs ? "yes" : "no",
                    directRows == rows ? "" : "  (the statement alone found another number of rows)");
        if (plan) {
            direct.ParamByName(QStringLiteral("Plan")).Value = true;
            direct.ExecProc();
        }
    }
    for (const QString& message : ui.Messages)
        std::printf("(%s)\n", qPrintable(message));
    return 0;
}
