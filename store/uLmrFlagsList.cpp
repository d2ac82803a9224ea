/*
 * Draws a scrollable list in which each row has one 32-bit flag word, shown as check boxes in
 * m_colCount columns, and a text to their right. It paints on a tControlBase surface that sits
 * beside a vertical scroll bar. The surface's paint, key, mouse and wheel callbacks lead into
 * Paint, KeyDown, MouseDown and SetTopIndex. m_flags and m_texts are resized together, so
 * RowCount, taken from m_flags, holds for both. Each setter clamps its value, returns early when
 * nothing changes and repaints the surface, and Paint refreshes the scroll bar's range on every
 * repaint.
 */
#include "store/uLmrFlagsList.h"

#include "core/uControlBase.h"
#include "core/uRoutines.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <stdexcept>

tLmrFlagsList::tLmrFlagsList(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    CreateControls();
    // Focus given to the frame passes to the surface, which is the widget that receives the keys.
    setFocusProxy(m_surface);
    // This must follow CreateControls because it uses m_surface. A height of 0 selects the
    // font-based height.
    SetItemHeight(0);
}

void tLmrFlagsList::CreateControls()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0); // the frame keeps its border outside the contents
    layout->setSpacing(0);
    m_surface = new tControlBase(this);
    m_surface->setObjectName("Surface");
    m_surface->setAutoFillBackground(false);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setSingleStep(10);
    layout->addWidget(m_surface, 1);
    layout->addWidget(m_scrollBar);

    m_surface->OnPaint = [this](const QRect &) { Paint(); };
    m_surface->OnKeyDown = [this](int key, Qt::KeyboardModifiers) { return KeyDown(key); };
    m_surface->OnMouseDown = [this](QMouseEvent &e) { MouseDown(e.position().toPoint()); };
    // For example, one wheel notch away from the user (delta 120) moves the top up one row. The
    // integer division drops partial notches, so a delta of 60 moves nothing.
    m_surface->OnMouseWheel = [this](int delta, Qt::KeyboardModifiers) { SetTopIndex(m_topIndex - delta / 120); };
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int position) { SetTopIndex(position); });
}

// ---- properties

void tLmrFlagsList::SetRowCount(int32_t n)
{
    // Negative counts are ignored.
    if (n < 0 || n == RowCount())
        return;
    // New rows start with all flags clear and an empty text.
    m_flags.resize(size_t(n), 0);
    m_texts.resize(size_t(n));
    // With n 0, the selection becomes -1, meaning no row.
    if (m_rowIndex >= n)
        SetRowIndex(n - 1);
    m_surface->update();
}

void tLmrFlagsList::SetColCount(int32_t n)
{
    // Only 0 to 31 columns are accepted, so bit 31 can be set through SetFlag but is never drawn.
    if (!InRange(n, 0, kMaxColumns) || n == m_colCount)
        return;
    m_colCount = n;
    m_surface->update();
}

void tLmrFlagsList::SetRowIndex(int32_t i)
{
    // Out-of-range indexes are clamped rather than rejected. With no rows, any index becomes -1,
    // meaning nothing is selected.
    if (i >= RowCount())
        i = RowCount() - 1;
    if (i < 0)
        i = -1;
    if (i == m_rowIndex)
        return;
    m_rowIndex = i;
    MakeRowVisible();
    m_surface->update();
}

void tLmrFlagsList::SetColIndex(int32_t j)
{
    if (j >= m_colCount)
        j = m_colCount - 1;
    if (j < 0)
        j = 0;
    if (j == m_colIndex)
        return;
    m_colIndex = j;
    m_surface->update();
}

void tLmrFlagsList::SetItemHeight(int32_t h)
{
    // The sample text spans an accented capital and a descender, so the height covers the font's
    // full vertical extent.
    if (h < 1)
        h = fontMetrics().boundingRect(QStringLiteral("Áy")).height();
    if (h == m_itemHeight)
        return;
    m_itemHeight = h;
    MakeRowVisible();
    m_surface->update();
}

