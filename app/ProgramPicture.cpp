#include "app/ProgramPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor Ink(47, 96, 187);
const QColor Sky(233, 240, 251);
const QColor CardFill(255, 255, 255);
const QColor CardLines(157, 181, 224);

// One record: a card with a portrait and lines of text.
void PaintCard(QPainter& painter, const QRectF& card, qreal opacity) {
    painter.save();
    painter.setOpacity(opacity);
    painter.setPen(QPen(Ink, std::max(1.0, card.width() / 60)));
    painter.setBrush(CardFill);
    const qreal radius = card.width() / 12;
    painter.drawRoundedRect(card, radius, radius);
    const qreal margin = card.width() / 10;
    const QRectF portrait(card.left() + margin, card.top() + margin, card.height() * 0.42,
                          card.height() * 0.42);
    painter.setBrush(CardLines);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(portrait);
    const qreal lineLeft = portrait.right() + margin;
    const qreal lineHeight = card.height() / 12;
    for (int line = 0; line < 3; ++line) {
        const qreal width = (card.right() - margin - lineLeft) * (line == 2 ? 0.6 : 1.0);
        painter.drawRoundedRect(QRectF(lineLeft, portrait.top() + line * 2.2 * lineHeight, width, lineHeight),
                                lineHeight / 2, lineHeight / 2);
    }
    const qreal bottom = card.bottom() - margin - lineHeight;
    painter.drawRoundedRect(QRectF(card.left() + margin, bottom, card.width() - 2 * margin, lineHeight),
                            lineHeight / 2, lineHeight / 2);
    painter.restore();
}

}  // namespace

QPixmap ProgramPicture(QSize size, bool roomAbove) {
    QPixmap picture(size);
    const QRectF area(QPointF(0, 0), size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(area.topLeft(), area.bottomLeft());
    background.setColorAt(0.0, Qt::white);
    background.setColorAt(roomAbove ? 0.45 : 0.2, Qt::white);
    background.setColorAt(1.0, Sky);
    painter.fillRect(area, background);

    // Three records of one person on the left, drawn by arrows into one on the right.
    const qreal unit = std::min(area.width() / 10, area.height() / 4.4);
    const QSizeF cardSize(2.2 * unit, 1.35 * unit);
    const qreal top = roomAbove ? area.bottom() - 2.2 * unit : area.center().y() - 0.9 * unit;
    const QPointF left(area.center().x() - 3.9 * unit, top);
    for (int i = 0; i < 3; ++i)
        PaintCard(painter, QRectF(left + QPointF(i * 0.3 * unit, i * 0.25 * unit), cardSize), 0.55 + i * 0.2);
    const QRectF merged(QPointF(area.center().x() + 1.5 * unit, top - 0.1 * unit), cardSize * 1.12);
    PaintCard(painter, merged, 1.0);

    painter.setPen(QPen(Ink, std::max(1.5, unit / 14), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QPointF target(merged.left() - 0.25 * unit, merged.center().y());
    for (int i = 0; i < 3; ++i) {
        const QPointF start(left.x() + cardSize.width() + 0.75 * unit, top + (0.25 + i * 0.55) * unit);
        QPainterPath arrow(start);
        arrow.cubicTo(start + QPointF(0.9 * unit, 0), target - QPointF(0.9 * unit, 0), target);
        painter.drawPath(arrow);
    }
    const qreal head = 0.22 * unit;
    painter.setBrush(Ink);
    painter.drawPolygon(QPolygonF({target + QPointF(0.12 * unit, 0), target + QPointF(-head, -head * 0.7),
                                   target + QPointF(-head, head * 0.7)}));
    return picture;
}
