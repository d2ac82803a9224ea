#pragma once
// The 45 notation glyph pictures: outlines of our own, drawn into black-on-transparent images at their reference
// sizes (one unit = one pixel) when first asked for; the renderer stretches them onto the staff.

#include <QImage>
#include <QPainterPath>
#include <QSize>

enum class tGlyph {
    CClef, FClef, GClef, DoClef,
    Flat, Sharp, Natural, DoubleFlat, DoubleSharp,
    LongaHead, BreveHead, SemibreveHead, WholeHead, HalfHead, QuarterHead,
    Dot,
    WholeRest, HalfRest, QuarterRest, EighthRest, SixteenthRest,
    Time2_2, Time3_2, Time2_4, Time3_4, Time4_4, Time5_4, Time6_4, Time6_8, Time3_8,
    Flag8Up, Flag8Down, Flag16Up, Flag16Down,
    Tenuto, Marcato, Martellato, FermataAbove, FermataBelow, Mordent, DoubleMordent, Trill, DoubleTrill,
    Tuplet3, Tuplet5,
};
constexpr int GlyphCount = static_cast<int>(tGlyph::Tuplet5) + 1;

// The reference size in units, which the renderer's arithmetic uses whether or not the picture is loaded.
QSize GlyphSize(tGlyph glyph);
// A short English name, kept in each image as its "glyph" text.
const char *GlyphName(tGlyph glyph);
// The outline inside the glyph's reference box.
QPainterPath GlyphOutline(tGlyph glyph);

// Makes the pictures available; each one is drawn at its first NotationGlyph call (from any thread). Before
// LoadNotationGlyphs, and after FreeNotationGlyphs, NotationGlyph gives a null image.
void LoadNotationGlyphs();
void FreeNotationGlyphs();
const QImage &NotationGlyph(tGlyph glyph);
