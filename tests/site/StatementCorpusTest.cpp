// The statement corpus (corpus/statements.txt): statements the program sends, one of each
// shape, and the constructs whose SQL Server answer the embedded backend must give, each with
// its expected result on the small fixed data of corpus/fixture.sql. The same file can be run
// against SQL Server to compare the two backends; here it runs on the embedded one.
//
// With ZUDARUVU_CORPUS_UPDATE=1 the test writes the results it gets into the file in place
// of the expected ones, for review before they are committed.

#include "data/QvErrors.h"
#include "data/SqlSession.h"
#include "data/SqlTokenizer.h"
#include "data/embedded/SqliteSession.h"
#include "site/SiteDatabases.h"
#include "site/SiteRoutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

const QString CorpusFolder = QStringLiteral(ZUD_CORPUS_DIR);

struct TCorpusEntry {
    QString Name;
    QString Database;
    QString Params;  // Name = literal, ... as written
    QStringList Statements;
    int ExpectedFrom = 0;  // the lines of the expected result in the file, [from, to)
    int ExpectedTo = 0;
    QString Expected;
};

QStringList ReadLines(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EQvError(QStringLiteral("Cannot read %1.").arg(file));
    return QString::fromUtf8(input.readAll()).split(u'\n');
}

// Entries start at "### name", then "key: value" lines, the statements (separated by lines
// "GO") up to a line "---", and the expected result up to the next entry.
std::vector<TCorpusEntry> ParseCorpus(const QStringList& lines) {
    std::vector<TCorpusEntry> entries;
    int i = 0;
    while (i < lines.size() && !lines[i].startsWith(u"### "))
        ++i;
    while (i < lines.size()) {
        TCorpusEntry entry;
        entry.Name = lines[i++].mid(4).trimmed();
        for (; i < lines.size() && lines[i].contains(u": "); ++i) {
            const QString key = lines[i].section(u':', 0, 0).trimmed();
            const QString value = lines[i].section(u':', 1).trimmed();
            if (key == u"database")
                entry.Database = value;
            else if (key == u"params")
                entry.Params = value;
            else if (key != u"expected")
                break;  // "expected: ..." says where the result comes from
        }
        QString statement;
        for (; i < lines.size() && lines[i] != u"---"; ++i) {
            if (lines[i] == u"GO") {
                entry.Statements.append(statement.trimmed());
                statement.clear();
            } else {
                statement += lines[i] + u'\n';
            }
        }
        entry.Statements.append(statement.trimmed());
        entry.ExpectedFrom = ++i;
        while (i < lines.size() && !lines[i].startsWith(u"### "))
            ++i;
        entry.ExpectedTo = i;
        while (entry.ExpectedTo > entry.ExpectedFrom && lines[entry.ExpectedTo - 1].trimmed().isEmpty())
            --entry.ExpectedTo;
        entry.Expected = lines.mid(entry.ExpectedFrom, entry.ExpectedTo - entry.ExpectedFrom).join(u'\n');
        entries.push_back(std::move(entry));
    }
    return entries;
}

QVariant LiteralValue(const TSqlToken& literal) {
    if (literal.Kind == TSqlTokenKind::String)
        return literal.StringValue();
    if (literal.Kind == TSqlTokenKind::Number)
        return literal.Text.contains(u'.') ? QVariant(literal.Text.toDouble())
                                           : QVariant(literal.Text.toLongLong());
    return {};  // NULL
}

// "Key = 'text', Count = 2, Missing = NULL": text, numbers and NULL as T-SQL writes them.
TParams ParseParams(const QString& text) {
    TSqlTokens solid;
    for (const TSqlToken& token : TokenizeSql(text)) {
        if (!token.IsBlank() && !token.IsSymbol(u","))
            solid.push_back(token);
    }
    TParams params;
    for (size_t i = 0; i + 2 < solid.size(); i += 3)
        params.Add(solid[i].Text, LiteralValue(solid[i + 2]));
    return params;
}

QString ValueText(const QVariant& value) {
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
            return QString::number(value.toDouble(), 'g', 15);
        default:
            return value.toString()
                .replace(u'\t', QStringLiteral("\\t"))
                .replace(u'\n', QStringLiteral("\\n"));
    }
}

