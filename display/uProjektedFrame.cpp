/*
 * Builds the projected image and shows it in a window. A slide is drawn into a reusable back
 * buffer, or a blank frame is made from a colour and an optional picture; either way a notice may
 * be added, and the result is tilted and turned for the projector. A frame of one colour is kept
 * as just that colour and size, not as an image. Each newly composed frame can start a cross-fade
 * from the previous one in 16 steps timed by an injected clock. Paint moves the fade forward,
 * fills the margins black, draws optional sync points and returns the delay to the next repaint.
 */
#include "display/uProjektedFrame.h"

#include "core/uRoutines.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

class tSteadyClock final : public tFrameClock {
public:
    tSteadyClock() { m_timer.start(); }
    uint32_t NowMs() const override { return static_cast<uint32_t>(m_timer.elapsed()); }

private:
    QElapsedTimer m_timer;
};

// Fade steps 1 to 15 blend the two frames; reaching 16 ends the fade and shows the new frame
// alone.
constexpr int kBlendLevels = 16;
// Milliseconds used whenever TransTime is zero or negative, which also keeps the step division
// away from zero.
constexpr int32_t kDefaultTransTime = 500;
// The controller's preview is always drawn at this size, with no margins, whatever its window.
constexpr QSize kControllerScreen(1024, 768);
// A notice's letters: a fortieth of the frame's height, never smaller than this.
constexpr int kNoticeLinesPerFrame = 40;
constexpr int kNoticeMinPx = 12;

