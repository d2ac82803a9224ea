#pragma once
// Where a projector PC's wall writes its link error, and how much of that writing a picture holds: on a dark
// frame the letters are white, small, at the bottom left.

#include <QImage>
#include <QRect>
#include <cstddef>
#include <cstdlib>

// The bottom left of a frame (or of a screen the wall covers), where the notice stands.
inline QRect NoticeArea(QSize frame)
{
    return QRect(0, frame.height() * 7 / 8, frame.width() / 2, frame.height() / 8);
}

// The pixels of area near the colour: each channel within 55 of it (near white, a yellow or a grey is not).
inline size_t PixelsNear(const QImage &image, const QRect &area, QRgb colour)
{
    const auto near = [](int a, int b) { return std::abs(a - b) <= 55; };
    size_t count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += near(qRed(p), qRed(colour)) && near(qGreen(p), qGreen(colour)) && near(qBlue(p), qBlue(colour));
        }
    return count;
}

// Words written there, not a stray pixel or two.
constexpr size_t kNoticeInk = 200;

inline bool ShowsNotice(const QImage &image)
{
    return PixelsNear(image, NoticeArea(image.size()), qRgb(255, 255, 255)) >= kNoticeInk;
}
