/*
 * Lays out and draws one staff of music notation from token strings onto a tCanvas. With a null
 * canvas it still advances x and updates its state, because every drawing helper returns early on
 * null. SetHeight fixes the vertical positions first, Reset clears the per-staff state, DrawTokens
 * handles each chunk, and Finish closes whatever is still open. Beams, tuplets and slurs collect
 * notes in m_data over several tokens and are drawn only when closed. Each drawn element advances
 * x, which is passed by reference.
 */
#include "display/uKottazo.h"

#include "display/uCanvas.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// Halves go to the even neighbour (the default rounding mode).
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

// The glyph's own size is multiplied and each side rounded; 100x50 at 0.25 gives 25x12, because
// 12.5 rounds to the even 12.
QSize Scaled(tGlyph g, double scale)
{
    const QSize size = GlyphSize(g);
    return QSize(Round(size.width() * scale), Round(size.height() * scale));
}

// Accidental places of a key signature per clef: a staff-line number and "-" (on it) or "=" (the space above).
const char *KeyPlaces(char clef, bool sharps)
{
    // Each string holds seven character pairs, read in order by DrawKey; any clef character not
    // listed uses the default strings.
    switch (clef) {
    case 'G': return sharps ? "5-3=5=4-2=4=3-" : "3-4=2=4-2-3=1=";
    case 'F': return sharps ? "4-2=4=3-5-3=5=" : "2-3=1=3-1-2=0=";
    case '1': return sharps ? "2=1-3-1=3=2-4-" : "4-2-3=1=3-1-2=";
    case '2': return sharps ? "3=2-4-2=4=3-5-" : "5-3-4=2=4-2-3=";
    case '4': return sharps ? "5=4-2=4=3-5-3=" : "3=5-3-4=2=4-2-";
    case '5': return sharps ? "3-5-3=5=4-2=4=" : "4=2=4-2-3=1=3-";
    default: return sharps ? "4=3-5-3=5=4-2=" : "2=4-2-3=1=3-1-";
    }
}

// unitsPerSpace is the number of glyph units that make one staff space; callers scale by m_s /
// unitsPerSpace.
struct tHeadInfo {
    tGlyph glyph;
    int unitsPerSpace;
};

// Every other value, including eighth and sixteenth, uses the quarter head.
tHeadInfo HeadInfo(tNoteValue v)
{
    switch (v) {
    case tNoteValue::Longa: return {tGlyph::LongaHead, 67};
    case tNoteValue::Breve: return {tGlyph::BreveHead, 55};
    case tNoteValue::Semibreve: return {tGlyph::SemibreveHead, 55};
    case tNoteValue::Whole: return {tGlyph::WholeHead, 57};
    case tNoteValue::Half: return {tGlyph::HalfHead, 53};
    default: return {tGlyph::QuarterHead, 53};
    }
}

// The sizes are in glyph units. topOnLine or topInSpace is chosen by whether the note sits on a
// line, and advance is scaled by 1.25 in DrawNote.
struct tAccidentalInfo {
    tGlyph glyph;
    int unitsPerSpace;
    int topOnLine;  // units above the note's centre
    int topInSpace;
    int advance;
};

tAccidentalInfo AccidentalInfo(tAccidental a)
{
    switch (a) {
    case tAccidental::Natural: return {tGlyph::Natural, 35, 52, 53, 34};
    case tAccidental::Sharp: return {tGlyph::Sharp, 43, 56, 55, 50};
    case tAccidental::DoubleSharp: return {tGlyph::DoubleSharp, 42, 28, 29, 58};
    case tAccidental::DoubleFlat: return {tGlyph::DoubleFlat, 33, 83, 83, 75};
    default: return {tGlyph::Flat, 33, 83, 83, 43};
    }
}

// unitsPerTwoSpaces is the number of glyph units that make two staff spaces; width is in glyph
// units and gives both the box width and the advance.
struct tRestInfo {
    tGlyph glyph;
    int unitsPerTwoSpaces;
    int width;
};

// Every value not listed, including sixteenth, uses the sixteenth rest.
tRestInfo RestInfo(tNoteValue v)
{
    switch (v) {
    case tNoteValue::Whole: return {tGlyph::WholeRest, 120, 110};
    case tNoteValue::Half: return {tGlyph::HalfRest, 120, 125};
    case tNoteValue::Quarter: return {tGlyph::QuarterRest, 121, 81};
    case tNoteValue::Eighth: return {tGlyph::EighthRest, 122, 58};
    default: return {tGlyph::SixteenthRest, 141, 77};
    }
}

