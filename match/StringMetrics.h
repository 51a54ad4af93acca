#pragma once
// Similarity of two texts as the comparisons of candidate records measure it. Texts are
// the normalised values of the fields (upper case, single-byte where the data is).

#include <string_view>

// Jaro–Winkler similarity from 0 (nothing in common) to 1 (equal), with the usual prefix
// bonus of 0.1 per agreeing character for at most four.
double JaroWinkler(std::string_view a, std::string_view b);

// Edits between the texts (insertions, deletions, substitutions, transpositions of two
// neighbours), counted up to limit: a larger distance answers limit + 1.
int EditDistance(std::string_view a, std::string_view b, int limit);

// Whether b is a with its day and month swapped; both are dates written yyyyMMdd.
bool DayAndMonthSwapped(std::string_view a, std::string_view b);
