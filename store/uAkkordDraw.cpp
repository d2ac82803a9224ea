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

// Draws text with its top-left corner at (x, y) and returns its advance.
int PutText(QPainter &painter, const QFont &font, int x, int y, const QString &text)
{
    const QFontMetrics fm(font);
    painter.setFont(font);
    painter.drawText(QPoint(x, y + fm.ascent()), text);
    return fm.horizontalAdvance(text);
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

int DrawAkkord(const tAkkordRec &chord, QPainter &painter, int x, int y, bool boldFirst)
{
    const QFont font = painter.font();
    const int width = AkkordWidth(chord, font);
    if (width <= 0)
        return 0;
    const int height = QFontMetrics(font).height();
    if (painter.brush().style() != Qt::NoBrush)
        painter.fillRect(QRect(x, y, width, height), painter.brush());

    const QFont small = SmallFont(font);
    int at = x;
    bool first = boldFirst;
    for (const tPiece &p : Pieces(chord)) {
        QString text = p.text;
        if (first) {
            QFont bold(font);
            bold.setBold(true);
            at += PutText(painter, bold, at, y, text.left(1));
            text = text.mid(1);
            first = false;
        }
        at += PutText(painter, p.small ? small : font, at, y, text);
    }
    painter.setFont(font);
    return width;
}