bool IsFlagged(tNoteValue v) { return v == tNoteValue::Eighth || v == tNoteValue::Sixteenth; }

bool HasStem(tNoteValue v) { return v == tNoteValue::Half || v == tNoteValue::Quarter || IsFlagged(v); }

// The straight line through two points, as y at x.
struct tLine {
    QPointF a;
    QPointF b;
    // A vertical pair returns a.y instead of dividing by zero. Points outside a..b are
    // extrapolated: with a (0,10) and b (10,20), At(5) is 15 and At(20) is 30.
    double At(double x) const { return a.x() == b.x() ? a.y() : a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()); }
};

} // namespace

// m_p holds indices -2..8 shifted by 2, spaced h/10 apart with integer division, and a higher
// index gives a smaller y. With h 100 the entries run 100, 90, ... 0. If m_s comes out as 10, m_u
// is 670/53 = 12, and a gap of 10 for m_t gives round(0.94) = 1.
void tKottazo::SetHeight(int h)
{
    for (int k = -2; k <= 8; ++k)
        m_p[k + 2] = h * (8 - k) / 10;
    m_s = P(1) - P(2);
    m_u = m_s * 67 / 53;
    m_t = std::max(1, Round((P(3) - P(4)) * 5.0 / 53.0));
}

// m_staffStartX -1 means not yet known; the next DrawTokens takes its x.
void tKottazo::Reset(int staffLength)
{
    m_data = tKottazoData();
    m_lines = 5;
    m_staffLength = staffLength;
    m_staffStartX = -1;
    m_linesDrawn = false;
    SaveState();
}

// Staff lines are drawn once, on the first call with a canvas. m_staffStartX is set only by the
// first call after Reset, and CloseSlur later uses it as the start of a slur carried over from an
// earlier line.
void tKottazo::DrawTokens(tCanvas *canvas, std::string_view tokens, int &x)
{
    const std::vector<tKottaToken> list = KottaTokens(tokens);
    size_t i = 0;
    // The header must count before the first line is drawn: "-3" gives a three-line staff.
    if (!list.empty() && list[0].kind == tKottaTokenKind::LineCount) {
        m_lines = list[0].count;
        i = 1;
    }
    // Drawing the lines before any token lets heads and glyphs paint over them.
    if (canvas && !m_linesDrawn)
        DrawStaffLines(canvas);
    if (m_staffStartX < 0)
        m_staffStartX = x;
    for (; i < list.size(); ++i)
        Apply(canvas, list[i], x);
}

// The beam closes first because CloseBeam moves the tuplet points of beamed notes onto the beam,
// and CloseTuplet then uses those points. The lines are drawn here too when no DrawTokens call did
// it.
void tKottazo::Finish(tCanvas *canvas)
{
    CloseBeam(canvas);
    if (m_data.slur != tSlurSide::None)
        CloseSlur(canvas, m_data.slur);
    if (m_data.tuplet != 0)
        CloseTuplet(canvas);
    if (canvas && !m_linesDrawn)
        DrawStaffLines(canvas);
}

// Each pixel's gray level picks from a 256-step ramp running from forBlack at 0 to forWhite at
// 255. With red 200 for black and 0 for white, gray 0 gives red 200 and gray 255 gives 0. The
// RGB32 result is opaque.
QImage tKottazo::TintBitmap(const QImage &source, const QColor &forBlack, const QColor &forWhite)
{
    const QColor &pen = forBlack, &brush = forWhite;
    QRgb ramp[256];
    for (int i = 0; i < 256; ++i) {
        auto mix = [i](int from, int to) { return from + (to - from) * i / 255; };
        ramp[i] = qRgb(mix(pen.red(), brush.red()), mix(pen.green(), brush.green()), mix(pen.blue(), brush.blue()));
    }
    QImage result = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            line[x] = ramp[qGray(line[x])];
    }
    return result;
}

