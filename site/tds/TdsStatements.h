#pragma once
// The T-SQL that clients send, cut into statements and read for what the endpoint does
// itself (databases, session options, transactions) before the embedded backend runs
// the rest.

#include <QStringList>

#include <vector>

// The statements of a batch, cut as SqlBatch.h says; empty statements are left out.
QStringList SplitBatch(const QString& sql);

struct TTdsParameterDeclaration {
    QString Name;  // without "@"
    bool Output = false;
};

// "@P1 varchar(8000), @P2 int OUTPUT", as sp_executesql and sp_prepare take them.
std::vector<TTdsParameterDeclaration> ParseParameterDeclarations(const QString& declarations);

// sql with every literal value written as a placeholder ('?' for a string, ? for a number), for
// a log that must not keep the values a client sends.
QString WithoutLiterals(const QString& sql);

// The statement with every @name of names written as the program's :name parameter.
QString WithNamedParameters(const QString& sql, const QStringList& names);

struct TTdsSessionCommand {
    enum class TKind { None, Use, SetNoCount, SetOption, BeginTransaction, Commit, Rollback };
    TKind Kind = TKind::None;
    QString Database;  // Use
    bool On = false;   // SetNoCount
};

// What a statement asks of the session itself; None for everything the backend runs.
TTdsSessionCommand SessionCommand(const QString& statement);
