#pragma once
// What the projector shows, composed apart from any window: the back buffer, pictures in their draw modes and
// filters, the blank frame, margins, orientation and tilt, and the cross-fade between frames paced by a clock.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;

// Milliseconds from any fixed point; wraps around like the system tick count. Tests step their own.
class tFrameClock {
public:
    virtual ~tFrameClock() = default;
    virtual uint32_t NowMs() const = 0;
};

// The program's clock: a monotonic timer.
const tFrameClock &SteadyFrameClock();

// How a picture fills the canvas (the settings store these numbers; 4 and above mean mirrored tiling).
enum class tDrawMode : int32_t { Centre = 0, Fit = 1, Stretch = 2, Tile = 3, MirroredTile = 4 };
// How a picture is scaled (the settings store these numbers; an unknown one means Box).
enum class tStretchMode : int32_t { Painter = 0, Nearest = 1, Linear = 2, Box = 3, Mitchell = 4 };

tDrawMode DrawModeOf(int32_t value);
tStretchMode StretchModeOf(int32_t value);

// Margins (in the content's own orientation), orientation code 0..7 and keystone tilt in pixels.
struct tFrameGeometry {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Rotation = 0;
    int32_t Tilt = 0;
};

// Tilt, then orientation: 0 as is, 1 90° clockwise, 2 180°, 3 90° counter-clockwise, 4 mirrored left-right,
// 5 across the anti-diagonal, 6 top-bottom, 7 across the main diagonal. Code 0 without tilt gives the source
// itself (shared, not copied). The tilt is clamped so that it never leaves the picture.
QImage RotateBitmap(const QImage &source, int32_t code, int32_t tilt);
// source resampled to size with the filter (premultiplied 32-bit result).
QImage ResampleImage(const QImage &source, QSize size, tStretchMode filter);
// Draws picture onto canvas in the draw mode, scaling with the stretch mode where the mode scales.
void DrawPicture(QImage &canvas, const QImage &picture, int32_t drawMode, int32_t stretchMode);
// Where the frame's top-left corner goes in the window for the geometry.
QPoint FrameOffset(const tFrameGeometry &geometry);
// The colour a synchronisation pixel gets so that it stands out from what it replaces.
QRgb SyncPointColor(QRgb colour);

// The result of reading a picture file: a null image for a missing file (no error) or an undecodable one.
struct tPictureLoad {
    QImage image;
    std::string error;
};
// Reads a picture with Qt's allocation limit in force: pictures may come from the network.
tPictureLoad LoadPicture(const std::string &fileName);

// What the blanked projection shows: the off colour, and the blank picture when it is on. A received picture
// (projector PC) takes the place of the file.
struct tBlankFrame {
    QColor OffColor{Qt::black};
    bool ShowPicture = false;
    const QImage *Received = nullptr;
    std::string PictureFile;
};

class tProjektedFrame {
public:
    explicit tProjektedFrame(const tFrameClock &clock = SteadyFrameClock());

    // Copied from the settings by the projection window.
    tFrameGeometry Geometry;
    bool UseTransitions = false;
    int32_t TransTime = 500;
    int32_t DrawMode = 1;
    int32_t StretchMode = 2;
    bool SyncPoint = false;
    // Told about a picture that cannot be decoded (after it is logged); it is drawn as a missing one.
    std::function<void(const std::string &message)> OnPictureError;

    // Sizes the draw area for the window (a controller lays out for a fixed 1024 x 768 screen); true when the
    // size changed, and then the back buffer must be drawn again.
    bool UpdateDrawArea(QSize windowSize, bool controller);
    QSize DrawAreaSize() const { return m_size; }
    // The back buffer to draw on, filled with the last fill colour. While it holds one colour alone it keeps no
    // pixels: a full-screen frame is 8 MB of fresh pages, and the projection shows plain colours until the
    // first slide.
    QImage &BackBuffer();
    // Fills the back buffer with one colour: kept as the colour until something is drawn on it.
    void FillBackBuffer(const QColor &colour) { m_backFill = colour; }
    // Takes a whole frame drawn elsewhere as the back buffer.
    void SetBackBuffer(QImage frame);
    // Draws a picture file onto canvas; a missing or undecodable file draws nothing.
    void DrawPictureFile(QImage &canvas, const std::string &fileName, int32_t drawMode);

    // Builds the frame to show from the back buffer (or the blank frame while the content is not shown) and,
    // with transitions on, starts a cross-fade to it. A frame of one colour is kept as that colour. A notice is
    // written over the frame, small, where it reads right on the wall.
    void ComposeFrame(bool contentShown, const tBlankFrame &blank, const std::string &notice = {});
    // The composed frame as a picture (made from the colour for a frame of one colour); null before the first.
    QImage ComposedFrame() const;
    QSize ComposedSize() const { return m_composed.isNull() ? m_plainSize : m_composed.size(); }
    // Draws the composed frame scaled into target (the main window's preview).
    void PaintComposed(QPainter &painter, const QRect &target) const;

    // Paints the window: black margins, the frame (or the cross-fade's current blend) and the sync pixels.
    // Returns the milliseconds until the fade needs the next paint, or -1 when no fade is running.
    int Paint(QPainter &painter, QSize windowSize);
    // 0 when no fade runs, else the blend level 1..15.
    int BlendStep() const { return m_step; }
    // Moves the fade to the level the clock gives (ending it when its time is over); Paint does this itself.
    void UpdateBlendStep();
    // The blend at the current step; one image reused, computed again only when the step has changed.
    const QImage &CrossFadeFrame();

private:
    // A frame as the fade keeps it: its pixels, or no pixels and one colour for a frame of one colour.
    struct tFrameBuffer {
        QSize size;
        std::vector<uint32_t> pixels;
        QRgb plain = 0;
        const uint32_t *Line(int y, const std::vector<uint32_t> &plainLine) const;
    };
    void StartTransition();
    void EndTransition();
    void CaptureFrame(const QImage &frame);
    void CapturePlainFrame(QSize size, QRgb colour);
    int MsToNextStep() const;
    void PaintSyncPoint(QPainter &painter, QPoint at, QPoint frameOffset, const QImage *shown);
    // The frame of one colour that the composed frame is, if it is one.
    std::optional<QRgb> PlainComposed(bool contentShown, const tBlankFrame &blank) const;

    const tFrameClock &m_clock;
    QSize m_size;
    QImage m_back;
    QImage m_spare; // the buffer of the slide before m_back's, drawn into next
    std::optional<QColor> m_backFill = QColor(Qt::black);
    QImage m_composed;
    // The composed frame while it is one colour (m_composed is then null).
    QSize m_plainSize;
    QRgb m_plain = 0;
    tFrameBuffer m_old;
    tFrameBuffer m_new;
    std::vector<uint32_t> m_oldLine, m_newLine;
    QImage m_blend;
    int m_blendedStep = 0;
    int m_step = 0;
    uint32_t m_startTick = 0;
};