// State tokens only change m_data; drawing tokens advance x. Rests, clefs, key signatures and bars
// close an open beam, so a beam never spans them. A tuplet token always closes the current tuplet,
// and a slur start waits for the next note to anchor it.
void tKottazo::Apply(tCanvas *c, const tKottaToken &t, int &x)
{
    tKottazoData &d = m_data;
    switch (t.kind) {
    case tKottaTokenKind::LineCount: break;
    case tKottaTokenKind::Value:
        d.value = t.value;
        d.dotted = t.dotted;
        break;
    case tKottaTokenKind::Compressed: d.compressed = t.on; break;
    case tKottaTokenKind::Accidental: d.accidental = t.accidental; break;
    case tKottaTokenKind::Articulation: d.articulation = t.articulation; break;
    case tKottaTokenKind::Beam:
        if (!t.on)
            CloseBeam(c);
        d.beamOn = t.on;
        break;
    case tKottaTokenKind::Stemless: d.stemless = t.on; break;
    case tKottaTokenKind::Tuplet:
        if (d.tuplet != 0)
            CloseTuplet(c);
        if (t.on)
            d.tuplet = t.count;
        break;
    case tKottaTokenKind::SlurStart: d.pendingSlur = t.slur; break;
    case tKottaTokenKind::SlurEnd: CloseSlur(c, t.slur); break;
    case tKottaTokenKind::Note: DrawNote(c, t, x); break;
    case tKottaTokenKind::Rest:
        CloseBeam(c);
        DrawRest(c, t, x);
        break;
    case tKottaTokenKind::Clef:
        CloseBeam(c);
        DrawClef(c, t.clef, x);
        d.clef = t.clef;
        break;
    case tKottaTokenKind::KeySignature:
        CloseBeam(c);
        DrawKey(c, t, x);
        break;
    case tKottaTokenKind::TimeSignature: DrawTime(c, t.time, x); break;
    case tKottaTokenKind::Bar:
        CloseBeam(c);
        DrawBar(c, t.bar, x);
        break;
    }
}

void tKottazo::DrawStaffLines(tCanvas *c)
{
    for (int i = 1; i <= m_lines; ++i)
        HLine(c, 0, m_staffLength - 1, P(i), m_t);
    m_linesDrawn = true;
}

void tKottazo::DrawClef(tCanvas *c, char clef, int &x)
{
    const int left = x + m_u / 2;
    tGlyph glyph;
    double scale;
    int top, height;
    if (clef == 'G') {
        glyph = tGlyph::GClef;
        scale = 4.0 * m_s / 145;
        top = P(5) - Round(67 * scale);
        height = Round(GlyphSize(glyph).height() * scale);
    } else if (clef == 'F') {
        glyph = tGlyph::FClef;
        scale = 4.0 * m_s / 143;
        top = P(5);
        height = P(1) - P(5);
    } else if (clef >= 'a' && clef <= 'i') {
        glyph = tGlyph::DoClef;
        scale = 4.0 * m_s / 160;
        const int index = clef - 'a';
        top = P(2 + index / 2) - Round(10 * scale);
        if (index % 2 == 0)
            top += (P(1) - P(5) + 4) / 8;
        height = Round(GlyphSize(glyph).height() * scale);
    } else {
        glyph = tGlyph::CClef;
        scale = 4.0 * m_s / 196;
        const int line = clef >= '1' && clef <= '5' ? clef - '0' : 3;
        top = P(line + 2);
        height = P(line - 2) - top;
    }
    const int width = Round(GlyphSize(glyph).width() * scale);
    Glyph(c, glyph, QRect(left, top, width, height));
    x += width + m_u;
}

// Step between accidentals with m_s 10 and sharps: scale is 10/43 ≈ 0.233, so the step is 50 *
// 0.233 / 1.5 ≈ 7.75. Lefts are x, x+8 and x+16, since 15.5 rounds to even. With count 2, x
// advances by round(23.25) = 23.
void tKottazo::DrawKey(tCanvas *c, const tKottaToken &t, int &x)
{
    const tGlyph glyph = t.sharps ? tGlyph::Sharp : tGlyph::Flat;
    const double scale = double(m_s) / (t.sharps ? 43 : 33);
    const int spacing = t.sharps ? 50 : 43;
    const int aboveLine = t.sharps ? 55 : 83, aboveSpace = t.sharps ? 78 : 100;
    const char *places = KeyPlaces(m_data.clef, t.sharps);
    const QSize size = Scaled(glyph, scale);
    for (int i = 0; i < t.count; ++i) {
        const int line = places[2 * i] - '0';
        const bool inSpace = places[2 * i + 1] == '=';
        const int left = x + Round(i * spacing * scale / 1.5);
        const int top = P(line) - Round((inSpace ? aboveSpace : aboveLine) * scale);
        Glyph(c, glyph, QRect(QPoint(left, top), size));
    }
    x += Round((t.count + 1) * spacing * scale / 1.5);
}

