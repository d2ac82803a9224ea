/*
 * Builds a vector outline for every tGlyph from a small kit of path helpers (stroked centre lines,
 * ellipses, rectangles, polygons, unions) drawn inside the reference box that the Infos table
 * gives. Render fills an outline in black on a transparent image of exactly that box, one unit per
 * pixel. NotationGlyph renders each picture at most once per loaded set, guarded by a per-glyph
 * std::once_flag, and returns a null image until LoadNotationGlyphs has created the set or after
 * FreeNotationGlyphs has dropped it. GlyphSize and GlyphName read the table directly, so they work
 * whether or not any picture exists.
 */
#include "display/uKottazoGlyphs.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <array>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace {

// One row per glyph; Infos must list them in tGlyph order, because GlyphSize and GlyphName index
// it by the enum's integer value.
struct tGlyphInfo {
    const char *name;
    int width;
    int height;
};

// Sizes in units; where the renderer gives units per staff space, the picture keeps that proportion. An
// articulation is centred one space from its note, so its ink stays under a space tall; the fermatas keep theirs
// in the half of the box away from the note.
constexpr std::array<tGlyphInfo, GlyphCount> Infos{{
    {"C clef", 122, 196},       {"F clef", 102, 143},        {"G clef", 102, 270},
    {"do clef", 19, 60},        {"flat", 26, 103},           {"sharp", 32, 112},
    {"natural", 24, 105},       {"double flat", 50, 103},    {"double sharp", 42, 58},
    {"longa", 106, 79},         {"breve", 119, 56},          {"semibreve", 154, 56},
    {"whole", 92, 58},          {"half head", 67, 54},       {"quarter head", 67, 54},
    {"dot", 25, 25},            {"whole rest", 110, 30},     {"half rest", 125, 30},
    {"quarter rest", 81, 180},  {"eighth rest", 58, 122},    {"sixteenth rest", 77, 211},
    {"2/2", 58, 170},           {"3/2", 58, 170},            {"2/4", 58, 170},
    {"3/4", 58, 170},           {"4/4", 58, 170},            {"5/4", 58, 170},
    {"6/4", 58, 170},           {"6/8", 58, 170},            {"3/8", 58, 170},
    {"eighth flag up", 53, 165}, {"eighth flag down", 58, 162}, {"sixteenth flag up", 60, 182},
    {"sixteenth flag down", 62, 160}, {"tenuto", 62, 9},     {"marcato", 135, 100},
    {"martellato", 90, 92},     {"fermata above", 210, 200}, {"fermata below", 190, 180},
    {"mordent", 180, 80},       {"double mordent", 250, 86}, {"trill", 80, 72},
    {"double trill", 160, 76}, {"tuplet 3", 39, 84},        {"tuplet 5", 38, 85},
}};

// Each picture is drawn the first time it is asked for, so that a start-up without notation draws none; the
// slide-ahead worker may ask at the same time as the GUI thread.
struct tGlyphSet {
    // Each image stays null until the glyph's once_flag runs Render for it.
    std::array<QImage, GlyphCount> images;
    // Creating a new set gives fresh, unset flags, so after a reload every glyph is rendered again
    // on its next request.
    std::array<std::once_flag, GlyphCount> drawn;
};
std::unique_ptr<tGlyphSet> LoadedGlyphs;
// NotationGlyph returns a reference, so the null fallback needs a lifetime of its own rather than
// a temporary.
const QImage NoGlyph;

// Turns a centre line into a filled outline of the given width; simplified() merges the
// overlapping pieces of the stroke into one outline with no crossing edges.
QPainterPath Stroke(const QPainterPath &centre, qreal width, Qt::PenCapStyle cap = Qt::RoundCap,
                    Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(centre).simplified();
}

// The first point starts the path and each later point adds a straight segment; an empty list
// gives an empty path.
QPainterPath Polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    for (const QPointF &p : points) {
        if (path.elementCount() == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path = Polyline(points);
    path.closeSubpath();
    return path;
}

// The ellipse is built round the origin, so the rotation turns it about its own centre before the
// translation moves it to (cx, cy); with y pointing down, positive degrees turn it clockwise on
// screen.
QPainterPath Ellipse(qreal cx, qreal cy, qreal rx, qreal ry, qreal degrees = 0)
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), rx, ry);
    QTransform t;
    t.translate(cx, cy);
    t.rotate(degrees);
    return t.map(path);
}