// Formats whose pixels are each exactly one uint32, so MapPixels and Tilt can address them as
// words.
bool Is32Bit(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// Images already in a 32-bit format are returned as they are; any other is converted to
// premultiplied ARGB32.
QImage As32Bit(const QImage &image)
{
    return Is32Bit(image.format()) ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// dest(x, y) = src(map(x, y)) over a destination of size w x h.
template <typename Map> QImage MapPixels(const QImage &src, int w, int h, Map map)
{
    // The destination keeps the source format. Rows are walked with a stride in words, so padded
    // scanlines work, and map must return points inside the source.
    QImage dst(w, h, src.format());
    const auto *s = reinterpret_cast<const uint32_t *>(src.constBits());
    const qsizetype stride = src.bytesPerLine() / 4;
    for (int y = 0; y < h; ++y) {
        auto *d = reinterpret_cast<uint32_t *>(dst.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QPoint p = map(x, y);
            d[x] = s[p.y() * stride + p.x()];
        }
    }
    return dst;
}

// Codes 1, 3, 5 and 7 swap width and height, so they get (h, w). 1 turns a quarter clockwise and 3
// a quarter anticlockwise. 2 is a half turn, 4 mirrors left to right, 6 flips top to bottom, 7
// transposes and 5 reflects across the other diagonal. Example: code 1 on a 4 x 3 source gives 3 x
// 4, and dst(0, 0) reads src(0, 2), the bottom-left pixel.
QImage Orient(const QImage &src, int32_t code)
{
    const int w = src.width(), h = src.height();
    switch (code) {
    case 1: return MapPixels(src, h, w, [h](int x, int y) { return QPoint(y, h - 1 - x); });
    case 2: return MapPixels(src, w, h, [w, h](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); });
    case 3: return MapPixels(src, h, w, [w](int x, int y) { return QPoint(w - 1 - y, x); });
    case 4: return MapPixels(src, w, h, [w](int x, int y) { return QPoint(w - 1 - x, y); });
    case 5: return MapPixels(src, h, w, [w, h](int x, int y) { return QPoint(w - 1 - y, h - 1 - x); });
    case 6: return MapPixels(src, w, h, [h](int x, int y) { return QPoint(x, h - 1 - y); });
    case 7: return MapPixels(src, h, w, [](int x, int y) { return QPoint(y, x); });
    default: return src;
    }
}

// Keystone: the width is cut into |tilt| strips, each squeezed vertically a little less than the one before.
QImage Tilt(const QImage &src, int32_t tilt)
{
    // The strips are sampled by nearest row, and black is left above and below every strip that is
    // inset.
    const int w = src.width(), h = src.height();
    // Clamped so that the bands stay inside the picture and every strip is at least a pixel wide.
    const int a = std::min({std::abs(tilt), w, (h - 1) / 2});
    if (a <= 0)
        return src;
    QImage dst(w, h, src.format());
    dst.fill(Qt::black);
    // Strip width in 1/256 pixel, so that the strips share the width evenly; the last strip runs
    // to w to take the rounding remainder.
    const int64_t step = static_cast<int64_t>(w) * 256 / a;
    for (int j = 0; j < a; ++j) {
        const int x0 = static_cast<int>(j * step / 256);
        const int x1 = j == a - 1 ? w : static_cast<int>((j + 1) * step / 256);
        // A positive tilt insets the left strip most (a) and the right strip least (1); a negative
        // one leaves the left strip whole and insets the right strip by a - 1. Example: w 100, h
        // 50, tilt 2 gives strips 0..50 and 50..100, inset 2 and 1, drawn 46 and 48 rows high.
        const int inset = tilt > 0 ? a - j : j;
        const int dh = h - 2 * inset;
        for (int dy = 0; dy < dh; ++dy) {
            const auto *s = reinterpret_cast<const uint32_t *>(src.constScanLine(dy * h / dh));
            auto *d = reinterpret_cast<uint32_t *>(dst.scanLine(inset + dy));
            std::copy(s + x0, s + x1, d + x0);
        }
    }
    return dst;
}

// ---- resampling ----------------------------------------------------------------------------------------------

constexpr int kWeightBits = 14;

// first may be negative or past the source's end; ResamplePass clamps each index, so the edge
// pixels repeat.
struct tTaps {
    int first = 0;
    std::vector<int32_t> weights;
};

// Linear is a triangle and Mitchell is the Mitchell-Netravali cubic with B = C = 1/3, which dips
// below zero between 1 and 2. Every other mode is a box of half-width 0.5.
double Kernel(tStretchMode filter, double x)
{
    x = std::abs(x);
    switch (filter) {
    case tStretchMode::Linear: return x < 1 ? 1 - x : 0;
    case tStretchMode::Mitchell: {
        constexpr double B = 1.0 / 3, C = 1.0 / 3;
        if (x < 1)
            return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
        if (x < 2)
            return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
        return 0;
    }
    default: return x <= 0.5 ? 1 : 0;
    }
}

double Support(tStretchMode filter)
{
    switch (filter) {
    case tStretchMode::Linear: return 1;
    case tStretchMode::Mitchell: return 2;
    default: return 0.5;
    }
}

// For every destination index, the source indices (from first on, clamped at the edges) and their weights in
// fixed point, summing to exactly 1 << kWeightBits.
std::vector<tTaps> Taps(int srcLen, int dstLen, tStretchMode filter)
{
    std::vector<tTaps> taps(dstLen);
    const double scale = static_cast<double>(dstLen) / srcLen;
    const double widen = scale < 1 ? 1 / scale : 1;
    const double reach = Support(filter) * widen;
    for (int i = 0; i < dstLen; ++i) {
        const double centre = (i + 0.5) / scale;
        if (filter == tStretchMode::Nearest) {
            // Example: source 3, destination 2: scale 2/3, so for i = 1 the centre is 2.25 and
            // source pixel 2 is taken.
            taps[i].first = std::clamp(static_cast<int>(centre), 0, srcLen - 1);
            taps[i].weights = {1 << kWeightBits};
            continue;
        }
        // Example: Linear from 4 to 2 pixels gives widen 2 and reach 2. For i = 0 the centre is
        // 1.0 and j runs from -2 to 3, with weights 0, .25, .75, .75, .25, 0 summing to 2. These
        // become 2048, 6144, 6144, 2048 out of 16384, and j = -1 is later read as pixel 0.
        const int lo = static_cast<int>(std::floor(centre - reach - 0.5));
        const int hi = static_cast<int>(std::ceil(centre + reach - 0.5));
        std::vector<double> w;
        double sum = 0;
        for (int j = lo; j <= hi; ++j) {
            const double v = Kernel(filter, (j + 0.5 - centre) / widen);
            w.push_back(v);
            sum += v;
        }
        if (sum == 0) { // a box narrower than a pixel can miss every centre
            w.assign(w.size(), 0);
            w[w.size() / 2] = sum = 1;
        }
        taps[i].first = lo;
        int total = 0, largest = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            const int q = static_cast<int>(std::lround(w[k] / sum * (1 << kWeightBits)));
            taps[i].weights.push_back(q);
            total += q;
            if (std::abs(q) > std::abs(taps[i].weights[largest]))
                largest = static_cast<int>(k);
        }
        // Rounding can leave the total a little off 16384. The difference goes to the weight of
        // largest magnitude, so a flat area keeps its exact value.
        taps[i].weights[largest] += (1 << kWeightBits) - total;
    }
    return taps;
}