void tKottazo::DrawTime(tCanvas *c, tTimeSignature time, int &x)
{
    const double scale = 4.0 * m_s / 170;
    // The glyph is found by offset from Time2_2, so the order of tTimeSignature must match the
    // order of the glyphs.
    const auto glyph = static_cast<tGlyph>(static_cast<int>(tGlyph::Time2_2) + static_cast<int>(time));
    Glyph(c, glyph, QRect(x + m_u / 2, P(5), Round(GlyphSize(glyph).width() * scale), P(1) - P(5)));
    // The advance uses a fixed 39 units, not the glyph's width.
    x += Round(39 * scale) + m_u;
}

// Bars span from the top line to the bottom line's lower edge; a one-line staff gets a one-space
// stroke centred on its line. g is at least 2 pixels, and repeat dots sit half a space above and
// below the staff's middle. The advance is one, two or three m_u by kind.
void tKottazo::DrawBar(tCanvas *c, tBarKind bar, int &x)
{
    const int xb = x + m_u / 2;
    const int g = std::max(2, m_u / 4);
    int top = P(m_lines), bottom = P(1) + m_t - 1;
    if (m_lines <= 1) {
        top = P(1) - m_s / 2;
        bottom = P(1) + m_s / 2;
    }
    const int dot = Round(25.0 * m_s / 80);
    const int middle = (P(1) + P(m_lines)) / 2;
    auto dots = [&](int centreX) {
        Dot(c, QRect(centreX - dot / 2, middle - m_s / 2 - dot / 2, dot, dot));
        Dot(c, QRect(centreX - dot / 2, middle + m_s / 2 - dot / 2, dot, dot));
    };
    int advance = m_u;
    switch (bar) {
    case tBarKind::Double:
        VLine(c, xb - g / 2, top, bottom, m_t);
        VLine(c, xb - g / 2 + g, top, bottom, m_t);
        break;
    case tBarKind::Final:
        VLine(c, xb - g, top, bottom, m_t);
        VLine(c, xb, top, bottom, g);
        break;
    case tBarKind::StartRepeat:
        VLine(c, xb - 2 * g, top, bottom, g);
        VLine(c, xb, top, bottom, m_t);
        dots(xb + 2 * g);
        advance = 2 * m_u;
        break;
    case tBarKind::EndRepeat:
        dots(xb - 2 * g);
        VLine(c, xb, top, bottom, m_t);
        VLine(c, xb + g, top, bottom, g);
        advance = 2 * m_u;
        break;
    case tBarKind::EndStartRepeat:
        VLine(c, xb - g / 2, top, bottom, g);
        VLine(c, xb - g / 2 - g, top, bottom, m_t);
        VLine(c, xb + g / 2 + g, top, bottom, m_t);
        dots(xb - 3 * g);
        dots(xb + 4 * g);
        advance = 3 * m_u;
        break;
    // Caesuras ignore top and bottom. They are centred on the top line, and the long one runs a
    // further space downward.
    case tBarKind::ShortCaesura: VLine(c, xb, P(m_lines) - m_s / 2, P(m_lines) + m_s / 2, m_t); break;
    case tBarKind::LongCaesura: VLine(c, xb, P(m_lines) - m_s / 2, P(m_lines) + m_s / 2 + m_s, m_t); break;
    case tBarKind::Single: VLine(c, xb, top, bottom, m_t); break;
    }
    x += advance;
}

// Rests hang from P(4) by default. A half rest's bottom sits on P(3), a quarter rest is raised 54
// units, and a dotted rest moves a quarter m_u left and adds half m_u of advance.
void tKottazo::DrawRest(tCanvas *c, const tKottaToken &t, int &x)
{
    const tRestInfo info = RestInfo(t.value);
    const double scale = 2.0 * m_s / info.unitsPerTwoSpaces;
    const int width = Round(info.width * scale);
    const int height = Round(GlyphSize(info.glyph).height() * scale);
    int left = x + Round(info.width * scale / 2);
    if (t.dotted)
        left -= m_u / 4;
    int top = P(4);
    if (t.value == tNoteValue::Half)
        top = P(3) - height;
    else if (t.value == tNoteValue::Quarter)
        top = P(4) - Round(54 * scale);
    Glyph(c, info.glyph, QRect(left, top, width, height));
    int advance = width + m_u;
    if (t.dotted) {
        const int dot = Round(25.0 * m_s / 60);
        Dot(c, QRect(left + width + m_u / 2, (P(3) + P(4)) / 2 - dot / 2, dot, dot));
        advance += m_u / 2;
    }
    // Clearing here stops an accidental written before a rest from reaching the next note.
    m_data.accidental = tAccidental::None;
    x += advance;
}

