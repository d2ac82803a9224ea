#pragma once
// The drawing surface the layout engine and the notation renderer paint on: tQtCanvas paints with QPainter,
// tRecordingCanvas keeps a list of every call so that tests can see exactly what would be drawn.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

// Coordinates are pixels, y grows downwards. Pen colour: lines and filled paths; font colour: text;
// brush colour: FillRect. Text is always drawn without a background box.
class tCanvas {
public:
    virtual ~tCanvas() = default;

    virtual QSize Size() const = 0;

    QColor PenColor() const { return m_pen; }
    void SetPenColor(const QColor &color) { m_pen = color; }
    QColor BrushColor() const { return m_brush; }
    void SetBrushColor(const QColor &color) { m_brush = color; }
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor &color) { m_fontColor = color; }

    virtual QFont Font() const = 0;
    virtual void SetFont(const QFont &font) = 0;

    virtual int TextWidth(const QString &text) const = 0;
    virtual int TextHeight(const QString &text) const = 0;
    virtual int FontAscent() const = 0;
    virtual int FontDescent() const = 0;
    // text with the top of its line box at y.
    virtual void TextOut(int x, int y, const QString &text) = 0;

    // A one-pixel line in the pen colour; both end points are drawn.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    virtual void FillRect(const QRect &rect) = 0;
    // A closed outline (lines and cubic Bézier segments) filled in the pen colour, without a border.
    virtual void FillPath(const QPainterPath &path) = 0;
    // image stretched into target; a null image draws nothing.
    virtual void DrawImage(const QRect &target, const QImage &image) = 0;

protected:
    QColor m_pen{Qt::black};
    QColor m_brush{Qt::white};
    QColor m_fontColor{Qt::black};
};

// Paints on a QPaintDevice (a QImage, a widget in its paint event) through its own QPainter.
class tQtCanvas : public tCanvas {
public:
    explicit tQtCanvas(QPaintDevice *device);
    ~tQtCanvas() override;
    tQtCanvas(const tQtCanvas &) = delete;
    tQtCanvas &operator=(const tQtCanvas &) = delete;

    QPainter &Painter() { return *m_painter; }

    QSize Size() const override;
    QFont Font() const override;
    void SetFont(const QFont &font) override;
    int TextWidth(const QString &text) const override;
    int TextHeight(const QString &text) const override;
    int FontAscent() const override;
    int FontDescent() const override;
    void TextOut(int x, int y, const QString &text) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void FillRect(const QRect &rect) override;
    void FillPath(const QPainterPath &path) override;
    void DrawImage(const QRect &target, const QImage &image) override;

private:
    bool DrawsPlainlyOnImage() const;

    QPaintDevice *m_device;
    std::unique_ptr<QPainter> m_painter;
};

enum class tCanvasOp { Text, Line, FillRect, FillPath, Image };

// One recorded call. rect: the text's box, the line's bounding box, the filled rectangle, the path's bounding
// box or the image's target; name: the text, or the image's "glyph" text key (see QImage::text).
struct tCanvasCall {
    tCanvasOp op;
    QRect rect;
    QColor color;
    QString name;
    QPainterPath path;
};

// Records calls instead of painting; text is measured with the real font metrics of its font.
class tRecordingCanvas : public tCanvas {
public:
    explicit tRecordingCanvas(QSize size = QSize(4000, 400)) : m_size(size) {}

    const std::vector<tCanvasCall> &Calls() const { return m_calls; }
    std::vector<tCanvasCall> Calls(tCanvasOp op) const;
    // The images drawn under one glyph name, in drawing order.
    std::vector<tCanvasCall> Images(const QString &name) const;
    void Clear() { m_calls.clear(); }

    QSize Size() const override { return m_size; }
    QFont Font() const override { return m_font; }
    void SetFont(const QFont &font) override { m_font = font; }
    int TextWidth(const QString &text) const override;
    int TextHeight(const QString &text) const override;
    int FontAscent() const override;
    int FontDescent() const override;
    void TextOut(int x, int y, const QString &text) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void FillRect(const QRect &rect) override;
    void FillPath(const QPainterPath &path) override;
    void DrawImage(const QRect &target, const QImage &image) override;

private:
    QSize m_size;
    QFont m_font;
    std::vector<tCanvasCall> m_calls;
};
