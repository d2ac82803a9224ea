/*
 * Measures and draws a chord as its spelled pieces: the root and the "/bass" in the given font and
 * the modifier in a font at 70 % of its size, laid left to right on one top line. AkkordParts
 * gives each piece its font and x offset, DrawAkkord paints those parts, and AkkordWidth sums the
 * same pieces without the bold first letter.
 */
#include "store/uAkkordDraw.h"

#include "core/uRoutines.h"
#include "store/uAkkord.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace {

// The modifier is printed at 70 % of the chord's size.
QFont SmallFont(const QFont &font)
{
    QFont small(font);
    // Keeps the unit the font was set in; 12 points gives 8, and no size drops below 1.
    if (font.pixelSize() > 0)
        small.setPixelSize(std::max(1, font.pixelSize() * 70 / 100));
    else
        small.setPointSize(std::max(1, font.pointSize() * 70 / 100));
    return small;
}

struct tPiece {
    QString text;
    bool small;
};

// The texts of a chord from left to right; all on the same top line.
std::vector<tPiece> Pieces(const tAkkordRec &chord)
{
    const tAkkordSpelling s = SpellAkkord(chord);
    std::vector<tPiece> pieces;
    if (!s.Root.empty())
        pieces.push_back({QStr(s.Root), false});
    if (!s.Modifier.empty())
        pieces.push_back({QStr(s.Modifier), true});
    if (!s.Bass.empty())
        pieces.push_back({QStr(s.Bass), false});
    return pieces;
}

// Draws text with its top-left corner at (x, y).
void PutText(QPainter &painter, const QFont &font, int x, int y, const QString &text)
{
    painter.setFont(font);
    // drawText takes the baseline, so the ascent is added to put the top of the text at y.
    painter.drawText(QPoint(x, y + QFontMetrics(font).ascent()), text);
}

} // namespace

int AkkordWidth(const tAkkordRec &chord, const QFont &font)
{
    const QFont small = SmallFont(font);
    int width = 0;
    for (const tPiece &p : Pieces(chord))
        width += QFontMetrics(p.small ? small : font).horizontalAdvance(p.text);
    return width;
}

std::vector<tAkkordPart> AkkordParts(const tAkkordRec &chord, const QFont &font, bool boldFirst)
{
    const QFont small = SmallFont(font);
    std::vector<tAkkordPart> parts;
    int at = 0;
    const auto put = [&](const QString &text, const QFont &f) {
        if (text.isEmpty())
            return;
        parts.push_back({text, f, at});
        at += QFontMetrics(f).horizontalAdvance(text);
    };
    // Only the first letter of the first piece is bold; "Fis" gives a bold "F" then "is" in the
    // normal font, and an empty remainder is skipped by put.
    bool first = boldFirst;
    for (const tPiece &p : Pieces(chord)) {
        QString text = p.text;
        if (first) {
            QFont bold(font);
            bold.setBold(true);
            put(text.left(1), bold);
            text = text.mid(1);
            first = false;
        }
        put(text, p.small ? small : font);
    }
    return parts;
}

int DrawAkkord(const tAkkordRec &chord, QPainter &painter, int x, int y, bool boldFirst)
{
    const QFont font = painter.font();
    const int width = AkkordWidth(chord, font);
    if (width <= 0)
        return 0;
    const int height = QFontMetrics(font).height();
    // The box is the full chord width by the font's height, filled only when the painter has a
    // brush.
    if (painter.brush().style() != Qt::NoBrush)
        painter.fillRect(QRect(x, y, width, height), painter.brush());

    for (const tAkkordPart &part : AkkordParts(chord, font, boldFirst))
        PutText(painter, part.Font, x + part.X, y, part.Text);
    // PutText changed the painter's font, so the caller's font is restored.
    painter.setFont(font);
    return width;
}
