/*
 * Keeps one process-wide cache, under a mutex, of antialiased alpha images of glyphs, keyed by a
 * font-description string and then by glyph index and quarter-pixel phase. DrawText lays the text
 * out as one line with QTextLayout and takes each glyph run's raw font. It renders any missing
 * glyph image from its outline and blends each image into the target at the pen's whole pixel,
 * using Qt's byte arithmetic. The byte total grows as glyphs are added, and once a draw leaves it
 * above the limit the whole cache is dropped.
 */
#include "display/uGlyphCache.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>
#include <mutex>

namespace {

constexpr int kPhases = 4; // sub-pixel positions per pixel
// 64 MiB, checked at the end of each DrawText, so a single call may push past it before the cache
// is emptied.
constexpr size_t kMaxBytes = 64u << 20;

// One glyph at one sub-pixel position: its coverage and where its top-left lies from the pen's whole pixel.
struct tGlyph {
    QImage Alpha; // Format_Alpha8; null for a glyph that draws nothing
    QPoint Offset;
};

using tFaceGlyphs = QHash<quint64, tGlyph>;

// A single mutex guards all faces; Bytes sums the Alpha image sizes of every stored glyph.
struct tCache {
    std::mutex Lock;
    QHash<QString, tFaceGlyphs> Faces;
    size_t Bytes = 0;
};

tCache &Cache()
{
    static tCache cache;
    return cache;
}

// Glyphs of two raw fonts with this key are the same shapes, whichever thread made the font.
QString FaceKey(const QRawFont &font)
{
    // The pixel size is written with six significant digits, so sizes that differ only beyond that
    // share a key.
    return font.familyName() + QLatin1Char('\n') + font.styleName() + QLatin1Char('\n') +
           QString::number(font.pixelSize(), 'g', 6) + QLatin1Char('\n') + QString::number(font.weight()) +
           QLatin1Char('\n') + QString::number(int(font.style())) + QLatin1Char('\n') +
           QString::number(int(font.hintingPreference()));
}

// The glyph's outline filled with antialiasing at phase quarter pixels right of a whole pixel: the very
// coverage Qt's own outline filling of large text gives.
tGlyph RenderGlyph(const QRawFont &font, quint32 index, int phase)
{
    QPainterPath path = font.pathForGlyph(index);
    if (path.isEmpty())
        return {};
    path.setFillRule(Qt::WindingFill);
    // Shifting the outline by phase/4 pixel gives the coverage for pens that land between whole
    // pixels; e.g. phase 2 moves it half a pixel right.
    path.translate(qreal(phase) / kPhases, 0);
    const QRectF box = path.boundingRect();
    // The box is widened by a pixel on each side so antialiased edges are kept; e.g. a box from
    // 0.3 to 10.6 gives left -1 and width ceil(10.6) + 1 + 1 = 13.
    const QPoint topLeft(int(std::floor(box.left())) - 1, int(std::floor(box.top())) - 1);
    const QSize size(int(std::ceil(box.right())) - topLeft.x() + 1, int(std::ceil(box.bottom())) - topLeft.y() + 1);
    QImage alpha(size, QImage::Format_Alpha8);
    alpha.fill(0);
    QPainter painter(&alpha);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Only the alpha channel is stored, so the black fill records coverage alone.
    painter.fillPath(path.translated(-topLeft), Qt::black);
    painter.end();
    return {alpha, topLeft};
}

// Qt's own arithmetic for a solid colour over a pixel at a coverage, so that the results are the same.
inline uint ByteMul(uint x, uint a)
{
    // Scales each 8-bit channel by a/255 with rounding: red and blue in one pass, alpha and green
    // in the other.
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

void Blend(QImage &target, const tGlyph &glyph, QPoint at, QRgb color)
{
    // Clipped to the target, so a glyph partly outside the image is drawn in part, and one wholly
    // outside is not drawn.
    const QRect area = QRect(at, glyph.Alpha.size()).intersected(target.rect());
    const bool opaqueTarget = target.format() == QImage::Format_RGB32;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *cover = glyph.Alpha.constScanLine(y - at.y()) + (area.left() - at.x());
        auto *dst = reinterpret_cast<QRgb *>(target.scanLine(y)) + area.left();
        for (int x = 0; x < area.width(); ++x) {
            const uint a = cover[x];
            if (a == 0)
                continue;
            // Full coverage writes the colour as it is; CanServe has made it opaque.
            if (a == 255) {
                dst[x] = color;
                continue;
            }
            const uint c = ByteMul(color, a);
            // Source-over with the premultiplied colour: the destination is scaled by the inverse
            // of the scaled colour's alpha, and an RGB32 target keeps its alpha byte at 255.
            const uint d = c + ByteMul(dst[x], qAlpha(~c));
            dst[x] = opaqueTarget ? (d | 0xff000000) : d;
        }
    }
}

bool CanServe(const QImage &target, const QFont &font, const QColor &color)
{
    const auto f = target.format();
    // The size must be set in pixels, because a font sized in points reports pixelSize -1 and is
    // left to Qt.
    return (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied) && target.isDetached() &&
           font.pixelSize() >= tGlyphCache::MinPixelSize && !font.underline() && !font.strikeOut() &&
           !font.overline() && color.alpha() == 255 && !(font.styleStrategy() & QFont::NoAntialias);
}

} // namespace

