#pragma once
// Compares two fingerprints given as minutiae (site/Minutiae.h): finds the turn and shift
// that lay one print over the other, pairs the minutiae that then agree in place and
// direction, and scores the share of the smaller print's minutiae that found a partner,
// where ConclusiveMatches agreeing minutiae count as complete agreement: a finger taken
// again loses and gains a few minutiae, and a dozen or more in agreement already tell
// the same finger.
//
// The alignment is a vote: every pair of minutiae whose directions agree under a trial turn
// proposes the shift that would lay one onto the other, and the shift most pairs propose
// wins; the pairs it brings together then refine turn and shift by least squares.

#include "site/Minutiae.h"

#include <vector>

struct TMinutiaePair {
    int A = 0;  // index in the first print
    int B = 0;  // index in the second print
};

class TFingerprintMatcher {
public:
    // Two minutiae agree when, after alignment, they lie this close (pixels) ...
    static constexpr double DistanceTolerance = 10.0;
    // ... and their directions differ by at most this much (degrees).
    static constexpr double AngleTolerance = 25.0;
    // A finger laid on a reader again turns by at most this much (degrees).
    static constexpr int MaxRotation = 30;
    static constexpr size_t ConclusiveMatches = 20;

    // 0 (nothing in common) to 100 (ConclusiveMatches agree, or every minutia of the
    // smaller print has its partner).
    static int Score(const TMinutiae& a, const TMinutiae& b);
    // The minutiae of a and b that agree under the best alignment found.
    static std::vector<TMinutiaePair> MatchedPairs(const TMinutiae& a, const TMinutiae& b);
};