// Draws the accidental, the head, then the stem or beam entry, ledgers, articulation and dot. It
// records the note for tuplets and slurs and clears the one-shot accidental and articulation.
void tKottazo::DrawNote(tCanvas *c, const tKottaToken &t, int &x)
{
    tKottazoData &d = m_data;
    const bool beamed = d.beamOn && IsFlagged(d.value) && !d.stemless;
    if (!beamed)
        CloseBeam(c);

    // Staff positions a (at or below the note) and b (at or above it); equal for a note on a line.
    const int a = t.step >= 0 ? t.step / 2 : -((1 - t.step) / 2);
    const bool onLine = t.step % 2 == 0;
    const int b = onLine ? a : a + 1;
    const int centreY = (P(a) + P(b)) / 2 + 1;
    const int w = d.compressed ? 0 : m_u;

    int headLeft = x + w / 2;
    int accidentalAdvance = 0;
    if (d.accidental != tAccidental::None) {
        const tAccidentalInfo info = AccidentalInfo(d.accidental);
        const double scale = double(m_s) / info.unitsPerSpace;
        const QSize size = Scaled(info.glyph, scale);
        const int top = centreY - Round((onLine ? info.topOnLine : info.topInSpace) * scale);
        Glyph(c, info.glyph, QRect(QPoint(headLeft, top), size));
        headLeft += size.width() + size.width() / 4;
        accidentalAdvance = Round(info.advance * scale * 1.25);
    }

    const tHeadInfo headInfo = HeadInfo(d.value);
    const QSize headSize = Scaled(headInfo.glyph, double(m_s) / headInfo.unitsPerSpace);
    const QRect head(QPoint(headLeft, centreY - headSize.height() / 2), headSize);
    Glyph(c, headInfo.glyph, head);

    // With compression, w is 0, so a head without an accidental starts exactly at the previous
    // head's right edge. The two are joined by a line from the previous centre to this one.
    if (d.compressed && d.hasPrevious && d.previousRight == head.left())
        VLine(c, head.left(), d.previousY, centreY, m_t);

    // The bracket side follows the first note of the tuplet. Each point is three spaces from the
    // centre on the stem side, and CloseBeam replaces it for beamed notes.
    if (d.tuplet != 0) {
        if (d.tupletPoints.empty())
            d.tupletBelow = t.stemDown;
        d.tupletPoints.push_back(t.stemDown ? QPoint(head.left(), centreY + 3 * m_s)
                                            : QPoint(head.left() + head.width() - m_t, centreY - 3 * m_s));
    }
    if (beamed) {
        const int point = d.tuplet != 0 ? static_cast<int>(d.tupletPoints.size()) - 1 : -1;
        d.beam.push_back({head, centreY, t.stemDown, d.value, point});
        // A group closes at four notes, so longer runs of eighths are beamed in fours.
        if (d.beam.size() == 4)
            CloseBeam(c);
    } else if (HasStem(d.value) && !d.stemless) {
        DrawStem(c, head, centreY, t.stemDown, d.value);
    }

    DrawLedgers(c, head, a, b);
    if (d.articulation != tArticulation::None)
        DrawArticulation(c, head, centreY, t.stemDown, onLine);

    int advance = accidentalAdvance + w + head.width();
    if (d.dotted) {
        const int dot = Round(25.0 * m_s / 80);
        // With m_u 12, the gap is 1, raised to 2; a dot on a line is lifted by half a dot.
        int gap = m_u / 8;
        if (gap < 2)
            ++gap;
        Dot(c, QRect(head.left() + head.width() + gap, centreY - dot / 2 - (onLine ? dot / 2 : 0), dot, dot));
        advance += m_u / 2;
    }

    const bool hasArticulation = d.articulation != tArticulation::None;
    // Without an articulation the slur anchors at the centre; with one, it anchors at the head's
    // top when the stem is down and at its bottom otherwise.
    const int anchorY = !hasArticulation ? centreY : t.stemDown ? head.top() : head.top() + head.height();
    AnchorSlur(QPoint(head.left() + head.width() / 2, anchorY));

    d.accidental = tAccidental::None;
    d.articulation = tArticulation::None;
    d.hasPrevious = true;
    d.previousRight = head.left() + head.width();
    d.previousY = centreY;
    x += advance;
}