namespace tGlyphCache {

bool DrawText(QImage &target, QPoint origin, const QString &text, const QFont &font, const QColor &color)
{
    if (!CanServe(target, font, color))
        return false;
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Without a valid line nothing is drawn, and the call still counts as served.
    if (!line.isValid())
        return true;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    const qreal ascent = line.ascent();
    const QRgb rgb = color.rgba();
    tCache &cache = Cache();
    // The lock is held for the whole draw, so threads draw through the cache one at a time.
    std::lock_guard<std::mutex> guard(cache.Lock);
    // Every raw font is checked before any glyph is drawn, so a false return leaves the target
    // untouched.
    for (const QGlyphRun &run : runs)
        if (!run.rawFont().isValid())
            return false;
    for (const QGlyphRun &run : runs) {
        const QRawFont raw = run.rawFont();
        tFaceGlyphs &face = cache.Faces[FaceKey(raw)];
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            const qreal px = origin.x() + positions[i].x();
            // E.g. px = 10.9 gives whole 10 and phase lround(3.6) = 4, which wraps to whole 11 and
            // phase 0.
            int whole = int(std::floor(px));
            int phase = int(std::lround((px - whole) * kPhases));
            if (phase == kPhases) {
                ++whole;
                phase = 0;
            }
            // Subtracting the line's ascent from the run's y places the glyph relative to the
            // baseline at origin.y.
            const int baseline = origin.y() + int(std::lround(positions[i].y() - ascent));
            // The glyph index sits above the low byte and the phase in it, so one face map holds
            // all four phases of each glyph.
            const quint64 key = (quint64(indexes[i]) << 8) | quint64(phase);
            auto it = face.find(key);
            if (it == face.end()) {
                tGlyph glyph = RenderGlyph(raw, indexes[i], phase);
                cache.Bytes += size_t(glyph.Alpha.sizeInBytes());
                it = face.insert(key, std::move(glyph));
            }
            // Glyphs with no outline are cached as null images and skipped.
            if (!it->Alpha.isNull())
                Blend(target, *it, QPoint(whole, baseline) + it->Offset, rgb);
        }
    }
    // The cache is emptied only after drawing, so the glyph entries used above stay valid
    // throughout the draw.
    if (cache.Bytes > kMaxBytes) {
        cache.Faces.clear();
        cache.Bytes = 0;
    }
    return true;
}

size_t CachedBytes()
{
    std::lock_guard<std::mutex> guard(Cache().Lock);
    return Cache().Bytes;
}

void Clear()
{
    std::lock_guard<std::mutex> guard(Cache().Lock);
    Cache().Faces.clear();
    Cache().Bytes = 0;
}

} // namespace tGlyphCache
