#include "recordtypes/ui/RecordTypePictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The program's blue, as the splash's labels have it.
const QColor Ink(47, 96, 187);

// Each pictogram is drawn on a 32 by 32 grid.
void DrawPerson(QPainter& painter) {
    painter.drawEllipse(QRectF(10, 3, 12, 12));
    QPainterPath shoulders;
    shoulders.moveTo(4, 30);
    shoulders.cubicTo(4, 18, 28, 18, 28, 30);
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
}

void DrawBusiness(QPainter& painter) {
    painter.drawRect(QRectF(6, 4, 20, 26));
    painter.setBrush(Qt::white);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            painter.drawRect(QRectF(9 + column * 6, 7 + row * 6, 3, 3));
    }
    painter.drawRect(QRectF(14, 24, 4, 6));
}

void DrawVehicle(QPainter& painter) {
    QPainterPath body;
    body.moveTo(2, 22);
    body.lineTo(2, 16);
    body.lineTo(8, 15);
    body.lineTo(12, 8);
    body.lineTo(23, 8);
    body.lineTo(27, 15);
    body.lineTo(30, 16);
    body.lineTo(30, 22);
    body.closeSubpath();
    painter.drawPath(body);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(13, 10, 9, 5));
    painter.setBrush(Ink);
    painter.drawEllipse(QRectF(5, 19, 8, 8));
    painter.drawEllipse(QRectF(20, 19, 8, 8));
}

void DrawVessel(QPainter& painter) {
    QPainterPath hull;
    hull.moveTo(2, 22);
    hull.lineTo(30, 22);
    hull.lineTo(25, 29);
    hull.lineTo(7, 29);
    hull.closeSubpath();
    painter.drawPath(hull);
    QPainterPath sail;
    sail.moveTo(16, 3);
    sail.lineTo(16, 19);
    sail.lineTo(5, 19);
    sail.closeSubpath();
    painter.drawPath(sail);
    painter.drawRect(QRectF(17, 8, 2, 13));
}

}  // namespace

QPixmap RecordTypePicture(const QString& resourceName, int size) {
    using TDraw = void (*)(QPainter&);
    static const std::pair<const char*, TDraw> pictures[] = {
        {"MNI", DrawPerson}, {"MBI", DrawBusiness}, {"MVI", DrawVehicle}, {"MHI", DrawVessel}};
    for (const auto& [name, draw] : pictures) {
        if (resourceName != QLatin1String(name))
            continue;
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 32.0, size / 32.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Ink);
        draw(painter);
        return picture;
    }
    return {};
}
