#pragma once
// Text as SQL Server's default collation compares and matches it: without regard to case,
// with regard to accents, trailing blanks ignored. Texts are UTF-8, as SQLite hands them over.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// Negative, zero or positive as a sorts before, with or after b. Letters order by their base
// letter first (e before é before f), then by their accents.
int CompareSqlServerText(std::string_view a, std::string_view b);

// A LIKE pattern: % any text, _ any character, [abc], [a-c] and [^a-c] one character of a set
// or outside it, the escape character taking the next character as it stands. Characters
// match without regard to case; trailing blanks of the text matched are ignored.
class TLikePattern {
public:
    TLikePattern(std::string_view pattern, char32_t escape);
    bool Matches(std::string_view text) const;

private:
    struct TElement {
        enum class TKind { Character, AnyCharacter, AnyText, Set } Kind;
        char32_t Character = 0;
        std::vector<std::pair<char32_t, char32_t>> Ranges;  // of a set
        bool Negated = false;
        bool Matches(char32_t c) const;
    };
    std::vector<TElement> FElements;
};

// The text every match of the pattern starts with: its characters up to the first wildcard.
QString LikePatternPrefix(const QString& pattern, QChar escape);
// A character that sorts after every character a text can hold, to bound the texts with a prefix.
QString LikeRangeEnd();
