#include "match/StringMetrics.h"

#include <algorithm>
#include <array>

namespace {
// Longer texts are compared on their first characters: fields of master records are short.
constexpr size_t MaxCompared = 64;
}  // namespace

double JaroWinkler(std::string_view a, std::string_view b) {
    a = a.substr(0, MaxCompared);
    b = b.substr(0, MaxCompared);
    if (a.empty() || b.empty())
        return a.empty() && b.empty() ? 1.0 : 0.0;
    if (a == b)
        return 1.0;
    const size_t window = std::max<size_t>(std::max(a.size(), b.size()) / 2, 1) - 1;
    std::array<bool, MaxCompared> matchedA{};
    std::array<bool, MaxCompared> matchedB{};
    size_t matches = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const size_t from = i > window ? i - window : 0;
        const size_t to = std::min(i + window + 1, b.size());
        for (size_t j = from; j < to; ++j) {
            if (!matchedB[j] && a[i] == b[j]) {
                matchedA[i] = matchedB[j] = true;
                ++matches;
                break;
            }
        }
    }
    if (matches == 0)
        return 0.0;
    size_t transpositions = 0;
    for (size_t i = 0, j = 0; i < a.size(); ++i) {
        if (!matchedA[i])
            continue;
        while (!matchedB[j])
            ++j;
        transpositions += a[i] != b[j] ? 1 : 0;
        ++j;
    }
    const double m = static_cast<double>(matches);
    const double jaro = (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
                         (m - static_cast<double>(transpositions) / 2) / m) /
                        3;
    size_t prefix = 0;
    while (prefix < 4 && prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    return jaro + static_cast<double>(prefix) * 0.1 * (1 - jaro);
}

int EditDistance(std::string_view a, std::string_view b, int limit) {
    a = a.substr(0, MaxCompared);
    b = b.substr(0, MaxCompared);
    const size_t lengthB = b.size();
    if (static_cast<int>(a.size() > lengthB ? a.size() - lengthB : lengthB - a.size()) > limit)
        return limit + 1;
    // Three rows of the optimal string alignment table: two back, one back, this one.
    std::array<int, MaxCompared + 1> rowA{}, rowB{}, rowC{};
    int* twoBack = rowA.data();
    int* oneBack = rowB.data();
    int* current = rowC.data();
    for (size_t j = 0; j <= lengthB; ++j)
        oneBack[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        int rowBest = current[0];
        for (size_t j = 1; j <= lengthB; ++j) {
            const int substitution = oneBack[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({oneBack[j] + 1, current[j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], twoBack[j - 2] + 1);
            rowBest = std::min(rowBest, current[j]);
        }
        if (rowBest > limit)
            return limit + 1;
        std::swap(twoBack, oneBack);
        std::swap(oneBack, current);
    }
    return std::min(oneBack[lengthB], limit + 1);
}

bool DayAndMonthSwapped(std::string_view a, std::string_view b) {
    return a.size() == 8 && b.size() == 8 && a != b && a.substr(0, 4) == b.substr(0, 4) &&
           a.substr(4, 2) == b.substr(6, 2) && a.substr(6, 2) == b.substr(4, 2);
}
