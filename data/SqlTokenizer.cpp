#include "data/SqlTokenizer.h"

#include <QStringList>

#include <array>

namespace {

// ASCII first, from a table: statements are almost all of it, and every pass of a
// translation reads them.
enum : unsigned char { Blank = 1, NameStart = 2, NamePart = 4 };

constexpr std::array<unsigned char, 0x80> AsciiClasses = [] {
    std::array<unsigned char, 0x80> classes{};
    for (char16_t c = u'\t'; c <= u'\r'; ++c)
        classes[c] = Blank;
    classes[u' '] = Blank;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        classes[c] = classes[c - u'a' + u'A'] = NameStart | NamePart;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        classes[c] = NamePart;
    classes[u'_'] = classes[u'#'] = NameStart | NamePart;
    classes[u'$'] = NamePart;
    return classes;
}();

inline bool IsNameStart(QChar c) {
    return c.unicode() < 0x80 ? (AsciiClasses[c.unicode()] & NameStart) != 0 : c.isLetter();
}

inline bool IsNamePart(QChar c) {
    return c.unicode() < 0x80 ? (AsciiClasses[c.unicode()] & NamePart) != 0 : c.isLetterOrNumber();
}

inline bool IsBlank(QChar c) {
    return c.unicode() < 0x80 ? (AsciiClasses[c.unicode()] & Blank) != 0 : c.isSpace();
}

}  // namespace

std::optional<TSqlTokenView> TSqlScanner::Next() {
    if (FPos >= FSql.size())
        return std::nullopt;
    const qsizetype start = FPos;
    const TSqlTokenKind kind = Scan();
    return TSqlTokenView{kind, FSql.mid(start, FPos - start)};
}

TSqlTokenKind TSqlScanner::Scan() {
    const QChar c = FSql[FPos];
    const QChar next = At(FPos + 1);
    if (IsBlank(c)) {
        while (FPos < FSql.size() && IsBlank(FSql[FPos]))
            ++FPos;
        return TSqlTokenKind::Whitespace;
    }
    if (c == u'-' && next == u'-') {
        while (FPos < FSql.size() && FSql[FPos] != u'\n')
            ++FPos;
        return TSqlTokenKind::Comment;
    }
    if (c == u'/' && next == u'*') {
        SkipBlockComment();
        return TSqlTokenKind::Comment;
    }
    if (c == u'\'' || ((c == u'N' || c == u'n') && next == u'\'')) {
        FPos += c == u'\'' ? 1 : 2;
        SkipQuoted(u'\'');
        return TSqlTokenKind::String;
    }
    if (c == u'[') {
        ++FPos;
        SkipQuoted(u']');
        return TSqlTokenKind::QuotedIdentifier;
    }
    if (c == u'"') {
        ++FPos;
        SkipQuoted(u'"');
        return TSqlTokenKind::QuotedIdentifier;
    }
    if (c.isDigit() || (c == u'.' && next.isDigit())) {
        ScanNumber();
        return TSqlTokenKind::Number;
    }
    if (IsNameStart(c)) {
        SkipName();
        return TSqlTokenKind::Identifier;
    }
    if ((c == u':' || c == u'&') && IsNameStart(next)) {
        ++FPos;
        SkipName();
        return c == u':' ? TSqlTokenKind::Parameter : TSqlTokenKind::Macro;
    }
    if (c == u'@') {
        ++FPos;
        if (At(FPos) == u'@')
            ++FPos;
        SkipName();
        return TSqlTokenKind::Variable;
    }
    ScanSymbol();
    return TSqlTokenKind::Symbol;
}

void TSqlScanner::SkipName() {
    while (FPos < FSql.size() && IsNamePart(FSql[FPos]))
        ++FPos;
}

// Past the closing quote; a doubled quote stands for one. Unterminated text runs to the end.
void TSqlScanner::SkipQuoted(QChar quote) {
    while (FPos < FSql.size()) {
        if (FSql[FPos++] == quote) {
            if (At(FPos) != quote)
                return;
            ++FPos;
        }
    }
}

// T-SQL block comments nest.
void TSqlScanner::SkipBlockComment() {
    int depth = 0;
    while (FPos < FSql.size()) {
        if (FSql[FPos] == u'/' && At(FPos + 1) == u'*') {
            ++depth;
            FPos += 2;
        } else if (FSql[FPos] == u'*' && At(FPos + 1) == u'/') {
            FPos += 2;
            if (--depth == 0)
                return;
        } else {
            ++FPos;
        }
    }
}