// Adding half before the shift rounds to nearest. Channel k sits in byte k, so c[3] is alpha in
// these 32-bit formats.
uint32_t ClampPixel(const int64_t acc[4])
{
    int c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = static_cast<int>(std::clamp<int64_t>((acc[k] + (1 << (kWeightBits - 1))) >> kWeightBits, 0, 255));
    // Premultiplied colour never exceeds its alpha (the cubic filter can overshoot).
    for (int k = 0; k < 3; ++k)
        c[k] = std::min(c[k], c[3]);
    return static_cast<uint32_t>(c[0] | (c[1] << 8) | (c[2] << 16) | (c[3] << 24));
}

// One pass along x (horizontal) or y; src and dst are premultiplied 32-bit.
void ResamplePass(const QImage &src, QImage &dst, const std::vector<tTaps> &taps, bool horizontal)
{
    // The horizontal pass reads rows and keeps the height; the vertical pass reads columns and
    // keeps the width. taps run along the pass, and lines counts across it.
    const int srcLen = horizontal ? src.width() : src.height();
    const int lines = horizontal ? dst.height() : dst.width();
    const qsizetype sStride = src.bytesPerLine() / 4, dStride = dst.bytesPerLine() / 4;
    const auto *s = reinterpret_cast<const uint32_t *>(src.constBits());
    auto *d = reinterpret_cast<uint32_t *>(dst.bits());
    for (int line = 0; line < lines; ++line) {
        for (size_t i = 0; i < taps.size(); ++i) {
            int64_t acc[4] = {0, 0, 0, 0};
            const tTaps &t = taps[i];
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const int j = std::clamp(t.first + static_cast<int>(k), 0, srcLen - 1);
                const uint32_t p = horizontal ? s[line * sStride + j] : s[j * sStride + line];
                for (int c = 0; c < 4; ++c)
                    acc[c] += static_cast<int64_t>((p >> (8 * c)) & 0xFF) * t.weights[k];
            }
            const uint32_t out = ClampPixel(acc);
            if (horizontal)
                d[line * dStride + static_cast<qsizetype>(i)] = out;
            else
                d[static_cast<qsizetype>(i) * dStride + line] = out;
        }
    }
}

// Painter mode leaves scaling to QPainter. The filters resample to the exact rectangle size first,
// then draw the result unscaled.
void StretchDrawPicture(QPainter &painter, const QImage &picture, const QRect &rect, int32_t stretchMode)
{
    const tStretchMode filter = StretchModeOf(stretchMode);
    if (filter == tStretchMode::Painter)
        painter.drawImage(rect, picture);
    else
        painter.drawImage(rect.topLeft(), ResampleImage(picture, rect.size(), filter));
}

// Tiles start at the top-left and the painter clips at the right and bottom edges. Even rows
// alternate variants 0 and 1, odd rows 2 and 3. Every variant is taken to be as large as
// variants[0].
void TilePicture(QPainter &painter, QSize canvas, const QImage *const variants[4])
{
    const int pw = variants[0]->width(), ph = variants[0]->height();
    for (int row = 0, y = 0; y < canvas.height(); ++row, y += ph)
        for (int col = 0, x = 0; x < canvas.width(); ++col, x += pw)
            painter.drawImage(QPoint(x, y), *variants[(row % 2) * 2 + col % 2]);
}

// (old * (16 - step) + new * step) / 16 for every byte. Four channels are blended at once in 16-bit lanes of a
// 64-bit word (255 * 16 fits a lane), so the result is exact.
void BlendPixelsPortable(const uint32_t *older, const uint32_t *newer, uint32_t *out, size_t count, uint32_t step)
{
    // spread keeps bytes 0 and 2 in bits 0-15 and 16-31 and moves bytes 1 and 3 to bits 32-47 and
    // 48-63. After the shift by 4, the mask drops the bits that spilled in from the next lane. mix
    // >> 24 then brings bytes 1 and 3 back to their places. Example: old 0, new 255, step 4 gives
    // 1020 / 16 = 63.
    constexpr uint64_t lanes = 0x00FF00FF00FF00FFull;
    const uint64_t keep = kBlendLevels - step;
    const auto spread = [](uint32_t p) { return (static_cast<uint64_t>(p & 0xFF00FF00u) << 24) | (p & 0x00FF00FFu); };
    for (size_t i = 0; i < count; ++i) {
        const uint64_t mix = ((spread(older[i]) * keep + spread(newer[i]) * step) >> 4) & lanes;
        out[i] = static_cast<uint32_t>(mix | (mix >> 24));
    }
}

