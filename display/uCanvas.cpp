/*
 * Implements the two canvases: tQtCanvas turns each drawing call into QPainter work on its device,
 * while tRecordingCanvas appends one tCanvasCall per drawing call to a list that Calls and Images
 * filter. Both read the colour fields of the base class at the moment of the call, so a colour set
 * before a call is the one painted or recorded. tQtCanvas opens one QPainter on its device for its
 * whole life, so it must not outlive that device. Text goes through tGlyphCache when the painter
 * would draw it plainly onto a QImage, and falls back to the painter when the cache returns false.
 */
#include "display/uCanvas.h"

#include "display/uGlyphCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

// Normalises the two end points into a rectangle built from its corner points, which makes both
// points part of it. For example, (10,5) to (3,5) gives left 3, right 10, top and bottom 5, so the
// rectangle is 8 by 1 pixels.
QRect LineBox(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
}

} // namespace

tQtCanvas::tQtCanvas(QPaintDevice *device) : m_device(device), m_painter(std::make_unique<QPainter>(device)) {}

tQtCanvas::~tQtCanvas() = default;

QSize tQtCanvas::Size() const { return QSize(m_device->width(), m_device->height()); }

QFont tQtCanvas::Font() const { return m_painter->font(); }

void tQtCanvas::SetFont(const QFont &font) { m_painter->setFont(font); }

int tQtCanvas::TextWidth(const QString &text) const { return m_painter->fontMetrics().horizontalAdvance(text); }

int tQtCanvas::TextHeight(const QString &text) const { return m_painter->fontMetrics().height(); }

int tQtCanvas::FontAscent() const { return m_painter->fontMetrics().ascent(); }

int tQtCanvas::FontDescent() const { return m_painter->fontMetrics().descent(); }

void tQtCanvas::TextOut(int x, int y, const QString &text)
{
    // The canvas's y is the top of the line box, and QPainter's is the baseline, so the ascent is
    // added.
    const QPoint origin(x, y + m_painter->fontMetrics().ascent());
    // The cast is reached only after DrawsPlainlyOnImage has checked that the device is a QImage,
    // since && stops at the first false.
    if (DrawsPlainlyOnImage() && tGlyphCache::DrawText(*static_cast<QImage *>(m_device), origin, text,
                                                       m_painter->font(), m_fontColor))
        return;
    m_painter->setPen(m_fontColor);
    m_painter->drawText(origin, text);
}

// Text may bypass the painter only where the painter would put it unchanged: straight onto an image.
bool tQtCanvas::DrawsPlainlyOnImage() const
{
    return m_device->devType() == QInternal::Image && m_painter->transform().isIdentity() &&
           !m_painter->hasClipping() && m_painter->compositionMode() == QPainter::CompositionMode_SourceOver &&
           m_painter->opacity() >= 1.0 && m_painter->testRenderHint(QPainter::TextAntialiasing);
}

void tQtCanvas::Line(int x1, int y1, int x2, int y2)
{
    // Straight lines as rectangles so that both end points are covered exactly, whatever the pen rules.
    if (x1 == x2 || y1 == y2) {
        m_painter->fillRect(LineBox(x1, y1, x2, y2), m_pen);
        return;
    }
    // Antialiasing is turned off so that a slanted line stays one hard pixel wide. Pen width 0 is
    // Qt's cosmetic one-pixel pen.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    m_painter->setPen(QPen(m_pen, 0));
    m_painter->drawLine(x1, y1, x2, y2);
}

void tQtCanvas::FillRect(const QRect &rect) { m_painter->fillRect(rect, m_brush); }

void tQtCanvas::FillPath(const QPainterPath &path)
{
    // The hint is switched back off afterwards, so that later Line and image calls on the same
    // painter are not smoothed.
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->fillPath(path, m_pen);
    m_painter->setRenderHint(QPainter::Antialiasing, false);
}

void tQtCanvas::DrawImage(const QRect &target, const QImage &image)
{
    // An empty target or a null image returns before the hint is changed, matching the recording
    // canvas, which records nothing in that case.
    if (image.isNull() || target.isEmpty())
        return;
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_painter->drawImage(target, image);
}

// Returns copies of the matching calls in the order they were recorded.
std::vector<tCanvasCall> tRecordingCanvas::Calls(tCanvasOp op) const
{
    std::vector<tCanvasCall> result;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(result),
                 [op](const tCanvasCall &c) { return c.op == op; });
    return result;
}

std::vector<tCanvasCall> tRecordingCanvas::Images(const QString &name) const
{
    std::vector<tCanvasCall> result;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(result),
                 [&name](const tCanvasCall &c) { return c.op == tCanvasOp::Image && c.name == name; });
    return result;
}

// The metrics come from the last font given to SetFont, so the measurements match what tQtCanvas
// would report for the same font.
int tRecordingCanvas::TextWidth(const QString &text) const { return QFontMetrics(m_font).horizontalAdvance(text); }

int tRecordingCanvas::TextHeight(const QString &text) const { return QFontMetrics(m_font).height(); }

int tRecordingCanvas::FontAscent() const { return QFontMetrics(m_font).ascent(); }

int tRecordingCanvas::FontDescent() const { return QFontMetrics(m_font).descent(); }

void tRecordingCanvas::TextOut(int x, int y, const QString &text)
{
    // The recorded box starts at (x, y), the top of the line box, and has the measured width and
    // font height, so no ascent shift applies here.
    m_calls.push_back({tCanvasOp::Text, QRect(x, y, TextWidth(text), TextHeight(text)), m_fontColor, text, {}});
}

void tRecordingCanvas::Line(int x1, int y1, int x2, int y2)
{
    m_calls.push_back({tCanvasOp::Line, LineBox(x1, y1, x2, y2), m_pen, {}, {}});
}

void tRecordingCanvas::FillRect(const QRect &rect) { m_calls.push_back({tCanvasOp::FillRect, rect, m_brush, {}, {}}); }

void tRecordingCanvas::FillPath(const QPainterPath &path)
{
    // The rectangle is the path's floating-point bounds rounded outwards to whole pixels; the path
    // itself is kept so that tests can compare its shape.
    m_calls.push_back({tCanvasOp::FillPath, path.boundingRect().toAlignedRect(), m_pen, {}, path});
}

void tRecordingCanvas::DrawImage(const QRect &target, const QImage &image)
{
    if (image.isNull() || target.isEmpty())
        return;
    // The name is the image's "glyph" text key, which Images matches against; an image without
    // that key records an empty name.
    m_calls.push_back({tCanvasOp::Image, target, {}, image.text("glyph"), {}});
}