QPainterPath Rect(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

// Folds the parts into one path, starting from an empty one, and simplifies the result once at the
// end.
QPainterPath Union(std::initializer_list<QPainterPath> parts)
{
    QPainterPath result;
    for (const QPainterPath &p : parts)
        result = result.united(p);
    return result.simplified();
}

// Maps a path drawn in a from-sized box onto a to-sized box, upside down when flip is set.
QPainterPath Fit(const QPainterPath &path, QSizeF from, QSizeF to, bool flip = false)
{
    // With flip set, y is scaled by a negative factor and shifted down by the target height, so y
    // = 0 lands at the bottom. For Flag8Down (165 tall into 162), y = 0 maps to 162 and y = 165
    // maps to 0.
    QTransform t;
    if (flip) {
        t.translate(0, to.height());
        t.scale(to.width() / from.width(), -to.height() / from.height());
    } else {
        t.scale(to.width() / from.width(), to.height() / from.height());
    }
    return t.map(path);
}

// Centre lines of the digits in a 58 x 85 box.
QPainterPath DigitLine(char digit)
{
    QPainterPath p;
    switch (digit) {
    case '2':
        p.moveTo(10, 24);
        p.cubicTo(10, 8, 22, 6, 30, 6);
        p.cubicTo(42, 6, 50, 14, 50, 26);
        p.cubicTo(50, 44, 28, 56, 10, 78);
        p.lineTo(52, 78);
        break;
    case '3':
        p.moveTo(10, 16);
        p.cubicTo(16, 8, 24, 6, 30, 6);
        p.cubicTo(42, 6, 49, 13, 49, 22);
        p.cubicTo(49, 33, 40, 39, 26, 39);
        // Starts the lower bowl as a separate subpath at the point where the upper bowl ended, so
        // each bowl is stroked with its own round end.
        p.moveTo(26, 39);
        p.cubicTo(42, 39, 51, 47, 51, 59);
        p.cubicTo(51, 72, 42, 79, 30, 79);
        p.cubicTo(20, 79, 12, 75, 8, 67);
        break;
    case '4':
        p.moveTo(38, 79);
        p.lineTo(38, 6);
        p.lineTo(6, 58);
        p.lineTo(52, 58);
        break;
    case '5':
        p.moveTo(48, 7);
        p.lineTo(17, 7);
        p.lineTo(13, 38);
        p.cubicTo(19, 34, 25, 32, 31, 32);
        p.cubicTo(44, 32, 51, 42, 51, 55);
        p.cubicTo(51, 70, 42, 79, 29, 79);
        p.cubicTo(20, 79, 12, 75, 8, 68);
        break;
    case '6':
        p.moveTo(46, 11);
        p.cubicTo(41, 7, 36, 6, 31, 6);
        p.cubicTo(16, 6, 9, 24, 9, 46);
        p.cubicTo(9, 68, 17, 79, 30, 79);
        p.cubicTo(43, 79, 50, 69, 50, 58);
        p.cubicTo(50, 46, 42, 38, 30, 38);
        p.cubicTo(19, 38, 11, 45, 9, 54);
        break;
    // Any character not listed above is drawn as an 8.
    default: // '8'
        p.addEllipse(QPointF(29, 23), 16, 16);
        p.addEllipse(QPointF(29, 59), 19, 19);
        break;
    }
    return p;
}

QPainterPath TimeSignature(char upper, char lower)
{
    const QPainterPath top = Stroke(DigitLine(upper), 11);
    // The lower digit is moved down by one 85-unit digit box, so the pair stacks into the 58 x 170
    // box that Infos gives every time signature.
    const QPainterPath bottom = Stroke(DigitLine(lower), 11).translated(0, 85);
    return Union({top, bottom});
}

QPainterPath TupletDigit(char digit, QSizeF size)
{
    // The translation is applied after the shear, so x' = x - 0.12y + 6: the top row moves 6 to
    // the right and the bottom row (y = 85) about 4.2 to the left, and the source box is therefore
    // counted as 64 wide. The stroke is applied after Fit, so the line is 7 units wide in the
    // final box whatever the scale.
    QTransform shear;
    shear.translate(6, 0);
    shear.shear(-0.12, 0);
    const QPainterPath line = Fit(shear.map(DigitLine(digit)), QSizeF(64, 85), size);
    return Stroke(line, 7);
}

QPainterPath GClef()
{
    // Staff lines at y = 67 (top) .. 212 (bottom); the spiral winds round the second line (G) at y = 176.
    QPainterPath bowl;
    bowl.moveTo(58, 186);
    bowl.cubicTo(50, 170, 66, 156, 80, 162);
    bowl.cubicTo(98, 172, 96, 204, 70, 210);
    bowl.cubicTo(40, 216, 12, 200, 12, 172);
    bowl.cubicTo(12, 140, 40, 120, 62, 100);
    QPainterPath spine;
    spine.moveTo(62, 100);
    spine.cubicTo(82, 82, 90, 56, 84, 34);
    spine.cubicTo(80, 16, 70, 6, 62, 8);
    spine.cubicTo(48, 12, 42, 40, 46, 64);
    QPainterPath stem;
    stem.moveTo(46, 64);
    stem.lineTo(60, 238);
    stem.cubicTo(63, 260, 48, 268, 34, 260);
    return Union({Stroke(bowl, 13), Stroke(spine, 9), Stroke(stem, 8), Ellipse(35, 251, 12, 12)});
}

QPainterPath FClef()
{
    // Lines at y = 0 .. 143; the F line (the fourth) is at y = 36.
    QPainterPath body;
    body.moveTo(8, 36);
    body.cubicTo(8, 10, 30, 1, 46, 1);
    body.cubicTo(72, 1, 82, 20, 82, 44);
    body.cubicTo(82, 88, 46, 122, 4, 141);
    body.lineTo(2, 136);
    body.cubicTo(40, 114, 66, 84, 66, 44);
    body.cubicTo(66, 18, 56, 8, 44, 8);
    body.cubicTo(30, 8, 21, 18, 23, 30);
    body.closeSubpath();
    // The body is a closed shape that is filled, not stroked; the two dots at y = 22 and y = 51
    // sit on either side of the F line at y = 36.
    return Union({body, Ellipse(20, 34, 13, 13), Ellipse(94, 22, 7, 7), Ellipse(94, 51, 7, 7)});
}

QPainterPath CClef()
{
    // Four spaces of 49 units; the middle line, which the clef names, is at y = 98.
    QPainterPath upper;
    upper.moveTo(60, 18);
    upper.cubicTo(84, 0, 116, 8, 114, 44);
    upper.cubicTo(112, 78, 80, 88, 62, 78);
    upper.lineTo(44, 98);
    // Mirroring with y' = 196 - y makes the lower curve the reflection of the upper one about the
    // middle line at y = 98.
    const QPainterPath lower = QTransform(1, 0, 0, -1, 0, 196).map(upper);
    return Union({Rect(0, 0, 22, 196), Rect(30, 0, 8, 196), Stroke(upper, 12), Stroke(lower, 12),
                  Ellipse(62, 24, 12, 12), Ellipse(62, 172, 12, 12)});
}

// The x offset lets DoubleFlat place a second copy 24 units to the right, giving the 50-unit width
// in Infos (24 + 26).
QPainterPath FlatAt(qreal x)
{
    // The note's centre is at y = 83.
    QPainterPath bowl;
    bowl.moveTo(x + 4, 66);
    bowl.cubicTo(x + 14, 54, x + 26, 56, x + 26, 68);
    bowl.cubicTo(x + 26, 80, x + 14, 92, x + 4, 102);
    bowl.lineTo(x + 4, 93);
    bowl.cubicTo(x + 12, 86, x + 18, 78, x + 18, 70);
    bowl.cubicTo(x + 18, 63, x + 10, 63, x + 4, 71);
    bowl.closeSubpath();
    return Union({bowl, Rect(x, 0, 4.5, 103)});
}

QPainterPath SlantedBar(qreal x1, qreal x2, qreal centreY, qreal rise, qreal thickness)
{
    // A parallelogram from x1 to x2 whose left end sits rise/2 below centreY and whose right end
    // sits rise/2 above it, with a vertical thickness. For Sharp's first bar (0, 32, 40, 10, 10),
    // the left edge spans y 40..50 and the right edge y 30..40.
    return Polygon({{x1, centreY + rise / 2 - thickness / 2},
                    {x2, centreY - rise / 2 - thickness / 2},
                    {x2, centreY - rise / 2 + thickness / 2},
                    {x1, centreY + rise / 2 + thickness / 2}});
}

QPainterPath Sharp()
{
    return Union({Rect(8, 14, 4, 96), Rect(20, 2, 4, 96), SlantedBar(0, 32, 40, 10, 10),
                  SlantedBar(0, 32, 72, 10, 10)});
}

QPainterPath Natural()
{
    return Union({Rect(0, 0, 4, 74), Rect(20, 31, 4, 74), SlantedBar(0, 24, 40, 8, 9), SlantedBar(0, 24, 66, 8, 9)});
}

QPainterPath DoubleSharp()
{
    const QPainterPath cross = Union({Stroke(Polyline({{7, 9}, {35, 49}}), 7, Qt::FlatCap),
                                      Stroke(Polyline({{35, 9}, {7, 49}}), 7, Qt::FlatCap)});
    // The four 13-unit squares fill the corners of the 42 x 58 box, at the ends of the two
    // crossing strokes.
    return Union({cross, Rect(0, 0, 13, 13), Rect(29, 0, 13, 13), Rect(0, 45, 13, 13), Rect(29, 45, 13, 13)});
}

QPainterPath OvalWithHole(QPointF c, qreal rx, qreal ry, qreal tilt, qreal hx, qreal hy, qreal holeTilt)
{
    // The hole is a smaller ellipse with its own tilt, cut out of the outer one around the same
    // centre.
    return Ellipse(c.x(), c.y(), rx, ry, tilt).subtracted(Ellipse(c.x(), c.y(), hx, hy, holeTilt));
}

QPainterPath Breve()
{
    return Union({OvalWithHole({59.5, 28}, 37, 26, 0, 22, 13, 55), Rect(0, 0, 6, 56), Rect(12, 0, 6, 56),
                  Rect(101, 0, 6, 56), Rect(113, 0, 6, 56)});
}

QPainterPath QuarterRest()
{
    QPainterPath hook;
    hook.moveTo(62, 134);
    hook.cubicTo(40, 120, 16, 136, 42, 174);
    return Union({Stroke(Polyline({{24, 4}, {58, 48}}), 6), Stroke(Polyline({{58, 48}, {30, 92}}), 18, Qt::FlatCap),
                  Stroke(Polyline({{30, 92}, {62, 134}}), 6), Stroke(hook, 10), Ellipse(58, 48, 3, 9, -57),
                  Ellipse(30, 92, 3, 9, -57)});
}

QPainterPath RestHook(QPointF blob, QPointF attach)
{
    QPainterPath hook;
    // The hook leaves from just below the round blob and curves into the attach point, where the
    // slanted stem of the rest begins.
    hook.moveTo(blob + QPointF(0, 10));
    hook.cubicTo(blob + QPointF(12, 18), attach + QPointF(-14, 16), attach);
    return Union({Ellipse(blob.x(), blob.y(), 12, 12), Stroke(hook, 6)});
}

QPainterPath EighthRest()
{
    return Union({RestHook({14, 18}, {54, 8}), Stroke(Polyline({{54, 8}, {26, 118}}), 7)});
}

QPainterPath SixteenthRest()
{
    return Union({RestHook({22, 18}, {72, 8}), RestHook({14, 84}, {57, 72}), Stroke(Polyline({{72, 8}, {32, 206}}), 7)});
}

QPainterPath FlagShape(qreal spread)
{
    // Hangs down from the stem end at the top left; spread stretches it sideways for the sixteenth's two flags.
    QPainterPath p;
    p.moveTo(0, 0);
    p.lineTo(6, 0);
    p.cubicTo(10, 36, 53 * spread, 62, 48 * spread, 112);
    p.cubicTo(46 * spread, 136, 38, 152, 32, 165);
    p.cubicTo(40, 140, 44 * spread, 120, 36, 100);
    p.cubicTo(28, 84, 12, 76, 0, 74);
    p.closeSubpath();
    return p;
}

QPainterPath Flag16()
{
    // One flag is squeezed to 60 x 132 and a copy is added 50 units lower, so the pair fills 132 +
    // 50 = 182 units, the height Infos gives Flag16Up.
    const QPainterPath one = Fit(FlagShape(1.1), QSizeF(53, 165), QSizeF(60, 132));
    return Union({one, one.translated(0, 50)});
}

QPainterPath FermataArc()
{
    // The ring between the two ellipses is cut at the centre height y = 116, so only the upper arc
    // remains, with the dot inside it.
    QPainterPath arc = Ellipse(105, 116, 104, 108).subtracted(Ellipse(105, 116, 96, 88));
    arc = arc.subtracted(Rect(0, 116, 210, 120));
    return Union({arc, Ellipse(105, 98, 13, 13)});
}

QPainterPath Zigzag(std::initializer_list<QPointF> points, qreal lineX, qreal height)
{
    // The mitred, flat-capped zigzag keeps sharp corners, and a 6-unit bar centred on lineX
    // crosses it over the full height.
    return Union({Stroke(Polyline(points), 11, Qt::FlatCap, Qt::MiterJoin), Rect(lineX - 3, 0, 6, height)});
}

QPainterPath TrillLetters()
{
    QPainterPath t;
    t.moveTo(28, 8);
    t.lineTo(28, 80);
    t.cubicTo(28, 92, 38, 96, 46, 92);
    QPainterPath r;
    r.moveTo(66, 58);
    r.cubicTo(76, 40, 92, 36, 104, 46);
    return Union({Stroke(t, 12), Stroke(Polyline({{8, 34}, {50, 34}}), 9), Stroke(Polyline({{66, 38}, {66, 93}}), 12),
                  Stroke(r, 10)});
}

QPainterPath DoubleTrill()
{
    QPainterPath wave;
    wave.moveTo(114, 70);
    // Four waves, each 25 units wide, start at x = 114 after the letters; each wave rises toward y
    // = 56 and falls toward y = 84 about the baseline y = 70.
    for (int i = 0; i < 4; ++i) {
        const qreal x = 114 + i * 25;
        wave.cubicTo(x + 6, 56, x + 12, 56, x + 12.5, 70);
        wave.cubicTo(x + 19, 84, x + 25, 84, x + 25, 70);
    }
    return Union({TrillLetters(), Stroke(wave, 8)});
}

QPainterPath Outline(tGlyph glyph)
{
    switch (glyph) {
    case tGlyph::CClef: return CClef();
    case tGlyph::FClef: return FClef();
    case tGlyph::GClef: return GClef();
    case tGlyph::DoClef:
        return Union({Rect(0, 0, 8, 60), Polygon({{8, 16}, {19, 30}, {8, 44}})});
    case tGlyph::Flat: return FlatAt(0);
    case tGlyph::Sharp: return Sharp();
    case tGlyph::Natural: return Natural();
    case tGlyph::DoubleFlat: return Union({FlatAt(0), FlatAt(24)});
    case tGlyph::DoubleSharp: return DoubleSharp();
    case tGlyph::LongaHead: return Union({Rect(0, 12, 88, 55), Rect(92, 12, 14, 67)});
    case tGlyph::BreveHead: return Breve();
    case tGlyph::SemibreveHead: return Polygon({{40, 28}, {77, 0}, {114, 28}, {77, 56}});
    case tGlyph::WholeHead: return OvalWithHole({46, 29}, 45, 28, 0, 23, 14, 55);
    case tGlyph::HalfHead: return OvalWithHole({33.5, 27}, 34, 25, -20, 28, 11, -32);
    case tGlyph::QuarterHead: return Ellipse(33.5, 27, 34, 25, -20);
    case tGlyph::Dot: return Ellipse(12.5, 12.5, 12.5, 12.5);
    case tGlyph::WholeRest: return Rect(17, 0, 76, 30);
    case tGlyph::HalfRest: return Rect(24, 0, 77, 30);
    case tGlyph::QuarterRest: return QuarterRest();
    case tGlyph::EighthRest: return EighthRest();
    case tGlyph::SixteenthRest: return SixteenthRest();
    case tGlyph::Time2_2: return TimeSignature('2', '2');
    case tGlyph::Time3_2: return TimeSignature('3', '2');
    case tGlyph::Time2_4: return TimeSignature('2', '4');
    case tGlyph::Time3_4: return TimeSignature('3', '4');
    case tGlyph::Time4_4: return TimeSignature('4', '4');
    case tGlyph::Time5_4: return TimeSignature('5', '4');
    case tGlyph::Time6_4: return TimeSignature('6', '4');
    case tGlyph::Time6_8: return TimeSignature('6', '8');
    case tGlyph::Time3_8: return TimeSignature('3', '8');
    case tGlyph::Flag8Up: return FlagShape(1);
    case tGlyph::Flag8Down: return Fit(FlagShape(1), QSizeF(53, 165), QSizeF(58, 162), true);
    case tGlyph::Flag16Up: return Flag16();
    case tGlyph::Flag16Down: return Fit(Flag16(), QSizeF(60, 182), QSizeF(62, 160), true);
    case tGlyph::Tenuto: return Rect(0, 0, 62, 9);
    case tGlyph::Marcato: return Stroke(Polyline({{12, 14}, {112, 50}, {12, 86}}), 14, Qt::FlatCap, Qt::MiterJoin);
    case tGlyph::Martellato: return Stroke(Polyline({{12, 86}, {45, 18}, {78, 86}}), 14, Qt::FlatCap, Qt::MiterJoin);
    case tGlyph::FermataAbove: return FermataArc();
    // Flipping into 190 x 110 and then moving down by 70 maps the arc's base (y = 116) to about y
    // = 74 and its top (y = 8) to about y = 173, which keeps the ink in the lower part of the
    // 180-unit box.
    case tGlyph::FermataBelow: return Fit(FermataArc(), QSizeF(210, 120), QSizeF(190, 110), true).translated(0, 70);
    case tGlyph::Mordent:
        return Zigzag({{4, 50}, {34, 18}, {70, 58}, {106, 18}, {142, 58}, {176, 26}}, 88, 80);
    case tGlyph::DoubleMordent:
        return Zigzag({{4, 54}, {34, 20}, {70, 62}, {106, 20}, {142, 62}, {178, 20}, {214, 62}, {246, 28}}, 124, 86);
    case tGlyph::Trill: return Fit(TrillLetters(), QSizeF(110, 100), QSizeF(80, 72));
    case tGlyph::DoubleTrill: return Fit(DoubleTrill(), QSizeF(220, 105), QSizeF(160, 76));
    case tGlyph::Tuplet3: return TupletDigit('3', QSizeF(39, 84));
    case tGlyph::Tuplet5: return TupletDigit('5', QSizeF(38, 85));
    }
    // Only a value outside the enum reaches this line, and it gives an empty path, so Render
    // produces a blank image of that size.
    return {};
}

QImage Render(tGlyph glyph)
{
    // The image has exactly the reference size, so the outline's units become pixels with no
    // scaling.
    const QSize size = GlyphSize(glyph);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(GlyphOutline(glyph), Qt::black);
    painter.end();
    // The name is stored in the image's "glyph" text entry.
    image.setText("glyph", GlyphName(glyph));
    return image;
}

} // namespace

QSize GlyphSize(tGlyph glyph)
{
    const tGlyphInfo &info = Infos[static_cast<size_t>(glyph)];
    return QSize(info.width, info.height);
}

const char *GlyphName(tGlyph glyph) { return Infos[static_cast<size_t>(glyph)].name; }

QPainterPath GlyphOutline(tGlyph glyph)
{
    return Outline(glyph);
}

void LoadNotationGlyphs()
{
    // Replaces any earlier set, dropping its images, so references that NotationGlyph handed out
    // earlier refer to the destroyed set.
    LoadedGlyphs = std::make_unique<tGlyphSet>();
}

void FreeNotationGlyphs() { LoadedGlyphs.reset(); }

const QImage &NotationGlyph(tGlyph glyph)
{
    // The null image is returned before the set is loaded and after it has been freed.
    if (!LoadedGlyphs)
        return NoGlyph;
    const auto i = static_cast<size_t>(glyph);
    // The first caller for a glyph renders it, and concurrent callers for the same glyph wait
    // until that rendering finishes; later calls return the stored image directly.
    std::call_once(LoadedGlyphs->drawn[i], [i] { LoadedGlyphs->images[i] = Render(static_cast<tGlyph>(i)); });
    return LoadedGlyphs->images[i];
}