// What a statement gives, as the corpus writes it: a header and rows, tab-separated; the rows
// it changed; or its error.
QString ResultText(TSqlSession& session, const QString& statement, TParams& params) {
    try {
        const auto result = session.Execute(statement, params);
        if (result->Columns().empty()) {
            return result->RowsAffected() < 0
                       ? QStringLiteral("Commands completed successfully.")
                       : QStringLiteral("(%1 rows affected)").arg(result->RowsAffected());
        }
        QStringList lines;
        QStringList header;
        for (const TColumnInfo& column : result->Columns())
            header.append(column.Name);
        lines.append(header.join(u'\t'));
        while (result->Next()) {
            QStringList row;
            for (int column = 0; column < static_cast<int>(result->Columns().size()); ++column)
                row.append(ValueText(result->Value(column)));
            lines.append(row.join(u'\t'));
        }
        return lines.join(u'\n');
    } catch (const EDatabaseError& error) {
        return QStringLiteral("error: ") + error.Message();
    }
}

// The site's databases, empty, filled with the fixture's rows through the backend.
class TCorpusSite {
public:
    TCorpusSite() {
        RegisterSiteRoutines();
        QDir().mkpath(Folder());
        TSiteDatabases(Folder()).Finish();
        QString database;
        QString batch;
        const auto run = [&] {
            if (!batch.trimmed().isEmpty())
                Session(database).Execute(batch);
            batch.clear();
        };
        for (const QString& line : ReadLines(CorpusFolder + QStringLiteral("/fixture.sql"))) {
            if (line.startsWith(u"-- database: ")) {
                run();
                database = line.mid(13).trimmed();
            } else if (!line.startsWith(u"--")) {
                batch += line + u'\n';
            }
        }
        run();
    }

    QString Folder() const { return FRoot.filePath(QStringLiteral("db")); }

    TSqlSession& Session(const QString& database) {
        std::unique_ptr<TSqlSession>& session = FSessions[database];
        if (!session)
            session = OpenEmbeddedSession(Folder(), database);
        return *session;
    }

private:
    QTemporaryDir FRoot;
    std::map<QString, std::unique_ptr<TSqlSession>> FSessions;
};

// Each entry sees the fixture alone: its changes are rolled back.
QString RunEntry(TCorpusSite& site, const TCorpusEntry& entry) {
    TSqlSession& session = site.Session(entry.Database);
    TParams params = ParseParams(entry.Params);
    QStringList results;
    session.StartTransaction();
    for (const QString& statement : entry.Statements)
        results.append(ResultText(session, statement, params));
    session.Rollback();
    return results.join(QStringLiteral("\n\n"));
}

TEST(StatementCorpusTest, EveryStatementGivesItsExpectedResult) {
    const QString file = CorpusFolder + QStringLiteral("/statements.txt");
    QStringList lines = ReadLines(file);
    const std::vector<TCorpusEntry> entries = ParseCorpus(lines);
    ASSERT_FALSE(entries.empty());
    TCorpusSite site;
    const bool update = qEnvironmentVariableIntValue("ZUDARUVU_CORPUS_UPDATE") == 1;
    // From the last entry up, so that the line numbers of the earlier ones stay valid.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        SCOPED_TRACE(entry->Name.toStdString());
        const QString actual = RunEntry(site, *entry);
        if (update) {
            lines.remove(entry->ExpectedFrom, entry->ExpectedTo - entry->ExpectedFrom);
            const QStringList actualLines = actual.split(u'\n');
            for (qsizetype i = 0; i < actualLines.size(); ++i)
                lines.insert(entry->ExpectedFrom + i, actualLines[i]);
        } else {
            EXPECT_EQ(actual.toStdString(), entry->Expected.toStdString());
        }
    }
    if (update) {
        QSaveFile output(file);
        ASSERT_TRUE(output.open(QIODevice::WriteOnly | QIODevice::Text));
        output.write(lines.join(u'\n').toUtf8());
        ASSERT_TRUE(output.commit());
    }
}

}  // namespace
