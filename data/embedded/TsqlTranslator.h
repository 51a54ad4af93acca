#pragma once
// Translates the program's T-SQL into SQLite SQL for the embedded backend, as a
// pipeline of small rewrite steps over the tokens of each statement (TsqlRewrites.h).

#include "data/embedded/ColumnTypes.h"
#include "data/embedded/SiteCatalog.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

struct TTranslatedStatement {
    enum class TKind {
        Sql,        // run on the connection's own database
        TempTable,  // a global temporary table (##name) of tempdb
        Call,       // a procedure of the records system
        NoOp,       // accepted and ignored (SET CONTEXT_INFO, SET NOCOUNT)
    };
    enum class TTempAction { Other, Create, Drop };

    TKind Kind = TKind::Sql;
    QString Sql;
    QStringList Attachments;  // attach names the statement needs besides its own database
    QStringList Functions;    // names of the functions it calls, upper-cased

    QString Routine;          // Call: the procedure's name without database, owner or version
    QStringList Arguments;    // Call: names of the parameters passed, in order
    QString ReturnParameter;  // Call: the parameter that takes the return value, or empty

    QString TempTable;  // TempTable: the ## table's name; Sql names it TempTablePlaceholder
    TTempAction TempAction = TTempAction::Other;
};

// How the SQL of a statement on a global temporary table names the table, whichever it is.
inline const QString TempTablePlaceholder = QStringLiteral("\"qv_TempTable\"");

class TTsqlTranslator {
public:
    // The limits of what it takes, so that a translation takes little time and its result stays
    // within SQLite's limits: characters of a batch, levels of parentheses (and of + chains) in a statement.
    static constexpr qsizetype LongestText = 256 * 1024;
    static constexpr int DeepestNesting = 100;

    TTsqlTranslator(const TSiteCatalog& catalog, QString currentDatabase);

    // One entry per statement of the batch; fails with EDatabaseError naming a construct
    // that the embedded database cannot run, or a limit above. Translations are kept for statements that
    // differ only in their string literals (LIKE patterns aside, which the translation reads).
    std::vector<TTranslatedStatement> Translate(const QString& tsql);

private:
    static constexpr int CacheSize = 512;
    std::vector<TTranslatedStatement> TranslateStatements(const QString& tsql) const;

    const TSiteCatalog& FCatalog;
    QString FCurrentDatabase;
    TSiteColumnTypes FColumnTypes;
    QHash<QString, std::vector<TTranslatedStatement>> FCache;
};