void tLmrFlagsList::SetTopIndex(int32_t i)
{
    if (i >= RowCount())
        i = RowCount() - 1;
    // With no rows, the first clamp gives -1 and this one raises it to 0.
    if (i < 0)
        i = 0;
    if (i == m_topIndex)
        return;
    m_topIndex = i;
    // Set quietly: the scroll bar's own change handler is for the operator's scrolling.
    const QSignalBlocker quiet(m_scrollBar);
    // The scroll bar's value is capped at its maximum, which may be below m_topIndex until
    // UpdateScrollBar sets the range again.
    m_scrollBar->setValue(std::min(i, m_scrollBar->maximum()));
    m_surface->update();
}

// ---- rows

void tLmrFlagsList::CheckRow(int32_t i) const
{
    if (!InRange(i, 0, RowCount() - 1))
        throw std::out_of_range("Invalid index");
}

std::string tLmrFlagsList::GetItemText(int32_t i) const
{
    CheckRow(i);
    return m_texts[size_t(i)];
}

void tLmrFlagsList::SetItemText(int32_t i, const std::string &text)
{
    CheckRow(i);
    m_texts[size_t(i)] = text;
    m_surface->update();
}

uint32_t tLmrFlagsList::GetFlags(int32_t i) const
{
    CheckRow(i);
    return m_flags[size_t(i)];
}

void tLmrFlagsList::SetFlags(int32_t i, uint32_t word)
{
    CheckRow(i);
    m_flags[size_t(i)] = word;
    m_surface->update();
}

bool tLmrFlagsList::GetFlag(int32_t i, int32_t j) const
{
    if (!InRange(j, 0, 31))
        throw std::out_of_range("Invalid flag index");
    return GetFlags(i) & (1u << j);
}

void tLmrFlagsList::SetFlag(int32_t i, int32_t j, bool on)
{
    if (!InRange(j, 0, 31))
        throw std::out_of_range("Invalid flag index");
    const uint32_t bit = 1u << j;
    // Going through SetFlags keeps the row check and the repaint in one place.
    SetFlags(i, on ? GetFlags(i) | bit : GetFlags(i) & ~bit);
}

void tLmrFlagsList::Toggle(int32_t i, int32_t j)
{
    SetFlag(i, j, !GetFlag(i, j));
}

// ---- drawing

void tLmrFlagsList::UpdateScrollBar()
{
    const int h = m_itemHeight;
    // For example, a 200-pixel surface with h 20 gives 200/40 = 5, so 12 rows give a maximum of 7
    // and a page step of 5.
    const int maximum = h > 0 ? std::max(0, RowCount() - m_surface->height() / (2 * h)) : 0;
    const QSignalBlocker quiet(m_scrollBar);
    m_scrollBar->setRange(0, maximum);
    m_scrollBar->setPageStep(RowCount() - maximum);
    m_scrollBar->setValue(std::min(m_topIndex, maximum));
}

