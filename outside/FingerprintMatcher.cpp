#include "outside/FingerprintMatcher.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Degrees between the trial turns of the vote.
constexpr int RotationStep = 2;
// Proposed shifts are counted in square cells of this many pixels; a proposal's support is
// that of its cell and the eight around it, so that a cluster split by a cell border still wins.
constexpr double ShiftCell = 8.0;
// The best proposals of the vote that are paired and refined.
constexpr size_t ProposalsTried = 4;
constexpr int RefinementRounds = 2;
constexpr double MaxSquaredDistance =
    TFingerprintMatcher::DistanceTolerance * TFingerprintMatcher::DistanceTolerance;

// Turns the first print by Turn degrees about the image origin, then shifts it.
struct TAlignment {
    double Turn = 0;
    double Dx = 0;
    double Dy = 0;
};

struct TPlaced {
    double X = 0;
    double Y = 0;
    double Angle = 0;
};

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// How far apart two directions are: 0 to 180 degrees (directions within a few turns of 0 to 360).
double AngleBetween(double a, double b) {
    double difference = std::abs(a - b);
    while (difference > 360.0)
        difference -= 360.0;
    return difference > 180.0 ? 360.0 - difference : difference;
}

std::vector<TPlaced> Placed(const TMinutiae& points, const TAlignment& alignment) {
    const double c = std::cos(Radians(alignment.Turn));
    const double s = std::sin(Radians(alignment.Turn));
    std::vector<TPlaced> placed;
    placed.reserve(points.size());
    for (const TMinutia& p : points)
        placed.push_back(
            {c * p.X - s * p.Y + alignment.Dx, s * p.X + c * p.Y + alignment.Dy, p.Angle + alignment.Turn});
    return placed;
}

// One-to-one pairs of agreeing minutiae, the closest first.
std::vector<TMinutiaePair> Pair(const TMinutiae& a, const TMinutiae& b, const TAlignment& alignment) {
    struct TCandidate {
        double Distance;
        int A;
        int B;
    };
    const std::vector<TPlaced> placed = Placed(a, alignment);
    std::vector<TCandidate> candidates;
    for (int i = 0; i < static_cast<int>(placed.size()); ++i) {
        for (int j = 0; j < static_cast<int>(b.size()); ++j) {
            const double dx = placed[i].X - b[j].X, dy = placed[i].Y - b[j].Y;
            const double distance = dx * dx + dy * dy;  // squared: only the order counts
            if (distance <= MaxSquaredDistance &&
                AngleBetween(placed[i].Angle, b[j].Angle) <= TFingerprintMatcher::AngleTolerance)
                candidates.push_back({distance, i, j});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const TCandidate& x, const TCandidate& y) { return x.Distance < y.Distance; });
    std::vector<bool> takenA(a.size()), takenB(b.size());
    std::vector<TMinutiaePair> pairs;
    for (const TCandidate& c : candidates) {
        if (takenA[c.A] || takenB[c.B])
            continue;
        takenA[c.A] = takenB[c.B] = true;
        pairs.push_back({c.A, c.B});
    }
    return pairs;
}

// The turn and shift that lay the paired minutiae of a onto those of b with the least
// squared error.
TAlignment Fit(const TMinutiae& a, const TMinutiae& b, const std::vector<TMinutiaePair>& pairs) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    for (const TMinutiaePair& p : pairs) {
        ax += a[p.A].X;
        ay += a[p.A].Y;
        bx += b[p.B].X;
        by += b[p.B].Y;
    }
    const auto n = static_cast<double>(pairs.size());
    ax /= n, ay /= n, bx /= n, by /= n;
    double dot = 0, cross = 0;
    for (const TMinutiaePair& p : pairs) {
        const double x1 = a[p.A].X - ax, y1 = a[p.A].Y - ay;
        const double x2 = b[p.B].X - bx, y2 = b[p.B].Y - by;
        dot += x1 * x2 + y1 * y2;
        cross += x1 * y2 - y1 * x2;
    }
    const double turn = std::atan2(cross, dot);
    const double c = std::cos(turn), s = std::sin(turn);
    return {turn * 180.0 / std::numbers::pi, bx - (c * ax - s * ay), by - (s * ax + c * ay)};
}

