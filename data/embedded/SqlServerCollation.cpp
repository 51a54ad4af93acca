#include "data/embedded/SqlServerCollation.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace {

constexpr char32_t LastCodePoint = 0x10FFFF;

constexpr std::array<unsigned char, 0x80> AsciiLower = [] {
    std::array<unsigned char, 0x80> lower{};
    for (int c = 0; c < 0x80; ++c)
        lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return lower;
}();

std::string_view WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The code point at text[pos], pos moved past it; a byte that starts no valid sequence
// stands for itself.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 1;
    if (length == 1 || pos + length > text.size()) {
        ++pos;
        return lead;
    }
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return lead;
        }
        c = (c << 6) | (next & 0x3F);
    }
    pos += length;
    return c;
}

char32_t Folded(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

// The letter without its accents: the start of its canonical decomposition, folded.
char32_t BaseLetter(char32_t c) {
    while (c >= 0x80 && QChar::decompositionTag(c) == QChar::Canonical) {
        const QString decomposition = QChar::decomposition(c);
        if (decomposition.isEmpty())
            break;
        c = decomposition.at(0).isHighSurrogate() && decomposition.size() > 1
                ? QChar::surrogateToUcs4(decomposition.at(0), decomposition.at(1))
                : decomposition.at(0).unicode();
    }
    return Folded(c);
}

template <typename TWeight>
int CompareBy(std::string_view a, std::string_view b, TWeight weight) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = weight(DecodeUtf8(a, i));
        const char32_t y = weight(DecodeUtf8(b, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return (i < a.size()) - (j < b.size());
}

void FoldCodePoints(std::string_view text, std::u32string& folded) {
    folded.clear();
    for (size_t pos = 0; pos < text.size();)
        folded.push_back(Folded(DecodeUtf8(text, pos)));
}

}  // namespace

int CompareSqlServerText(std::string_view a, std::string_view b) {
    a = WithoutTrailingBlanks(a);
    b = WithoutTrailingBlanks(b);
    // Most texts are ASCII, compared here byte by byte; the rest goes from the first other byte on.
    const size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x | y) >= 0x80)
            break;
        if (x == y)
            continue;
        const int difference = AsciiLower[x] - AsciiLower[y];
        if (difference != 0)
            return difference;
    }
    if (i == common)
        return (a.size() > b.size()) - (a.size() < b.size());
    a.remove_prefix(i);
    b.remove_prefix(i);
    if (const int primary = CompareBy(a, b, BaseLetter))
        return primary;
    return CompareBy(a, b, Folded);
}

TLikePattern::TLikePattern(std::string_view pattern, char32_t escape) {
    std::u32string p;
    FoldCodePoints(pattern, p);
    escape = Folded(escape);
    for (size_t i = 0; i < p.size(); ++i) {
        TElement element{TElement::TKind::Character, p[i], {}, false};
        if (p[i] == escape && i + 1 < p.size()) {
            element.Character = p[++i];
        } else if (p[i] == U'%') {
            element.Kind = TElement::TKind::AnyText;
        } else if (p[i] == U'_') {
            element.Kind = TElement::TKind::AnyCharacter;
        } else if (p[i] == U'[') {
            // A [ without its ] is a plain character.
            const size_t close = p.find(U']', i + 2);
            if (close != std::u32string::npos) {
                element.Kind = TElement::TKind::Set;
                size_t c = i + 1;
                if (p[c] == U'^') {
                    element.Negated = true;
                    ++c;
                }
                for (; c < close; ++c) {
                    if (c + 2 < close && p[c + 1] == U'-') {
                        element.Ranges.emplace_back(p[c], p[c + 2]);
                        c += 2;
                    } else {
                        element.Ranges.emplace_back(p[c], p[c]);
                    }
                }
                i = close;
            }
        }
        FElements.push_back(std::move(element));
    }
}

bool TLikePattern::TElement::Matches(char32_t c) const {
    switch (Kind) {
        case TKind::Character:
            return c == Character;
        case TKind::Set: {
            const bool inSet = std::any_of(Ranges.begin(), Ranges.end(), [c](const auto& range) {
                return c >= range.first && c <= range.second;
            });
            return inSet != Negated;
        }
        default:
            return true;
    }
}

// Greedy matching that goes back to the last % when the rest does not match.
bool TLikePattern::Matches(std::string_view text) const {
    thread_local std::u32string t;  // kept between calls: a search matches every row it reads
    FoldCodePoints(text, t);
    size_t p = 0;
    size_t i = 0;
    size_t lastAnyText = std::string::npos;
    size_t resumeAt = 0;
    while (i < t.size()) {
        if (p < FElements.size() && FElements[p].Kind == TElement::TKind::AnyText) {
            lastAnyText = p++;
            resumeAt = i;
        } else if (p < FElements.size() && FElements[p].Matches(t[i])) {
            ++p;
            ++i;
        } else if (p == FElements.size() && t.find_first_not_of(U' ', i) == std::u32string::npos) {
            return true;  // only trailing blanks are left
        } else if (lastAnyText != std::string::npos) {
            p = lastAnyText + 1;
            i = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < FElements.size() && FElements[p].Kind == TElement::TKind::AnyText)
        ++p;
    return p == FElements.size();
}

QString LikePatternPrefix(const QString& pattern, QChar escape) {
    QString prefix;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!escape.isNull() && c == escape && i + 1 < pattern.size()) {
            prefix += pattern[++i];
            continue;
        }
        if (c == u'%' || c == u'_' || c == u'[')
            break;
        prefix += c;
    }
    return prefix;
}

QString LikeRangeEnd() {
    const char32_t last = LastCodePoint;
    return QString::fromUcs4(&last, 1);
}