void TSqlScanner::ScanNumber() {
    if (FSql[FPos] == u'0' && (At(FPos + 1) == u'x' || At(FPos + 1) == u'X')) {
        FPos += 2;
        while (FPos < FSql.size() &&
               (FSql[FPos].isDigit() || QStringView(u"abcdefABCDEF").contains(FSql[FPos])))
            ++FPos;
        return;
    }
    while (FPos < FSql.size() && (FSql[FPos].isDigit() || FSql[FPos] == u'.'))
        ++FPos;
    if ((At(FPos) == u'e' || At(FPos) == u'E') &&
        (At(FPos + 1).isDigit() ||
         ((At(FPos + 1) == u'+' || At(FPos + 1) == u'-') && At(FPos + 2).isDigit()))) {
        FPos += 2;
        while (FPos < FSql.size() && FSql[FPos].isDigit())
            ++FPos;
    }
}

// <> <= >= != !< !> are one symbol each; every other symbol is one character.
void TSqlScanner::ScanSymbol() {
    const char16_t c = FSql[FPos].unicode();
    const char16_t next = At(FPos + 1).unicode();
    const bool pair = (c == u'<' && (next == u'>' || next == u'=')) || (c == u'>' && next == u'=') ||
                      (c == u'!' && (next == u'=' || next == u'<' || next == u'>'));
    FPos += pair ? 2 : 1;
}

bool TSqlToken::Is(QStringView keyword) const {
    return Kind == TSqlTokenKind::Identifier && Text.compare(keyword, Qt::CaseInsensitive) == 0;
}

QString TSqlToken::Name() const {
    switch (Kind) {
        case TSqlTokenKind::QuotedIdentifier: {
            const QChar close = Text.startsWith(u'[') ? u']' : u'"';
            QString inner = Text.mid(1, Text.endsWith(close) ? Text.size() - 2 : Text.size() - 1);
            return inner.replace(QString(2, close), QString(close));
        }
        case TSqlTokenKind::Parameter:
        case TSqlTokenKind::Macro:
            return Text.mid(1);
        case TSqlTokenKind::Variable:
            return Text.mid(Text.startsWith(u"@@") ? 2 : 1);
        default:
            return Text;
    }
}

QString TSqlToken::StringValue() const {
    const qsizetype start = Text.startsWith(u'\'') ? 1 : 2;
    const qsizetype end = Text.size() > start && Text.endsWith(u'\'') ? Text.size() - 1 : Text.size();
    return Text.mid(start, end - start).replace(QStringLiteral("''"), QStringLiteral("'"));
}

TSqlTokens TokenizeSql(const QString& sql) {
    TSqlTokens tokens;
    TSqlScanner scanner(sql);
    while (const auto token = scanner.Next())
        tokens.push_back({token->Kind, token->Text.toString()});
    return tokens;
}

QString JoinTokens(const TSqlTokens& tokens) {
    QString result;
    for (const TSqlToken& token : tokens)
        result += token.Text;
    return result;
}

TSqlName ReadSqlName(const TSqlTokens& tokens, int start) {
    TSqlName name;
    name.Parts.append(tokens[start].Name());
    int pos = start + 1;
    const int size = static_cast<int>(tokens.size());
    while (pos + 1 < size && tokens[pos].IsSymbol(u".")) {
        if (tokens[pos + 1].IsSymbol(u".")) {
            name.Parts.append(QString());
            ++pos;
            continue;
        }
        if (!tokens[pos + 1].IsName())
            break;
        name.Parts.append(tokens[pos + 1].Name());
        pos += 2;
    }
    name.End = pos;
    return name;
}

QStringList SqlParameterNames(const QString& sql) {
    QStringList names;
    for (const TSqlToken& token : TokenizeSql(sql)) {
        if (token.Kind == TSqlTokenKind::Parameter && !names.contains(token.Name(), Qt::CaseInsensitive))
            names.append(token.Name());
    }
    return names;
}

QString QuotedStr(const QString& value) {
    return u'\'' + QString(value).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
}

QString QuotedName(const QString& name) {
    return u'[' + QString(name).replace(QStringLiteral("]"), QStringLiteral("]]")) + u']';
}