// The stem is three spaces long from the head's centre. Flags scale with the head height against
// 53 units; a down flag ends at the stem's end, and an up flag starts there.
void tKottazo::DrawStem(tCanvas *c, const QRect &head, int centreY, bool stemDown, tNoteValue value)
{
    const int stemX = stemDown ? head.left() : head.left() + head.width() - m_t;
    const int end = stemDown ? centreY + 3 * m_s : centreY - 3 * m_s;
    VLine(c, stemX, centreY, end, m_t);
    if (!IsFlagged(value))
        return;
    const double k = head.height() / 53.0;
    const bool eighth = value == tNoteValue::Eighth;
    const tGlyph glyph = eighth ? (stemDown ? tGlyph::Flag8Down : tGlyph::Flag8Up)
                                : (stemDown ? tGlyph::Flag16Down : tGlyph::Flag16Up);
    const QSize size = Scaled(glyph, k);
    Glyph(c, glyph, QRect(QPoint(stemX, stemDown ? end - size.height() + 1 : end), size));
}

void tKottazo::DrawLedgers(tCanvas *c, const QRect &head, int a, int b)
{
    const int x1 = head.left() - head.width() / 4;
    const int x2 = head.left() + head.width() + head.width() / 4 - 1;
    if (b < 1)
        HLine(c, x1, x2, P(0), m_t);
    if (b < 0)
        HLine(c, x1, x2, P(-1), m_t);
    for (int i = m_lines; i <= 6; ++i)
        if (i < a)
            HLine(c, x1, x2, P(i + 1), m_t);
}

// Placed one space above the centre when the stem is down and one below otherwise, centred on the
// head. A tenuto or dot on a line moves down by its own height.
void tKottazo::DrawArticulation(tCanvas *c, const QRect &head, int centreY, bool stemDown, bool onLine)
{
    tGlyph glyph;
    int unitsPerSpace;
    switch (m_data.articulation) {
    case tArticulation::Tenuto: glyph = tGlyph::Tenuto, unitsPerSpace = 53; break;
    case tArticulation::Staccato: glyph = tGlyph::Dot, unitsPerSpace = 80; break;
    case tArticulation::Marcato: glyph = tGlyph::Marcato, unitsPerSpace = 135; break;
    case tArticulation::Martellato: glyph = tGlyph::Martellato, unitsPerSpace = 111; break;
    case tArticulation::Fermata:
        glyph = stemDown ? tGlyph::FermataAbove : tGlyph::FermataBelow;
        unitsPerSpace = stemDown ? 109 : 99;
        break;
    case tArticulation::Mordent: glyph = tGlyph::Mordent, unitsPerSpace = 103; break;
    case tArticulation::DoubleMordent: glyph = tGlyph::DoubleMordent, unitsPerSpace = 112; break;
    case tArticulation::Trill: glyph = tGlyph::Trill, unitsPerSpace = 83; break;
    default: glyph = tGlyph::DoubleTrill, unitsPerSpace = 107; break;
    }
    const QSize size = Scaled(glyph, double(m_s) / unitsPerSpace);
    int middle = stemDown ? centreY - m_s : centreY + m_s;
    const bool small = glyph == tGlyph::Tenuto || glyph == tGlyph::Dot;
    if (small && onLine)
        middle += size.height();
    const int left = head.left() + head.width() / 2 - size.width() / 2;
    Glyph(c, glyph, QRect(QPoint(left, middle - size.height() / 2), size));
}

// A pending start takes this note as the slur's first point. Otherwise lowestY and highestY widen
// to hold every anchor y since then, which CloseSlur uses for a slur carried over from an earlier
// line.
void tKottazo::AnchorSlur(const QPoint &anchor)
{
    tKottazoData &d = m_data;
    if (d.pendingSlur != tSlurSide::None) {
        d.slur = d.pendingSlur;
        d.pendingSlur = tSlurSide::None;
        d.slurFirst = anchor;
        d.lowestY = d.highestY = anchor.y();
    } else if (!d.hasLastNote) {
        d.lowestY = d.highestY = anchor.y();
    } else {
        d.lowestY = std::max(d.lowestY, anchor.y());
        d.highestY = std::min(d.highestY, anchor.y());
    }
    d.hasLastNote = true;
    d.lastNote = anchor;
}

