#pragma once
// Drawing a guitar chord in Hungarian chord names ("Fis" with a smaller "7", then "/As") and measuring it the same
// way; the text layout engine, the verse editor and the chord dialog use it.

#include <QFont>
#include <QString>
#include <vector>

class QPainter;
struct tAkkordRec;

// One text of a drawn chord in its own font, X pixels right of the chord's left edge.
struct tAkkordPart {
    QString Text;
    QFont Font;
    int X;
};

// Draws chord with its top-left corner at (x, y) over a box filled with the painter's brush, in the painter's font
// and pen; returns the width (0 for an empty chord, which draws nothing). boldFirst draws the first letter bold.
int DrawAkkord(const tAkkordRec &chord, QPainter &painter, int x, int y, bool boldFirst);
// The texts DrawAkkord puts, for drawing on surfaces other than a painter.
std::vector<tAkkordPart> AkkordParts(const tAkkordRec &chord, const QFont &font, bool boldFirst);
// The width DrawAkkord gives in font (measured without bold).
int AkkordWidth(const tAkkordRec &chord, const QFont &font);
