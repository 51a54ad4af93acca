// How a T-SQL batch is cut into statements: at ";" and, as on SQL Server, where a new
// statement starts on a line of its own, never inside one.

#include "data/SqlBatch.h"

#include <gtest/gtest.h>

namespace {

QStringList Statements(const QString& batch) {
    QStringList statements;
    for (const TSqlTokens& statement : SplitSqlStatements(TokenizeSql(batch)))
        statements.append(JoinTokens(statement));
    return statements;
}

TEST(SqlBatchTest, CutsWhereAStatementStartsAndNowhereElse) {
    const struct {
        const char* Batch;
        QStringList Statements;
    } cases[] = {
        {"SET NOCOUNT ON\nUPDATE T SET A = 1", {"SET NOCOUNT ON", "UPDATE T SET A = 1"}},
        {"SELECT 1 AS A\nSELECT 2 AS B", {"SELECT 1 AS A", "SELECT 2 AS B"}},
        {"SELECT 1; SELECT 2;", {"SELECT 1", "SELECT 2"}},
        {" ; ;\n", {}},
        {"BEGIN TRAN\nDELETE FROM T\nCOMMIT", {"BEGIN TRAN", "DELETE FROM T", "COMMIT"}},
        {"SELECT A\nFROM T\nUNION ALL\nSELECT B FROM U", {"SELECT A\nFROM T\nUNION ALL\nSELECT B FROM U"}},
        {"INSERT INTO T (A)\nSELECT B FROM U", {"INSERT INTO T (A)\nSELECT B FROM U"}},
        {"INSERT INTO T (A)\nVALUES (1)\nSELECT 2", {"INSERT INTO T (A)\nVALUES (1)", "SELECT 2"}},
        {"UPDATE T\nSET A = 1\nWHERE B = 2\nSELECT 3", {"UPDATE T\nSET A = 1\nWHERE B = 2", "SELECT 3"}},
        {"SELECT A FROM T WHERE B IN\n(SELECT C FROM U)", {"SELECT A FROM T WHERE B IN\n(SELECT C FROM U)"}},
        {"SELECT A,\nB FROM T WHERE C =\n(SELECT 1)", {"SELECT A,\nB FROM T WHERE C =\n(SELECT 1)"}},
        {"WITH C AS (SELECT 1 AS A)\nSELECT A FROM C\nSELECT 2",
         {"WITH C AS (SELECT 1 AS A)\nSELECT A FROM C", "SELECT 2"}},
        {"SELECT 'a;\nSELECT b' AS X -- ;\nSELECT 2", {"SELECT 'a;\nSELECT b' AS X -- ;", "SELECT 2"}},
        {"{:R = CALL P (:A); }", {"{:R = CALL P (:A); }"}},
        {"CREATE TABLE T (A INT,\nB INT REFERENCES U ON\nDELETE CASCADE)",
         {"CREATE TABLE T (A INT,\nB INT REFERENCES U ON\nDELETE CASCADE)"}},
        {"IF EXISTS (SELECT 1)\nSELECT 2", {"IF EXISTS (SELECT 1)\nSELECT 2"}},
        {"SELECT 1 SELECT 2", {"SELECT 1 SELECT 2"}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Statements(QString::fromUtf8(test.Batch)), test.Statements) << test.Batch;
}

}  // namespace