#if defined(__SSE2__)
// The same sum with SSE2, four pixels a time: a 1920 x 1080 blend step in about a millisecond.
void BlendPixels(const uint32_t *older, const uint32_t *newer, uint32_t *out, size_t count, uint32_t step)
{
    // Bytes are widened to 16-bit lanes against zero, multiplied, summed and shifted. The pack
    // cannot saturate, since every result is at most 255. Pixels left over from the groups of four
    // go to the portable code.
    const __m128i keep = _mm_set1_epi16(static_cast<short>(kBlendLevels - step));
    const __m128i take = _mm_set1_epi16(static_cast<short>(step));
    const __m128i zero = _mm_setzero_si128();
    const auto half = [&](__m128i a, __m128i b) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, take)), 4);
    };
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(older + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(newer + i));
        const __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(lo, hi));
    }
    BlendPixelsPortable(older + i, newer + i, out + i, count - i, step);
}
#else
void BlendPixels(const uint32_t *older, const uint32_t *newer, uint32_t *out, size_t count, uint32_t step)
{
    BlendPixelsPortable(older, newer, out, count, step);
}
#endif

// A few words written small at the bottom left of frame, before the orientation, so that they read right on the
// wall; on a band of the colour found under its corner, in white or black, whichever stands out from it: over a
// blank picture too.
void DrawNotice(QImage &frame, const std::string &text)
{
    if (frame.isNull() || text.empty())
        return;
    // Example: a 1080-pixel frame gives 27-pixel letters; any frame under 480 pixels high gets 12.
    const int px = std::max(kNoticeMinPx, frame.height() / kNoticeLinesPerFrame);
    QPainter painter(&frame);
    QFont font = painter.font();
    font.setPixelSize(px);
    painter.setFont(font);
    const QRect room = frame.rect().adjusted(px, px, -px, -px);
    const int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap;
    // The band is the wrapped text's bounding box, grown by half a letter on each side and a
    // quarter above and below. With the room inset by a full letter, it stays inside the frame.
    const QRect band = painter.boundingRect(room, flags, QStr(text)).adjusted(-px / 2, -px / 4, px / 2, px / 4);
    // The row is clamped so the sample is always a valid pixel.
    const QColor under = frame.pixelColor(band.bottomLeft().x(), std::min(band.bottom(), frame.height() - 1));
    painter.fillRect(band, under);
    painter.setPen(qGray(under.rgb()) < 128 ? Qt::white : Qt::black);
    painter.drawText(room, flags, QStr(text));
}

} // namespace

const tFrameClock &SteadyFrameClock()
{
    // A single clock started on the first call. Times wrap as uint32, and the callers subtract in
    // uint32, so the differences stay right across a wrap.
    static const tSteadyClock clock;
    return clock;
}

tDrawMode DrawModeOf(int32_t value)
{
    // Zero and below become Centre, 4 and above MirroredTile; 1 to 3 are cast directly.
    return value >= 4 ? tDrawMode::MirroredTile : value <= 0 ? tDrawMode::Centre : static_cast<tDrawMode>(value);
}

tStretchMode StretchModeOf(int32_t value)
{
    // Any value outside 0..4 falls back to Box.
    return InRange(value, 0, 4) ? static_cast<tStretchMode>(value) : tStretchMode::Box;
}

QImage RotateBitmap(const QImage &source, int32_t code, int32_t tilt)
{
    // With nothing to do the source itself is returned, sharing its data. Otherwise the tilt is
    // applied in unrotated frame coordinates, before the orientation.
    if ((code == 0 && tilt == 0) || source.isNull())
        return source;
    const QImage tilted = Tilt(As32Bit(source), tilt);
    return Orient(tilted, code);
}

QImage ResampleImage(const QImage &source, QSize size, tStretchMode filter)
{
    // Width is resampled first and height second. An empty target size gives a null image, and the
    // result is always premultiplied ARGB32.
    if (source.isNull() || size.isEmpty())
        return QImage();
    const QImage src = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage across(size.width(), src.height(), QImage::Format_ARGB32_Premultiplied);
    ResamplePass(src, across, Taps(src.width(), size.width(), filter), true);
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    ResamplePass(across, result, Taps(src.height(), size.height(), filter), false);
    return result;
}