void tKottazo::CloseBeam(tCanvas *c)
{
    tKottazoData &d = m_data;
    // The group is moved out and cleared first, so any nested close sees an empty beam. A single
    // note is drawn as an ordinary stem with its flag.
    const std::vector<tBeamNote> group = std::move(d.beam);
    d.beam.clear();
    if (group.empty())
        return;
    if (group.size() == 1) {
        DrawStem(c, group[0].head, group[0].centreY, group[0].stemDown, group[0].value);
        return;
    }
    const int thick = std::max(1, m_s / 2);
    const int gap = std::max(1, thick / 2);
    // With m_s 10 and a head 10 high, thick is 5, gap 2, reach max(20, 22) = 22 and firstReach 30.
    const int reach = std::max(2 * m_s, 2 * thick + group[0].head.height() + gap);
    const int firstReach = std::max(3 * m_s, reach);
    auto stemX = [this](const tBeamNote &n) { return n.stemDown ? n.head.left() : n.head.left() + n.head.width() - m_t; };
    auto stemEnd = [firstReach](const tBeamNote &n) { return n.centreY + (n.stemDown ? firstReach : -firstReach); };
    const tBeamNote &first = group.front(), &last = group.back();
    const int dir = first.stemDown ? 1 : -1;
    tLine beam{QPointF(stemX(first), stemEnd(first)), QPointF(stemX(last), stemEnd(last))};

    // Inner notes on the first note's side need a stem of at least reach; each shift moves the band outward
    // only, so one pass per note settles it.
    for (size_t pass = 0; pass < group.size(); ++pass) {
        bool moved = false;
        for (size_t i = 1; i + 1 < group.size() && !moved; ++i) {
            const tBeamNote &n = group[i];
            if (n.stemDown != first.stemDown)
                continue;
            const double length = dir * (beam.At(stemX(n)) - n.centreY);
            if (length < reach) {
                const double shift = dir * (reach - length);
                beam.a.ry() += shift;
                beam.b.ry() += shift;
                moved = true;
            }
        }
        if (!moved)
            break;
    }

    // Done before the canvas test, so a layout-only pass still places the tuplet bracket clear of
    // the beam.
    for (const tBeamNote &n : group)
        if (n.tupletPoint >= 0 && n.tupletPoint < static_cast<int>(d.tupletPoints.size()))
            d.tupletPoints[static_cast<size_t>(n.tupletPoint)] = QPoint(stemX(n), Round(beam.At(stemX(n))));
    if (!c)
        return;

    for (const tBeamNote &n : group)
        VLine(c, stemX(n), n.centreY, Round(beam.At(stemX(n))), m_t);
    // A band's outer edge lies on the beam line; it grows toward the first note's head.
    auto band = [&](double x1, double x2, int offset) {
        // For down stems, edges grow upward from the beam line, with 1 pixel added so the band
        // meets the stem tips.
        auto edge = [&](double x, int depth) { return beam.At(x) - dir * (offset + depth) + (dir > 0 ? 1 : 0); };
        QPainterPath path;
        path.moveTo(x1, edge(x1, 0));
        path.lineTo(x2, edge(x2, 0));
        path.lineTo(x2, edge(x2, thick));
        path.lineTo(x1, edge(x1, thick));
        path.closeSubpath();
        c->FillPath(path);
    };
    band(stemX(first), stemX(last) + m_t, 0);
    const int second = thick + gap;
    // Consecutive sixteenths get a second band from stem to stem. The last of a run gets nothing
    // more, since the band before it already covers it.
    for (size_t i = 0; i < group.size(); ++i) {
        if (group[i].value != tNoteValue::Sixteenth)
            continue;
        const bool nextToo = i + 1 < group.size() && group[i + 1].value == tNoteValue::Sixteenth;
        const bool previousToo = i > 0 && group[i - 1].value == tNoteValue::Sixteenth;
        const double x = stemX(group[i]);
        if (nextToo) {
            band(x, stemX(group[i + 1]) + m_t, second);
        } else if (!previousToo) {
            // A lone sixteenth gets a short piece toward its neighbour.
            const bool right = i + 1 < group.size();
            const double neighbour = stemX(group[right ? i + 1 : i - 1]);
            // With a head 10 wide and a neighbour 14 away, the piece is min(10, 7) = 7 long.
            const double length = std::min<double>(group[i].head.width(), std::abs(neighbour - x) / 2);
            if (right)
                band(x, x + m_t + length, second);
            else
                band(x - length, x + m_t, second);
        }
    }
}