struct TProposal {
    TAlignment Alignment;
    int Support = 0;
};

// For each trial turn, the shift that most pairs of like-directed minutiae propose.
std::vector<TProposal> Vote(const TMinutiae& a, const TMinutiae& b) {
    struct TCell {
        std::pair<int, int> Key;
        int Votes = 0;
        double Dx = 0;
        double Dy = 0;
        bool operator<(const TCell& other) const { return Key < other.Key; }
    };
    std::vector<TProposal> proposals;
    std::vector<TCell> votes;
    for (int turn = -TFingerprintMatcher::MaxRotation; turn <= TFingerprintMatcher::MaxRotation;
         turn += RotationStep) {
        votes.clear();
        for (const TPlaced& p : Placed(a, {static_cast<double>(turn), 0, 0})) {
            for (const TMinutia& q : b) {
                if (AngleBetween(p.Angle, q.Angle) > TFingerprintMatcher::AngleTolerance)
                    continue;
                const double dx = q.X - p.X, dy = q.Y - p.Y;
                votes.push_back({{static_cast<int>(std::floor(dx / ShiftCell)),
                                  static_cast<int>(std::floor(dy / ShiftCell))},
                                 1,
                                 dx,
                                 dy});
            }
        }
        // One entry per cell, in key order.
        std::sort(votes.begin(), votes.end());
        std::vector<TCell> cells;
        for (const TCell& vote : votes) {
            if (cells.empty() || cells.back().Key != vote.Key)
                cells.push_back({vote.Key, 0, 0, 0});
            ++cells.back().Votes;
            cells.back().Dx += vote.Dx;
            cells.back().Dy += vote.Dy;
        }
        TProposal best;
        for (const TCell& cell : cells) {
            TCell around;
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    const TCell probe{{cell.Key.first + i, cell.Key.second + j}};
                    const auto neighbour = std::lower_bound(cells.begin(), cells.end(), probe);
                    if (neighbour == cells.end() || neighbour->Key != probe.Key)
                        continue;
                    around.Votes += neighbour->Votes;
                    around.Dx += neighbour->Dx;
                    around.Dy += neighbour->Dy;
                }
            }
            if (around.Votes > best.Support)
                best = {{static_cast<double>(turn), around.Dx / around.Votes, around.Dy / around.Votes},
                        around.Votes};
        }
        if (best.Support > 0)
            proposals.push_back(best);
    }
    std::stable_sort(proposals.begin(), proposals.end(),
                     [](const TProposal& x, const TProposal& y) { return x.Support > y.Support; });
    if (proposals.size() > ProposalsTried)
        proposals.resize(ProposalsTried);
    return proposals;
}

}  // namespace

std::vector<TMinutiaePair> TFingerprintMatcher::MatchedPairs(const TMinutiae& a, const TMinutiae& b) {
    std::vector<TMinutiaePair> best;
    for (const TProposal& proposal : Vote(a, b)) {
        std::vector<TMinutiaePair> pairs = Pair(a, b, proposal.Alignment);
        for (int round = 0; round < RefinementRounds && pairs.size() >= 2; ++round) {
            std::vector<TMinutiaePair> refined = Pair(a, b, Fit(a, b, pairs));
            if (refined.size() <= pairs.size())
                break;
            pairs = std::move(refined);
        }
        if (pairs.size() > best.size())
            best = std::move(pairs);
    }
    return best;
}

int TFingerprintMatcher::Score(const TMinutiae& a, const TMinutiae& b) {
    const size_t needed = std::min({a.size(), b.size(), ConclusiveMatches});
    if (needed == 0)
        return 0;
    return static_cast<int>(std::min(MatchedPairs(a, b).size(), needed) * 100 / needed);
}