void DrawPicture(QImage &canvas, const QImage &picture, int32_t drawMode, int32_t stretchMode)
{
    if (picture.isNull() || canvas.isNull())
        return;
    const int cw = canvas.width(), ch = canvas.height(), pw = picture.width(), ph = picture.height();
    QPainter painter(&canvas);
    const tDrawMode mode = DrawModeOf(drawMode);
    // Drawn unscaled and centred; a larger picture is cropped equally on both sides by the
    // negative offset.
    if (mode == tDrawMode::Centre || picture.size() == canvas.size()) {
        painter.drawImage(QPoint((cw - pw) / 2, (ch - ph) / 2), picture);
    } else if (mode == tDrawMode::Fit) {
        // The picture is scaled to the canvas width and falls back to the height when it would
        // overflow. Example: 1000 x 1000 on 1920 x 1080: h would be 1920, so it becomes 1080 x
        // 1080, drawn at (420, 0).
        int w = cw, h = static_cast<int>(static_cast<int64_t>(ph) * cw / pw);
        if (h > ch) {
            h = ch;
            w = static_cast<int>(static_cast<int64_t>(pw) * ch / ph);
        }
        StretchDrawPicture(painter, picture, QRect((cw - w) / 2, (ch - h) / 2, w, h), stretchMode);
    } else if (mode == tDrawMode::Stretch) {
        StretchDrawPicture(painter, picture, canvas.rect(), stretchMode);
    } else if (mode == tDrawMode::Tile) {
        const QImage *same[4] = {&picture, &picture, &picture, &picture};
        TilePicture(painter, canvas.size(), same);
    } else {
        // Mirror, flip and half turn, so that neighbouring tiles meet along mirrored edges.
        const QImage mirrored = RotateBitmap(picture, 4, 0), flipped = RotateBitmap(picture, 6, 0),
                     turned = RotateBitmap(picture, 2, 0);
        const QImage *variants[4] = {&picture, &mirrored, &flipped, &turned};
        TilePicture(painter, canvas.size(), variants);
    }
}

// Maps the unrotated margins to the window's top-left offset of the turned frame, following
// Orient's codes. Example: after a half turn (2), the right margin lands on the left and the
// bottom margin on top.
QPoint FrameOffset(const tFrameGeometry &g)
{
    switch (g.Rotation) {
    case 1: return {g.Bottom, g.Left};
    case 2: return {g.Right, g.Bottom};
    case 3: return {g.Top, g.Right};
    case 4: return {g.Right, g.Top};
    case 5: return {g.Bottom, g.Right};
    case 6: return {g.Left, g.Bottom};
    case 7: return {g.Top, g.Left};
    default: return {g.Left, g.Top};
    }
}

