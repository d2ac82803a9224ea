/*
 * Draws the list's button pictures and mark-column cursors with QPainter onto transparent,
 * antialiased pixmaps. A button picture is drawn the first time its name is asked for and kept in
 * a function-local hash, so later calls return the stored pixmap. An unknown name stores and
 * returns a null pixmap. Cursors are drawn again on every call: a 32-pixel arrow with the column's
 * mark painted from offset (14, 14).
 */
#include "display/uDiaLstImages.h"

#include <QBitmap>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// Gives each picture a square canvas of the given side, cleared to transparent, so only the
// strokes drawn by the callback show.
QPixmap Draw(int size, const std::function<void(QPainter &)> &paint)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return pixmap;
}

// Right points the triangle at x=12 and left at x=4; the two shapes mirror each other about x=8
// (5↔11, 12↔4).
QPixmap Triangle(bool right)
{
    return Draw(16, [right](QPainter &p) {
        QPainterPath path;
        if (right) {
            path.moveTo(5, 3);
            path.lineTo(12, 8);
            path.lineTo(5, 13);
        } else {
            path.moveTo(11, 3);
            path.lineTo(4, 8);
            path.lineTo(11, 13);
        }
        path.closeSubpath();
        p.fillPath(path, QColor(0x30, 0x30, 0x30));
    });
}

// Matches the exact name; any other name falls through to a default-constructed, null pixmap.
QPixmap Make(const QString &name)
{
    if (name == QLatin1String("dialstclose"))
        return Draw(16, [](QPainter &p) {
            p.setPen(QPen(QColor(0xB0, 0x20, 0x20), 2));
            p.drawLine(4, 4, 12, 12);
            p.drawLine(12, 4, 4, 12);
        });
    if (name == QLatin1String("dialstnext"))
        return Triangle(true);
    if (name == QLatin1String("dialstprev"))
        return Triangle(false);
    if (name == QLatin1String("dialstsearch"))
        return Draw(16, [](QPainter &p) {
            p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
            p.drawEllipse(QRectF(2.5, 2.5, 8, 8));
            p.drawLine(10, 10, 14, 14);
        });
    return {};
}

// A cursor: an arrow with the column's mark beside it.
QCursor MarkCursor(const std::function<void(QPainter &)> &mark)
{
    // The white arrow with a black outline fills the top-left corner; translating to (14, 14) puts
    // the mark's own coordinates below and to the right of the tip.
    const QPixmap pixmap = Draw(32, [&mark](QPainter &p) {
        QPainterPath arrow;
        arrow.moveTo(1, 1);
        arrow.lineTo(1, 16);
        arrow.lineTo(5, 12);
        arrow.lineTo(9, 19);
        arrow.lineTo(11, 18);
        arrow.lineTo(7, 11);
        arrow.lineTo(12, 11);
        arrow.closeSubpath();
        p.fillPath(arrow, Qt::white);
        p.setPen(Qt::black);
        p.drawPath(arrow);
        p.translate(14, 14);
        mark(p);
    });
    // The hot spot (1, 1) is the arrow's tip, so clicks land where the arrow points.
    return QCursor(pixmap, 1, 1);
}

} // namespace

QPixmap DiaLstImage(const QString &name)
{
    // Each name is drawn once, unknown names included, which then cache their null pixmap.
    static QHash<QString, QPixmap> made;
    auto it = made.find(name);
    if (it == made.end())
        it = made.insert(name, Make(name));
    return *it;
}

QCursor DiaLstCursor(tDiaLstColumn column)
{
    // Each mark column gets its own coloured mark beside the arrow; None leaves the switch and
    // gets the plain arrow cursor.
    switch (column) {
    case tDiaLstColumn::Skip:
        return MarkCursor([](QPainter &p) {
            p.setPen(QPen(Qt::red, 2));
            p.drawLine(2, 2, 12, 12);
            p.drawLine(12, 2, 2, 12);
        });
    case tDiaLstColumn::Pair:
        return MarkCursor([](QPainter &p) {
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(8, 1, 3, 1);
            p.drawLine(3, 1, 3, 13);
            p.drawLine(3, 13, 8, 13);
        });
    case tDiaLstColumn::Sound:
        return MarkCursor([](QPainter &p) {
            p.setBrush(Qt::blue);
            p.setPen(QPen(Qt::blue, 2));
            p.drawEllipse(QRectF(1, 10, 5, 4));
            p.drawLine(6, 12, 6, 1);
            p.drawLine(6, 1, 11, 5);
        });
    case tDiaLstColumn::SoundForward:
        return MarkCursor([](QPainter &p) {
            p.setPen(QPen(QColor(0, 0x80, 0), 2));
            p.drawLine(2, 1, 9, 1);
            p.drawLine(9, 1, 9, 13);
            p.drawLine(5, 9, 9, 13);
            p.drawLine(13, 9, 9, 13);
        });
    case tDiaLstColumn::None:
        break;
    }
    return QCursor(Qt::ArrowCursor);
}
