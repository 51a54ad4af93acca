#pragma once
// A T-SQL tokenizer. Every rewrite of SQL text in the program (parameters,
// macros, ORDER BY, the embedded backend's translator) works on its tokens,
// never on raw text, so that quoted names, strings and comments stay intact.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

enum class TSqlTokenKind {
    Whitespace,
    Comment,
    Identifier,        // a plain name or keyword
    QuotedIdentifier,  // [name] or "name"
    String,            // 'text' or N'text'
    Number,            // 12, 1.5, 1e3, 0x1F
    Parameter,         // :Name
    Macro,             // &Name
    Variable,          // @Name or @@NAME
    Symbol,            // operators and punctuation
};

struct TSqlToken {
    TSqlTokenKind Kind;
    QString Text;

    bool IsBlank() const { return Kind == TSqlTokenKind::Whitespace || Kind == TSqlTokenKind::Comment; }
    // True for a plain identifier equal to keyword, compared without regard to case.
    bool Is(QStringView keyword) const;
    bool IsSymbol(QStringView symbol) const { return Kind == TSqlTokenKind::Symbol && Text == symbol; }
    bool IsName() const {
        return Kind == TSqlTokenKind::Identifier || Kind == TSqlTokenKind::QuotedIdentifier;
    }
    // The name without its brackets or quotes; a parameter, macro or variable without its sigil.
    QString Name() const;
    // The value of a string literal, quotes removed and doubled quotes undone.
    QString StringValue() const;
};

using TSqlTokens = std::vector<TSqlToken>;

// A token as a view into the text it was read from.
struct TSqlTokenView {
    TSqlTokenKind Kind;
    QStringView Text;
};

// Reads the tokens of a text one after another without copying them, for passes over
// statements that run often.
class TSqlScanner {
public:
    explicit TSqlScanner(QStringView sql) : FSql(sql) {}
    // The next token, or nothing at the end of the text.
    std::optional<TSqlTokenView> Next();

private:
    QChar At(qsizetype i) const { return i < FSql.size() ? FSql[i] : QChar(); }
    TSqlTokenKind Scan();
    void SkipName();
    void SkipQuoted(QChar quote);
    void SkipBlockComment();
    void ScanNumber();
    void ScanSymbol();

    QStringView FSql;
    qsizetype FPos = 0;
};

TSqlTokens TokenizeSql(const QString& sql);
QString JoinTokens(const TSqlTokens& tokens);

// A name of up to four parts as written: db.schema.table, db..table (an empty part), schema.table, table.
struct TSqlName {
    QStringList Parts;  // without brackets or quotes
    int End = 0;        // the position after the name's last token
};
// Reads the name that starts at tokens[start], which must be a name token.
TSqlName ReadSqlName(const TSqlTokens& tokens, int start);

// Names of the :Name parameters in order of first occurrence (a repeated name counts once).
QStringList SqlParameterNames(const QString& sql);

// Writes value as a T-SQL string literal, single quotes doubled.
QString QuotedStr(const QString& value);
// Writes name as a bracketed T-SQL identifier, closing brackets doubled.
QString QuotedName(const QString& name);
