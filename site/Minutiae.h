#pragma once
// Fingerprint minutiae as the site stores them in MNIBiometrics.MinutiaeString, and the
// seeded generation of fingers.
//
// Format: the points of one finger as "x,y,a;x,y,a;...": x and y the position in pixels of
// a 500 dpi image (0 to MinutiaeImageSize - 1), a the ridge direction in degrees (0 to 359),
// all decimal integers without signs or blanks, points separated by ";" with none after the
// last. An empty text holds no points.
//
// What a matcher can rely on for the seeded data: a finger has 25 to 45 points, no two of
// them closer than MinutiaeMinSpacing pixels. A recapture of a finger (the same finger taken
// again, as the duplicates of a person carry) moves all its points by one common shift of at
// most RecaptureMaxShift pixels in x and in y, and each point by at most RecaptureMaxJitter
// more; it turns each direction by at most RecaptureMaxTurn degrees; it loses up to two
// points and may gain one. Fingers of different persons are drawn independently.

#include <QString>

#include <vector>

class TSeedRandom;

struct TMinutia {
    int X = 0;
    int Y = 0;
    int Angle = 0;
    bool operator==(const TMinutia&) const = default;
};
using TMinutiae = std::vector<TMinutia>;

inline constexpr int MinutiaeImageSize = 512;
inline constexpr int MinutiaeMinSpacing = 24;
inline constexpr int RecaptureMaxShift = 6;
inline constexpr int RecaptureMaxJitter = 3;
inline constexpr int RecaptureMaxTurn = 10;

QString FormatMinutiae(const TMinutiae& points);
// Fails with EConvertError naming the position of the first character that breaks the format.
TMinutiae ParseMinutiae(QStringView text);

// A new finger.
TMinutiae RandomFinger(TSeedRandom& random);
// The same finger taken again.
TMinutiae RecaptureFinger(TSeedRandom& random, const TMinutiae& finger);
// The finger laid on the reader turned by degrees about the image's centre; what turns off
// the image is not taken.
TMinutiae TurnFinger(const TMinutiae& finger, double degrees);
