#pragma once
// Draws large projection text from glyph images made once per font, size, glyph and quarter-pixel position,
// where Qt itself would fill every glyph outline again on each paint (it caches no glyph above 64 pixels).

#include <QPoint>
#include <QString>
#include <cstddef>

class QColor;
class QFont;
class QImage;

namespace tGlyphCache {

// Fonts up to this pixel size are left to Qt, which caches their glyphs itself.
constexpr int MinPixelSize = 65;

// Draws text with its baseline starting at origin into a 32-bit image, as QPainter::drawText would with the
// image's painter untransformed and unclipped. False when the cache cannot serve it (a small, underlined or
// struck-out font, a colour that is not opaque, an image of another format): then nothing is drawn and the
// caller draws the outlines.
bool DrawText(QImage &target, QPoint origin, const QString &text, const QFont &font, const QColor &color);

// Bytes of glyph images kept; the cache starts again empty when it would grow past its limit.
size_t CachedBytes();
void Clear();

} // namespace tGlyphCache
