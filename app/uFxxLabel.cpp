/*
 * Draws a function-key caption as centred lines. FitLines breaks the caption with QTextLayout into
 * at most the lines the label's height holds, and paintEvent centres that block vertically, one
 * line per line spacing.
 */
#include "app/uFxxLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

tFxxLabel::tFxxLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void tFxxLabel::SetCaption(const QString &caption)
{
    setText(caption);
    setToolTip(caption);
}

QStringList tFxxLabel::FitLines(const QString &text, const QFont &font, const QSize &room)
{
    if (text.isEmpty() || room.width() <= 0)
        return {};
    const QFontMetrics metrics(font);
    // Integer division rounds down: a room 40 pixels high with a line spacing of 17 holds 2 lines,
    // and a room lower than one line still gets 1.
    const int maxLines = std::max(1, room.height() / metrics.lineSpacing());
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        // With maxLines 1 this is already true at the first line, so the whole caption is elided
        // onto that one line.
        if (lines.size() == maxLines - 1) {
            // The last line that fits takes the rest of the caption, cut to the width.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, room.width());
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void tFxxLabel::paintEvent(QPaintEvent *)
{
    const QRect room = contentsRect();
    const QStringList lines = FitLines(text(), font(), room.size());
    const int spacing = fontMetrics().lineSpacing();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // Centres the block: 2 lines of 17 pixels in a 40-pixel room start 3 pixels below its top.
    int y = room.top() + (room.height() - static_cast<int>(lines.size()) * spacing) / 2;
    for (const QString &line : lines) {
        painter.drawText(QRect(room.left(), y, room.width(), spacing), Qt::AlignCenter, line);
        y += spacing;
    }
}