void tKottazo::CloseTuplet(tCanvas *c)
{
    tKottazoData &d = m_data;
    // State is cleared first, and any notes still in the open beam drop their index, so a later
    // CloseBeam cannot write into the next tuplet's points. Fewer than two points draw nothing.
    const std::vector<QPoint> points = std::move(d.tupletPoints);
    const int count = d.tuplet;
    d.tupletPoints.clear();
    d.tuplet = 0;
    for (tBeamNote &n : d.beam)
        n.tupletPoint = -1;
    if (!c || points.size() < 2)
        return;
    const int dir = d.tupletBelow ? 1 : -1;
    tLine line{QPointF(points.front()), QPointF(points.back())};
    double out = 0;
    for (const QPoint &p : points)
        out = std::max(out, dir * (p.y() - line.At(p.x())));
    const double shift = dir * (out + m_s / 2.0);
    line.a.ry() += shift;
    line.b.ry() += shift;
    const int x1 = points.front().x() - m_s / 2;
    const int x2 = points.back().x() + m_t - 1 + m_s / 2;

    // Any count other than 5 shows the 3 glyph; the digit is scaled to two spaces high and split
    // the bracket line with a gap on each side.
    const tGlyph digit = count == 5 ? tGlyph::Tuplet5 : tGlyph::Tuplet3;
    const QSize size = Scaled(digit, 2.0 * m_s / GlyphSize(digit).height());
    const int middle = (x1 + x2) / 2;
    const int gap = std::max(1, m_s / 4);
    auto segment = [&](int from, int to) {
        for (int k = 0; k < m_t; ++k)
            c->Line(from, Round(line.At(from)) + k, to, Round(line.At(to)) + k);
    };
    segment(x1, middle - size.width() / 2 - gap);
    segment(middle + (size.width() + 1) / 2 + gap, x2);
    const int hook = m_s / 2;
    // Hooks of half a space point back toward the notes.
    VLine(c, x1, Round(line.At(x1)), Round(line.At(x1)) - dir * hook, m_t);
    VLine(c, x2 - m_t + 1, Round(line.At(x2)), Round(line.At(x2)) - dir * hook, m_t);
    // Kept inside the band: a bracket over high notes lies near its edge, and a cut digit cannot be read.
    const int top = std::clamp(Round(line.At(middle)) - size.height() / 2, P(8), P(-2) - size.height());
    Glyph(c, digit, QRect(QPoint(middle - size.width() / 2, top), size));
}

void tKottazo::CloseSlur(tCanvas *c, tSlurSide side)
{
    tKottazoData &d = m_data;
    QPoint start;
    // An open slur uses its own side and start, and the side argument is then ignored. Nothing is
    // drawn when the end is not right of the start.
    if (d.slur != tSlurSide::None) {
        side = d.slur;
        start = d.slurFirst;
        d.slur = tSlurSide::None;
    } else if (d.hasLastNote && m_staffStartX >= 0) {
        // The end of a slur begun on an earlier line: it runs in from the staff's start.
        start = QPoint(m_staffStartX, side == tSlurSide::Below ? d.lowestY : d.highestY);
    } else {
        return;
    }
    const QPoint end = d.lastNote;
    if (!c || !d.hasLastNote || end.x() <= start.x())
        return;

    const int dir = side == tSlurSide::Below ? 1 : -1;
    const QPointF a(start.x(), start.y() + dir * m_s), b(end.x(), end.y() + dir * m_s);
    const tLine chord{a, b};
    // A cubic's middle lies three quarters of the way to its control points' offset: one space outside, three
    // quarters of a space inside.
    const double outer = 4.0 * m_s / 3.0, inner = m_s;
    // Control points sit at a quarter and three quarters along the chord; the filled crescent is a
    // quarter space thick at its middle.
    const double q1 = a.x() + (b.x() - a.x()) / 4, q3 = a.x() + 3 * (b.x() - a.x()) / 4;
    QPainterPath path;
    path.moveTo(a);
    path.cubicTo(q1, chord.At(q1) + dir * outer, q3, chord.At(q3) + dir * outer, b.x(), b.y());
    path.cubicTo(q3, chord.At(q3) + dir * inner, q1, chord.At(q1) + dir * inner, a.x(), a.y());
    path.closeSubpath();
    c->FillPath(path);
}

// Nothing is drawn when there is no canvas or the glyph image is null; the image is scaled into
// target.
void tKottazo::Glyph(tCanvas *c, tGlyph g, const QRect &target) const
{
    if (!c)
        return;
    const QImage &image = NotationGlyph(g);
    if (!image.isNull())
        c->DrawImage(target, image);
}

// Thickness is made of stacked 1-pixel lines: downward from y here, rightward from x in VLine.
void tKottazo::HLine(tCanvas *c, int x1, int x2, int y, int thickness) const
{
    if (!c)
        return;
    for (int k = 0; k < thickness; ++k)
        c->Line(x1, y + k, x2, y + k);
}

void tKottazo::VLine(tCanvas *c, int x, int y1, int y2, int thickness) const
{
    if (!c)
        return;
    for (int k = 0; k < thickness; ++k)
        c->Line(x + k, y1, x + k, y2);
}

void tKottazo::Dot(tCanvas *c, const QRect &target) const { Glyph(c, tGlyph::Dot, target); }
