/*
 * Draws the icon as vector shapes on a 256-unit grid. DrawIcon paints the rounded background, the
 * glow, the rays and the book. PaintLumoraIcon maps that grid onto any box, and IconPicture
 * renders one square pixmap through it. LumoraIcon returns the application's window icon when one
 * is set, and otherwise builds a new set of seven sizes.
 */
#include "app/uAppIcon.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <cmath>

namespace {

// Draws the icon, designed on a 256 grid, into the square (0, 0, 256, 256) of p.
void DrawIcon(QPainter &p)
{
    QLinearGradient night(0, 0, 0, 256);
    night.setColorAt(0, QColor(0x1d, 0x2b, 0x53));
    night.setColorAt(1, QColor(0x0b, 0x12, 0x2b));
    p.setPen(Qt::NoPen);
    p.setBrush(night);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // One point serves as the glow's centre and as the start of every ray, so the light seems to
    // rise from the book's spine.
    const QPointF source(128, 168);
    QRadialGradient glow(source, 120);
    glow.setColorAt(0, QColor(255, 214, 120, 230));
    glow.setColorAt(1, QColor(255, 214, 120, 0));
    p.setBrush(glow);
    p.drawEllipse(source, 120, 120);

    // Rays fanning upwards from the book's spine.
    p.setBrush(QColor(255, 220, 130));
    // Seven rays, 22 degrees apart, centred on straight up (-90 degrees, since y grows downwards):
    // i = -3 gives -156 degrees and i = 3 gives -24. Each ray is a thin triangle whose outer
    // corners lie 0.07 radians either side at radius 118.
    for (int i = -3; i <= 3; ++i) {
        const double a = (-90 + i * 22) * M_PI / 180;
        const double spread = 0.07;
        QPainterPath ray;
        ray.moveTo(source);
        ray.lineTo(source.x() + 118 * std::cos(a - spread), source.y() + 118 * std::sin(a - spread));
        ray.lineTo(source.x() + 118 * std::cos(a + spread), source.y() + 118 * std::sin(a + spread));
        ray.closeSubpath();
        p.drawPath(ray);
    }

    // The open book: two pages curving down to the spine.
    p.setBrush(QColor(0xfa, 0xf6, 0xea));
    p.setPen(QPen(QColor(0xc9, 0xa2, 0x4e), 4));
    // side -1 mirrors the page to the left of the spine at x = 128.
    for (const int side : {-1, 1}) {
        QPainterPath page;
        page.moveTo(128, 172);
        page.cubicTo(128 + side * 30, 150, 128 + side * 70, 150, 128 + side * 96, 160);
        page.lineTo(128 + side * 96, 214);
        page.cubicTo(128 + side * 70, 204, 128 + side * 30, 204, 128, 226);
        page.closeSubpath();
        p.drawPath(page);
    }
}

QPixmap IconPicture(int s)
{
    QPixmap pixmap(s, s);
    // The transparent fill keeps the corners outside the rounded square see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    PaintLumoraIcon(p, QRectF(0, 0, s, s));
    return pixmap;
}

} // namespace

QIcon LumoraIcon()
{
    // Returning the set icon means every caller shows the same pictures.
    const QIcon set = QGuiApplication::windowIcon();
    if (!set.isNull())
        return set;
    QIcon icon;
    for (const int s : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(IconPicture(s));
    return icon;
}

void PaintLumoraIcon(QPainter &painter, const QRectF &box)
{
    // save and restore return the caller's pen, brush, transform and clip unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(box, Qt::IntersectClip); // the glow reaches past the icon's square
    painter.translate(box.topLeft());
    // This maps the 256 grid onto box; a 32 by 32 box gives a factor of 0.125 on both axes.
    painter.scale(box.width() / 256.0, box.height() / 256.0);
    DrawIcon(painter);
    painter.restore();
}