// Picks a colour that stands out from the pixel under the point. Near an extreme (channels far
// from mid-grey in total) each channel is inverted. Otherwise each moves by at least 128: under 96
// it gains 160, 96..127 becomes 255, 128..159 becomes 0, and 160 and above loses 160. Example:
// black becomes white, and grey 100 becomes 255.
QRgb SyncPointColor(QRgb colour)
{
    const int c[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
    int out[3];
    const bool extreme = std::abs(c[0] - 128) + std::abs(c[1] - 128) + std::abs(c[2] - 128) >= 320;
    for (int k = 0; k < 3; ++k) {
        const int v = c[k];
        out[k] = extreme ? 255 - v : v < 96 ? v + 160 : v < 128 ? 255 : v < 160 ? 0 : v - 160;
    }
    return qRgb(out[0], out[1], out[2]);
}

tPictureLoad LoadPicture(const std::string &fileName)
{
    tPictureLoad result;
    // An empty name or a missing file returns a null image with no error, so nothing is drawn and
    // nothing is reported. Only a file that exists but cannot be read fills error.
    if (fileName.empty() || !MyFileExists(fileName))
        return result;
    QImageReader reader(QStr(fileName));
    if (!reader.read(&result.image)) {
        result.image = QImage();
        result.error = StdStr(reader.errorString());
    }
    return result;
}

// The clock is held by reference and must outlive the frame; SteadyFrameClock's static one does.
tProjektedFrame::tProjektedFrame(const tFrameClock &clock)
    : m_clock(clock)
{
}

bool tProjektedFrame::UpdateDrawArea(QSize windowSize, bool controller)
{
    QSize target = kControllerScreen;
    if (!controller) {
        // Odd rotations swap the window's sides to get the unrotated frame size, and then the
        // margins come off, never below zero. Example: window 1920 x 1080, rotation 1, margins of
        // 10 give 1060 x 1900.
        target = Geometry.Rotation % 2 ? windowSize.transposed() : windowSize;
        target = QSize(std::max(0, target.width() - Geometry.Left - Geometry.Right),
                       std::max(0, target.height() - Geometry.Top - Geometry.Bottom));
    }
    if (target.isEmpty())
        target = QSize();
    // Returns true only on a change. Both buffers are then dropped and a black fill is pending for
    // the next BackBuffer.
    if (m_size == target)
        return false;
    m_size = target;
    m_back = QImage();
    m_spare = QImage();
    m_backFill = QColor(Qt::black);
    return true;
}

QImage &tProjektedFrame::BackBuffer()
{
    // With no fill pending, the buffer is returned with its drawing kept, so more can be drawn
    // over it.
    if (!m_backFill)
        return m_back;
    // The composed frame may share the buffer it was built from, and it is shown until the new one is composed:
    // the new slide is drawn into the buffer of the slide before, which nothing holds any more, so a slide takes
    // no fresh memory. Only when that one is held too is a buffer made (a copy would be overwritten anyway).
    if (m_back.size() != m_size || !m_back.isDetached()) {
        std::swap(m_back, m_spare);
        if (m_back.size() != m_size || !m_back.isDetached())
            m_back = m_size.isEmpty() ? QImage() : QImage(m_size, QImage::Format_RGB32);
    }
    m_back.fill(*m_backFill);
    m_backFill.reset();
    return m_back;
}

// The frame is used as it is, with any pending fill dropped; its size is not checked against the
// draw area.
void tProjektedFrame::SetBackBuffer(QImage frame)
{
    m_back = std::move(frame);
    m_backFill.reset();
}

void tProjektedFrame::DrawPictureFile(QImage &canvas, const std::string &fileName, int32_t drawMode)
{
    const tPictureLoad loaded = LoadPicture(fileName);
    if (!loaded.error.empty()) {
        // Logged and reported, never a dialog: an unattended projector must keep running.
        qWarning().noquote() << "ProjektedForm: picture cannot be loaded:" << QStr(fileName) << QStr(loaded.error);
        if (OnPictureError)
            OnPictureError("A kép nem tölthető be: " + fileName + " (" + loaded.error + ")");
        return;
    }
    DrawPicture(canvas, loaded.image, drawMode, StretchMode);
}

// Gives the single colour of the whole frame when there is one, so ComposeFrame need not build an
// image. A blank frame counts as having a picture once one was received or a file is named, even
// if that file then fails to load. While a fill is still pending, nothing has been drawn since, so
// the slide is that colour.
std::optional<QRgb> tProjektedFrame::PlainComposed(bool contentShown, const tBlankFrame &blank) const
{
    // A tilt leaves black corners: such a frame is not of one colour.
    if (m_size.isEmpty() || Geometry.Tilt != 0)
        return std::nullopt;
    if (!contentShown) {
        const bool picture = blank.ShowPicture && (blank.Received ? !blank.Received->isNull() : !blank.PictureFile.empty());
        return picture ? std::nullopt : std::optional<QRgb>(blank.OffColor.rgb());
    }
    return m_backFill ? std::optional<QRgb>(m_backFill->rgb()) : std::nullopt;
}

void tProjektedFrame::ComposeFrame(bool contentShown, const tBlankFrame &blank, const std::string &notice)
{
    // A notice always needs a real image.
    const std::optional<QRgb> plain = notice.empty() ? PlainComposed(contentShown, blank) : std::nullopt;
    m_composed = QImage();
    m_plainSize = QSize();
    if (plain) {
        m_plain = *plain;
        // The size after rotation, swapped for odd codes as Orient does.
        m_plainSize = Geometry.Rotation % 2 ? m_size.transposed() : m_size;
    } else if (contentShown || m_size.isEmpty()) {
        // With no notice and nothing to turn, the composed frame shares the slide's buffer, which
        // BackBuffer's isDetached check relies on. For an empty draw area the image is null, so
        // composing leaves nothing to paint.
        QImage source = BackBuffer(); // shared: the notice goes on a copy, the slide's buffer stays as it is
        DrawNotice(source, notice);
        m_composed = RotateBitmap(source, Geometry.Rotation, Geometry.Tilt);
    } else {
        // A blank frame is built fresh each time from the off colour and, if wanted, the picture.
        QImage source(m_size, QImage::Format_RGB32);
        source.fill(blank.OffColor);
        if (blank.ShowPicture) {
            if (blank.Received)
                DrawPicture(source, *blank.Received, DrawMode, StretchMode);
            else
                DrawPictureFile(source, blank.PictureFile, DrawMode);
        }
        DrawNotice(source, notice);
        m_composed = RotateBitmap(source, Geometry.Rotation, Geometry.Tilt);
    }
    if (UseTransitions)
        StartTransition();
}

// A frame kept as a colour is built as an image only when asked for.
QImage tProjektedFrame::ComposedFrame() const
{
    if (!m_composed.isNull() || m_plainSize.isEmpty())
        return m_composed;
    QImage frame(m_plainSize, QImage::Format_RGB32);
    frame.fill(m_plain);
    return frame;
}

// Drawn or filled scaled to target, with no fade and no margins.
void tProjektedFrame::PaintComposed(QPainter &painter, const QRect &target) const
{
    if (!m_composed.isNull())
        painter.drawImage(target, m_composed);
    else if (!m_plainSize.isEmpty())
        painter.fillRect(target, QColor::fromRgb(m_plain));
}

// The pixels are copied tightly packed, one row after another with no padding, so the fade can
// index them as y times width. A zero blendedStep forces the next blend to be recomputed.
void tProjektedFrame::CaptureFrame(const QImage &frame)
{
    const QImage rgb = frame.format() == QImage::Format_RGB32 ? frame : frame.convertToFormat(QImage::Format_RGB32);
    m_new.size = rgb.size();
    m_new.plain = 0;
    m_new.pixels.resize(static_cast<size_t>(rgb.width()) * rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const uint32_t *>(rgb.constScanLine(y));
        std::copy(line, line + rgb.width(), m_new.pixels.begin() + static_cast<qsizetype>(y) * rgb.width());
    }
    m_blendedStep = 0;
}

// A plain frame keeps only its colour, and the old pixel memory is freed.
void tProjektedFrame::CapturePlainFrame(QSize size, QRgb colour)
{
    m_new.size = size;
    m_new.plain = colour;
    m_new.pixels.clear();
    m_new.pixels.shrink_to_fit();
    m_blendedStep = 0;
}

// A plain frame returns the same prepared line for every row, so plainLine must be a full row of
// its colour.
const uint32_t *tProjektedFrame::tFrameBuffer::Line(int y, const std::vector<uint32_t> &plainLine) const
{
    return pixels.empty() ? plainLine.data() : pixels.data() + static_cast<size_t>(y) * size.width();
}

// The new frame becomes the old one and the new slot is emptied.
void tProjektedFrame::EndTransition()
{
    std::swap(m_old, m_new);
    m_new = tFrameBuffer();
    m_blendedStep = 0;
}

void tProjektedFrame::StartTransition()
{
    if (m_step > 0) {
        // A new frame during a fade starts from the blend on screen, not from the slide before.
        CaptureFrame(CrossFadeFrame());
        EndTransition();
    }
    // Without a picked-up old frame, or when the size changed, there is nothing to fade from: the
    // new frame is shown at once.
    if (m_composed.isNull())
        CapturePlainFrame(m_plainSize, m_plain);
    else
        CaptureFrame(m_composed);
    if (m_old.size.isEmpty() || m_old.size != m_new.size) {
        m_step = 0;
        EndTransition();
    } else {
        m_step = 1;
        m_startTick = m_clock.NowMs();
    }
}

const QImage &tProjektedFrame::CrossFadeFrame()
{
    // Outside a fade this is the composed frame itself.
    if (m_step == 0 || m_new.size != m_old.size)
        return m_composed;
    if (m_blend.size() != m_new.size || m_blend.format() != QImage::Format_RGB32) {
        m_blend = QImage(m_new.size, QImage::Format_RGB32);
        m_blendedStep = 0;
    }
    // The blend is recomputed only when the step has moved, so repaints within one step reuse it.
    // Plain frames get a one-row line of their colour; frames with pixels leave it empty and read
    // their own rows.
    if (m_blendedStep != m_step) {
        const int w = m_new.size.width();
        m_oldLine.assign(m_old.pixels.empty() ? w : 0, m_old.plain);
        m_newLine.assign(m_new.pixels.empty() ? w : 0, m_new.plain);
        for (int y = 0; y < m_new.size.height(); ++y)
            BlendPixels(m_old.Line(y, m_oldLine), m_new.Line(y, m_newLine),
                        reinterpret_cast<uint32_t *>(m_blend.scanLine(y)), w, static_cast<uint32_t>(m_step));
        m_blendedStep = m_step;
    }
    return m_blend;
}

// The step is elapsed * 16 / TransTime, at least 1. Example: with TransTime 500, 100 ms gives step
// 3, 469 ms gives 15, and 500 ms gives 16, which ends the fade.
void tProjektedFrame::UpdateBlendStep()
{
    if (m_step == 0)
        return;
    if (TransTime <= 0)
        TransTime = kDefaultTransTime;
    const uint32_t elapsed = m_clock.NowMs() - m_startTick;
    const int64_t step = static_cast<int64_t>(elapsed) * kBlendLevels / TransTime;
    if (step > kBlendLevels - 1) {
        m_step = 0;
        EndTransition();
    } else {
        m_step = std::max<int>(1, static_cast<int>(step));
    }
}

// Waits until the next step is due, its time rounded up. Example: step 3 with TransTime 500 is due
// at (2000 + 15) / 16 = 125 ms, so after 100 ms it returns 25. The result is at least 1, and -1
// when no fade runs.
int tProjektedFrame::MsToNextStep() const
{
    if (m_step == 0)
        return -1;
    const int64_t elapsed = static_cast<uint32_t>(m_clock.NowMs() - m_startTick);
    const int64_t due = ((m_step + 1) * static_cast<int64_t>(TransTime) + kBlendLevels - 1) / kBlendLevels;
    return static_cast<int>(std::max<int64_t>(1, due - elapsed));
}

// Returns -1 when nothing has been composed. The frame is placed at FrameOffset, drawn unscaled at
// its own size.
int tProjektedFrame::Paint(QPainter &painter, QSize windowSize)
{
    if (m_composed.isNull() && m_plainSize.isEmpty())
        return -1;
    UpdateBlendStep();
    // No picture to show: the frame is of one colour.
    const QImage *shown = m_step > 0 ? &CrossFadeFrame() : m_composed.isNull() ? nullptr : &m_composed;
    const QPoint at = FrameOffset(Geometry);
    const QRect frame(at, shown ? shown->size() : m_plainSize);
    const int W = windowSize.width(), H = windowSize.height();
    // The margins are filled on every paint: the window's surface is not kept between paints.
    if (frame.top() > 0)
        painter.fillRect(0, 0, W, frame.top(), Qt::black);
    if (frame.bottom() + 1 < H)
        painter.fillRect(0, frame.bottom() + 1, W, H - frame.bottom() - 1, Qt::black);
    if (frame.left() > 0)
        painter.fillRect(0, frame.top(), frame.left(), frame.height(), Qt::black);
    if (frame.right() + 1 < W)
        painter.fillRect(frame.right() + 1, frame.top(), W - frame.right() - 1, frame.height(), Qt::black);
    if (shown)
        painter.drawImage(at, *shown);
    else
        painter.fillRect(frame, QColor::fromRgb(m_plain));
    // Sync points go on the window's top-left and bottom-right pixels.
    if (SyncPoint) {
        PaintSyncPoint(painter, QPoint(0, 0), at, shown);
        PaintSyncPoint(painter, QPoint(W - 1, H - 1), at, shown);
    }
    return MsToNextStep();
}

void tProjektedFrame::PaintSyncPoint(QPainter &painter, QPoint at, QPoint frameOffset, const QImage *shown)
{
    // A point outside the frame is over the black margin, so black is assumed under it.
    const QPoint inFrame = at - frameOffset;
    const bool inside = shown ? shown->valid(inFrame) : QRect(QPoint(), m_plainSize).contains(inFrame);
    const QRgb under = !inside ? qRgb(0, 0, 0) : shown ? shown->pixel(inFrame) : m_plain;
    painter.setPen(QColor::fromRgb(SyncPointColor(under)));
    painter.drawPoint(at);
}
