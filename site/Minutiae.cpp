#include "site/Minutiae.h"

#include "data/QvErrors.h"
#include "site/SeedRandom.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int MinPoints = 25;
constexpr int MaxPoints = 45;
// Points keep clear of the edge, so that a recapture's shift keeps them inside the image.
constexpr int Margin = RecaptureMaxShift + RecaptureMaxJitter;

[[noreturn]] void Malformed(QStringView text, qsizetype position, const char* expected) {
    throw EConvertError(QStringLiteral("'%1' is not a minutiae text: %2 expected at position %3.")
                            .arg(text.left(60).toString(), QLatin1String(expected))
                            .arg(position + 1));
}

// Reads a decimal number in [0, limit) at position, moving position past it.
int ReadNumber(QStringView text, qsizetype& position, int limit) {
    const qsizetype start = position;
    int value = 0;
    while (position < text.size() && text[position].isDigit() && position - start < 4)
        value = value * 10 + text[position++].digitValue();
    if (position == start || value >= limit)
        Malformed(text, start, limit == 360 ? "an angle 0-359" : "a coordinate");
    return value;
}

void Expect(QStringView text, qsizetype& position, QChar separator) {
    if (position >= text.size() || text[position] != separator)
        Malformed(text, position, separator == u',' ? "','" : "';'");
    ++position;
}

bool FarFromAll(const TMinutiae& points, int x, int y) {
    for (const TMinutia& p : points) {
        const int dx = p.X - x;
        const int dy = p.Y - y;
        if (dx * dx + dy * dy < MinutiaeMinSpacing * MinutiaeMinSpacing)
            return false;
    }
    return true;
}

int Offset(TSeedRandom& random, int limit) {
    return static_cast<int>(random.Between(-limit, limit));
}

}  // namespace

QString FormatMinutiae(const TMinutiae& points) {
    QString text;
    text.reserve(static_cast<qsizetype>(points.size()) * 12);
    for (const TMinutia& p : points) {
        if (!text.isEmpty())
            text += u';';
        text += QString::number(p.X) + u',' + QString::number(p.Y) + u',' + QString::number(p.Angle);
    }
    return text;
}

TMinutiae ParseMinutiae(QStringView text) {
    TMinutiae points;
    qsizetype position = 0;
    while (position < text.size()) {
        if (!points.empty())
            Expect(text, position, u';');
        TMinutia point;
        point.X = ReadNumber(text, position, MinutiaeImageSize);
        Expect(text, position, u',');
        point.Y = ReadNumber(text, position, MinutiaeImageSize);
        Expect(text, position, u',');
        point.Angle = ReadNumber(text, position, 360);
        points.push_back(point);
    }
    return points;
}

TMinutiae RandomFinger(TSeedRandom& random) {
    const auto count = random.Between(MinPoints, MaxPoints);
    TMinutiae points;
    while (static_cast<qint64>(points.size()) < count) {
        const auto x = static_cast<int>(random.Between(Margin, MinutiaeImageSize - 1 - Margin));
        const auto y = static_cast<int>(random.Between(Margin, MinutiaeImageSize - 1 - Margin));
        if (FarFromAll(points, x, y))
            points.push_back({x, y, static_cast<int>(random.Below(360))});
    }
    return points;
}

TMinutiae RecaptureFinger(TSeedRandom& random, const TMinutiae& finger) {
    const int shiftX = Offset(random, RecaptureMaxShift);
    const int shiftY = Offset(random, RecaptureMaxShift);
    TMinutiae points;
    for (const TMinutia& p : finger) {
        points.push_back({p.X + shiftX + Offset(random, RecaptureMaxJitter),
                          p.Y + shiftY + Offset(random, RecaptureMaxJitter),
                          (p.Angle + Offset(random, RecaptureMaxTurn) + 360) % 360});
    }
    for (auto lost = random.Below(3); lost > 0 && !points.empty(); --lost)
        points.erase(points.begin() + random.Below(static_cast<qint64>(points.size())));
    if (random.Chance(0.5)) {
        const auto x = static_cast<int>(random.Between(Margin, MinutiaeImageSize - 1 - Margin));
        const auto y = static_cast<int>(random.Between(Margin, MinutiaeImageSize - 1 - Margin));
        if (FarFromAll(points, x, y))
            points.push_back({x, y, static_cast<int>(random.Below(360))});
    }
    return points;
}

TMinutiae TurnFinger(const TMinutiae& finger, double degrees) {
    const double turn = degrees * std::numbers::pi / 180.0;
    const double centre = MinutiaeImageSize / 2.0;
    TMinutiae turned;
    for (const TMinutia& p : finger) {
        const double x = p.X - centre, y = p.Y - centre;
        const TMinutia q{static_cast<int>(std::lround(centre + x * std::cos(turn) - y * std::sin(turn))),
                         static_cast<int>(std::lround(centre + x * std::sin(turn) + y * std::cos(turn))),
                         static_cast<int>(std::lround(p.Angle + degrees + 360)) % 360};
        if (q.X >= 0 && q.Y >= 0 && q.X < MinutiaeImageSize && q.Y < MinutiaeImageSize)
            turned.push_back(q);
    }
    return turned;
}