void tLmrFlagsList::Paint()
{
    UpdateScrollBar();
    const int h = m_itemHeight;
    if (h <= 0)
        return;
    QPainter p(m_surface);
    const QPalette &pal = palette();
    // Each column takes 2h starting at h/2. With h 20 and 3 columns, the text starts at 10 + 120 =
    // 130.
    const int textLeft = h / 2 + m_colCount * 2 * h;
    for (int row = m_topIndex, y = 0; y < m_surface->height(); ++row, y += h) {
        const bool current = row == m_rowIndex;
        const QColor back = pal.color(current ? QPalette::Highlight : QPalette::Base);
        const QColor ink = pal.color(current ? QPalette::Base : QPalette::Text);
        const QRect rowRect(0, y, m_surface->width(), h);
        p.fillRect(rowRect, back);
        // Rows past the last one still get the background fill, so the space under the list is
        // cleared.
        if (row >= RowCount())
            continue;
        p.setPen(ink);
        for (int j = 0; j < m_colCount; ++j) {
            const int x = h / 2 + j * 2 * h;
            const QPoint a(x + 2, y + 2), b(x + h - 3, y + h - 3);
            p.drawRect(QRect(a, b - QPoint(1, 1))); // an outline reaches one pixel past the rectangle
            if (m_flags[size_t(row)] & (1u << j)) {
                // A set flag is drawn as an X across the box.
                p.drawLine(a, b);
                p.drawLine(QPoint(a.x(), b.y()), QPoint(b.x(), a.y()));
            }
            if (current && j == m_colIndex) {
                p.drawRect(QRect(QPoint(x + 3, y + 3), QPoint(x + h - 5, y + h - 5)));
                if (m_surface->hasFocus()) {
                    QStyleOptionFocusRect focus;
                    focus.initFrom(m_surface);
                    focus.rect = QRect(x, y, h, h);
                    focus.backgroundColor = back;
                    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, m_surface);
                }
            }
        }
        p.save();
        // Clipping keeps a long text from spilling into the rows beside it.
        p.setClipRect(rowRect);
        p.drawText(QRect(textLeft, y, m_surface->width() - textLeft, h), Qt::AlignLeft | Qt::AlignVCenter,
                   QStr(m_texts[size_t(row)]));
        p.restore();
    }
}

void tLmrFlagsList::MakeRowVisible()
{
    const int h = m_itemHeight;
    // Only rows that fit whole are counted as visible. Without a height, one row is assumed.
    const int visible = h > 0 ? m_surface->height() / h : 1;
    int t = m_topIndex;
    if (m_rowIndex < t)
        t = m_rowIndex;
    // For example, with top 0, 5 visible rows and the selection on row 7, the top becomes 3. A
    // selection of -1 is raised back to top 0.
    if (m_rowIndex >= t + visible)
        t = m_rowIndex - visible + 1;
    SetTopIndex(std::max(t, 0));
}

// ---- input

bool tLmrFlagsList::KeyDown(int key)
{
    switch (key) {
    case Qt::Key_Left:
        if (m_colIndex > 0)
            SetColIndex(m_colIndex - 1);
        return true;
    case Qt::Key_Right:
        if (m_colIndex < m_colCount - 1)
            SetColIndex(m_colIndex + 1);
        return true;
    case Qt::Key_Up:
        if (m_rowIndex > 0)
            SetRowIndex(m_rowIndex - 1);
        return true;
    case Qt::Key_Down:
        if (m_rowIndex < RowCount() - 1)
            SetRowIndex(m_rowIndex + 1);
        return true;
    case Qt::Key_Space:
        MakeRowVisible();
        // Space first scrolls the current row into view. It toggles only when a row is selected
        // and the list has columns.
        if (InRange(m_rowIndex, 0, RowCount() - 1) && InRange(m_colIndex, 0, m_colCount - 1))
            Toggle(m_rowIndex, m_colIndex);
        return true;
    default:
        return false;
    }
}

void tLmrFlagsList::MouseDown(const QPoint &pos)
{
    // Any click takes focus, even one below the last row.
    m_surface->setFocus(Qt::MouseFocusReason);
    const int h = m_itemHeight;
    if (h <= 0)
        return;
    const int row = pos.y() / h + m_topIndex;
    if (row >= RowCount())
        return;
    // For example, with h 20, x 55 gives column (55-10)/40 = 1 with left 50, which is inside and
    // toggles column 1. x 80 falls in the gap after the box, and x 5 truncates to column 0 but
    // lies left of its box; both only select the row.
    const int column = (pos.x() - h / 2) / (2 * h);
    const int left = h / 2 + column * 2 * h;
    if (InRange(column, 0, m_colCount - 1) && pos.x() >= left && pos.x() < left + h) {
        Toggle(row, column);
        SetColIndex(column);
    }
    // The row is selected after the toggle, so a click in a column moves both the column and the
    // row cursor.
    SetRowIndex(row);
}
