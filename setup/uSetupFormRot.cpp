/*
 * Previews how the text picture fills the projector monitor for one of eight orientations
 * (rotation 0–3, plus 4 when mirrored), and sets the four margins and a tilt through spin boxes or
 * by dragging in a fixed square box. tScrBox passes its paint and mouse events to tSetupPgRot,
 * which holds a tScrPreview. Every change ends in XBorderEdChange: Layout fits the margins and the
 * tilt to the monitor size, and the results are written back to the edits. m_normalising stops the
 * edits' own change signals from starting that again. Margins are projector pixels in the turned
 * frame; the box shows them at 256/scale.
 */
#include "setup/uSetupFormRot.h"

#include "display/uCanvas.h"
#include "display/uMonitors.h"
#include "display/uProjektedFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A few lines of a song with its heading: only there to show how text fills the picture area.
const char *const kSampleVerse = "Ah, hol vagy, magyarok\rtündöklő csillaga,\rki voltál valaha\rországunk istápja!\r"
                                 "Hol vagy, István király?\rTéged magyar kíván,\rgyászos öltözetben\rteelőtted sírván.";
const char *const kSampleHeading = "Szent István királyról\r";

constexpr int kPictureMin = 100; // projector pixels of picture kept in each direction

// Brings a pair of opposite margins into a side of `side` pixels so that kPictureMin pixels remain between them.
void FitPair(int32_t &first, int32_t &second, int side)
{
    // x is how far the pair leaves less than kPictureMin of side; both margins shrink by half, and
    // the odd pixel comes off second. For example, side 150, first 10, second 200 gives x = 160,
    // so first −70 and second 120. The clamp below then makes second 50 and first 0, which leaves
    // exactly 100.
    const int x = first + second - side + kPictureMin;
    if (x > 0) {
        first -= x / 2;
        second -= (x + 1) / 2;
    }
    if (first < 0) {
        second += first;
        first = 0;
    }
    if (second < 0) {
        first = std::max(first + second, 0);
        second = 0;
    }
}

// A margin the move would take below 0 stays at 0 and the opposite one gives up what it gained.
void KeepSize(int32_t &first, int32_t &second)
{
    // For example, a move that gives Left −5 and Right 25 ends as Left 0 and Right 20, so the
    // picture stops at the edge with its width unchanged.
    if (first < 0) {
        second += first;
        first = 0;
    }
    if (second < 0) {
        first += second;
        second = 0;
    }
}

// Where the picture rectangle (in the turned frame, box pixels) lies in the box for orientation o.
tRect MapToBox(int o, const tRect &p)
{
    // Odd orientations swap the axes, matching the width and height swap in Layout, and case 0
    // keeps the rectangle. The n − and m − terms mirror a coordinate inside the box.
    constexpr int n = tScrPreview::kBox - 1, m = tScrPreview::kBox - 1;
    switch (o) {
    case 1: return {m - p.Bottom, p.Left, m - p.Top, p.Right};
    case 2: return {n - p.Right, m - p.Bottom, n - p.Left, m - p.Top};
    case 3: return {p.Top, n - p.Right, p.Bottom, n - p.Left};
    case 4: return {n - p.Right, p.Top, n - p.Left, p.Bottom};
    case 5: return {m - p.Bottom, n - p.Right, m - p.Top, n - p.Left};
    case 6: return {p.Left, m - p.Bottom, p.Right, m - p.Top};
    case 7: return {p.Top, p.Left, p.Bottom, p.Right};
    default: return p;
    }
}

// How a mouse movement in the box turns into a movement in the turned frame, per orientation: (a, b, c, f).
constexpr std::array<std::array<int, 4>, 8> kDragMatrix{{
    {1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0},
    {-1, 0, 0, 1}, {0, -1, -1, 0}, {1, 0, 0, -1}, {0, 1, 1, 0},
}};

// Which drag modes move a margin: the left, top, right and bottom edge of the picture as the box shows it.
enum tEdgeSet { SetA, SetB, SetC, SetD };
// Move is in every set, so a move shifts all four margins. Per orientation, kMarginSets below
// picks which box edge drives each margin.
bool InSet(tEdgeSet set, tScrDrag mode)
{
    using enum tScrDrag;
    switch (set) {
    case SetA: return mode == Move || mode == Left || mode == TopLeft || mode == BottomLeft;
    case SetB: return mode == Move || mode == Top || mode == TopLeft || mode == TopRight;
    case SetC: return mode == Move || mode == Right || mode == TopRight || mode == BottomRight;
    case SetD: return mode == Move || mode == Bottom || mode == BottomLeft || mode == BottomRight;
    }
    return false;
}
// Per orientation, the set that moves the left, top, right and bottom margin.
constexpr std::array<std::array<tEdgeSet, 4>, 8> kMarginSets{{
    {SetA, SetB, SetC, SetD}, {SetB, SetC, SetD, SetA}, {SetC, SetD, SetA, SetB}, {SetD, SetA, SetB, SetC},
    {SetC, SetB, SetA, SetD}, {SetD, SetC, SetB, SetA}, {SetA, SetD, SetC, SetB}, {SetB, SetA, SetD, SetC},
}};

Qt::CursorShape DragCursor(tScrDrag mode)
{
    using enum tScrDrag;
    switch (mode) {
    case Move: return Qt::SizeAllCursor;
    case Left:
    case Right: return Qt::SizeHorCursor;
    case Top:
    case Bottom: return Qt::SizeVerCursor;
    case TopLeft:
    case BottomRight: return Qt::SizeFDiagCursor;
    case TopRight:
    case BottomLeft: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

QSpinBox *MarginEdit(const char *name, QWidget *parent)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(name);
    // The margin edits take their limits from BorderRange. Layout then fits the values to the
    // monitor.
    edit->setRange(BorderRange.Min, BorderRange.Max);
    return edit;
}

// The paint box: draws the preview and hands the mouse to the page.
class tScrBox : public QWidget {
public:
    explicit tScrBox(tSetupPgRot &page) : QWidget(&page), m_page(page)
    {
        setObjectName("ScrBox");
        // The box is a fixed square of kBox pixels. Mouse tracking delivers moves without a
        // button, so the cursor can follow the handle under it.
        setFixedSize(tScrPreview::kBox, tScrPreview::kBox);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        tQtCanvas canvas(this);
        m_page.ScrBoxPaint(canvas);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a left press records a drag origin.
        if (event->button() == Qt::LeftButton)
            m_page.ScrBoxMouseDown(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Every move is forwarded together with whether the left button is held.
        m_page.ScrBoxMouseMove(event->position().toPoint(), event->buttons() & Qt::LeftButton);
    }

private:
    tSetupPgRot &m_page;
};

} // namespace

// ---- tScrPreview

void tScrPreview::Layout(QSize monitor, int o, tRect &margins, int32_t &tilt)
{
    // o & 7 keeps the orientation in 0..7, the index range of the tables above.
    m_o = o & 7;
    int w = monitor.width(), h = monitor.height();
    // A quarter turn swaps the sides, so w and h are the turned frame's sides.
    if (m_o & 1)
        std::swap(w, h);
    // The scale is the larger side. When either side is 0 or less, the scale stays 0, and Paint,
    // HitTest and Drag then do nothing beyond the background.
    m_scale = std::max({w, h, 0});
    m_image = {};
    m_monitor = m_picture = {};
    if (m_scale <= 0 || w <= 0 || h <= 0) {
        m_scale = 0;
        return;
    }
    const int s = m_scale;
    // d and e are the turned frame in box pixels, with the larger side 256. For example, 1920×1080
    // at o = 0 gives s 1920, d 256, e 144, left 1 and top 57.
    const int d = w * 256 / s, e = h * 256 / s;
    const int left = (256 - d) / 2 + 1, top = (256 - e) / 2 + 1;
    // The black area keeps the physical monitor's shape; the picture below is computed in the turned frame.
    m_monitor = (m_o & 1) ? tRect{top, left, top + e, left + d} : tRect{left, top, left + d, top + e};

    // The margins and the tilt are fitted in place, so the caller writes the corrected values
    // back.
    FitPair(margins.Left, margins.Right, w);
    FitPair(margins.Top, margins.Bottom, h);
    const int room = h - margins.Top - margins.Bottom;
    // The tilt is clamped so that 2·|tilt| stays below the remaining height, keeping its sign. For
    // example, room 100 with tilt −60 becomes −49.
    if (room < 2 * std::abs(tilt))
        tilt = (tilt < 0 ? -1 : 1) * ((room - 1) / 2);

    // This is the picture rectangle of the turned frame in box pixels. The tilt below is scaled
    // the same way.
    const tRect turned{margins.Left * 256 / s, margins.Top * 256 / s, d - margins.Right * 256 / s,
                       e - margins.Bottom * 256 / s};
    MakePicture(turned.Right - turned.Left, turned.Bottom - turned.Top, tilt * 256 / s);
    m_picture = MapToBox(m_o, {turned.Left + left, turned.Top + top, turned.Right + left, turned.Bottom + top});
}

void tScrPreview::MakePicture(int width, int height, int tilt)
{
    // With no area, m_image stays null and only the black monitor is painted.
    if (width <= 0 || height <= 0)
        return;
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // '\r' marks the line breaks in the sample texts, and Qt word wrap needs '\n'.
    const QString text = QString::fromUtf8(std::string(kSampleHeading).append(kSampleVerse)).replace('\r', '\n');
    QFont font;
    int size = 30;
    // The font takes the largest pixel size from 30 down to 3 whose wrapped text fits the height;
    // the 1<<20 high rectangle measures the height without a limit. If none fits, the loop ends at
    // 2, which is used.
    for (; size >= 3; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height() <= height)
            break;
    }
    font.setPixelSize(std::max(size, 2));
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::blue);
    painter.drawText(QRect(0, 0, width, height), Qt::TextWordWrap, text);
    painter.end();
    // The picture is drawn upright, then turned by RotateBitmap with the orientation and the
    // box-scaled tilt.
    m_image = RotateBitmap(picture, m_o, tilt);
}

void tScrPreview::Paint(tCanvas &canvas, const QColor &page) const
{
    canvas.SetBrushColor(page);
    canvas.FillRect(QRect(0, 0, kBox - 1, kBox - 1));
    if (m_scale <= 0)
        return;
    canvas.SetBrushColor(Qt::black);
    // m_monitor's right and bottom are exclusive, while QRect built from two points includes both
    // corners, hence the −1.
    canvas.FillRect(QRect(QPoint(m_monitor.Left, m_monitor.Top), QPoint(m_monitor.Right - 1, m_monitor.Bottom - 1)));
    if (!m_image.isNull())
        canvas.DrawImage(QRect(QPoint(m_picture.Left, m_picture.Top), m_image.size()), m_image);
    PaintHandles(canvas);
}

// Red marks three pixels thick at the corners, and at the middle of each edge when the picture is large enough.
void tScrPreview::PaintHandles(tCanvas &canvas) const
{
    // Each mark is 10 pixels along an edge and three thick. For example, l 10 and r 40 give all
    // four corners (20 < 30), but no middle marks on the top and bottom edges, since 32 is not
    // below 30.
    canvas.SetPenColor(Qt::red);
    const auto across = [&](int x1, int x2, int y) { // a horizontal mark from x1 to x2 (x2 not drawn)
        for (int j = -1; j <= 1; ++j)
            canvas.Line(x1, y + j, x2 - 1, y + j);
    };
    const auto down = [&](int x, int y1, int y2) {
        for (int j = -1; j <= 1; ++j)
            canvas.Line(x + j, y1, x + j, y2 - 1);
    };
    const auto [l, t, r, b] = m_picture;
    across(l - 1, l + 9, t);
    down(l, t - 1, t + 9);
    across(r - 9, r + 1, b);
    down(r, b - 9, b + 1);
    if (l + 10 < r - 10 && t + 10 < b - 10) {
        across(r - 9, r + 1, t);
        down(r, t - 1, t + 9);
        across(l - 1, l + 9, b);
        down(l, b - 9, b + 1);
    }
    if (l + 22 < r - 10) {
        const int cx = (l + r) / 2;
        across(cx - 5, cx + 5, t);
        across(cx - 5, cx + 5, b);
    }
    if (t + 22 < b - 10) {
        const int cy = (t + b) / 2;
        down(l, cy - 5, cy + 5);
        down(r, cy - 5, cy + 5);
    }
}

tScrDrag tScrPreview::HitTest(QPoint at) const
{
    using enum tScrDrag;
    if (m_scale <= 0)
        return None;
    const int x = at.x(), y = at.y();
    const auto [l, t, r, b] = m_picture;
    const auto near = [](int v, int edge) { return std::abs(v - edge) <= 2; };
    if (x < l - 2 || x > r + 2 || y < t - 2 || y > b + 2)
        return None;
    if (near(y, t))
        return x < l + 9 ? TopLeft : x >= r - 9 ? TopRight : Top;
    if (near(y, b))
        return x < l + 9 ? BottomLeft : x >= r - 9 ? BottomRight : Bottom;
    if (near(x, l))
        return y < t + 9 ? TopLeft : y >= b - 9 ? BottomLeft : Left;
    if (near(x, r))
        return y < t + 9 ? TopRight : y >= b - 9 ? BottomRight : Right;
    return Move;
}

tRect tScrPreview::Drag(tScrDrag mode, QPoint delta, const tRect &margins) const
{
    if (mode == tScrDrag::None || m_scale <= 0)
        return margins;
    const auto &[a, b, c, f] = kDragMatrix[size_t(m_o)];
    // The box delta is turned into the turned frame by the orientation's matrix, then scaled to
    // projector pixels. For example, o = 0 and scale 1920 with the mouse 2 pixels right gives mx =
    // round(2·1920/256) = 15, so Left grows by 15 and Right shrinks by 15.
    const long mx = std::lround(double(delta.x() * a + delta.y() * b) * m_scale / 256.0);
    const long my = std::lround(double(delta.x() * c + delta.y() * f) * m_scale / 256.0);
    tRect moved{int32_t(margins.Left + mx), int32_t(margins.Top + my), int32_t(margins.Right - mx),
                int32_t(margins.Bottom - my)};
    if (mode == tScrDrag::Move) { // the picture keeps its size at the monitor's edges
        KeepSize(moved.Left, moved.Right);
        KeepSize(moved.Top, moved.Bottom);
    }
    // Only the margins that the grabbed box edge drives take the moved value. Range fitting is
    // left to Layout afterwards.
    const auto &sets = kMarginSets[size_t(m_o)];
    tRect result = margins;
    if (InSet(sets[0], mode))
        result.Left = moved.Left;
    if (InSet(sets[1], mode))
        result.Top = moved.Top;
    if (InSet(sets[2], mode))
        result.Right = moved.Right;
    if (InSet(sets[3], mode))
        result.Bottom = moved.Bottom;
    return result;
}

// ---- tSetupPgRot

tSetupPgRot::tSetupPgRot(QWidget *parent) : tSetupPage(parent), m_monitorSize(MonitorSize)
{
    auto *top = new QHBoxLayout(this);
    auto *controls = new QVBoxLayout;
    top->addLayout(controls);

    auto *rotRow = new QHBoxLayout;
    controls->addLayout(rotRow);
    m_rotGroup = new QButtonGroup(this);
    const char *const names[] = {"Rot0Ck", "Rot90Ck", "Rot180Ck", "Rot270Ck"};
    const char *const captions[] = {"0°", "90°", "180°", "270°"};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QRadioButton(QString::fromUtf8(captions[i]), this);
        button->setObjectName(names[i]);
        m_rotGroup->addButton(button, i);
        rotRow->addWidget(button);
        // Both i and i + 4 point to the same radio, so an orientation from 0 to 7 indexes its
        // rotation button directly, and the mirror check carries the 4.
        m_rotBtns[size_t(i)] = m_rotBtns[size_t(i + 4)] = button;
    }
    m_rotBtns[0]->setChecked(true);
    m_mirrorCk = new QCheckBox("Tükrözött", this);
    m_mirrorCk->setObjectName("MirrorCk");
    controls->addWidget(m_mirrorCk);

    auto *marginsGrp = new QGroupBox("Margók", this);
    auto *grid = new QGridLayout(marginsGrp);
    m_lBorderEd = MarginEdit("LBorderEd", marginsGrp);
    m_tBorderEd = MarginEdit("TBorderEd", marginsGrp);
    m_rBorderEd = MarginEdit("RBorderEd", marginsGrp);
    m_bBorderEd = MarginEdit("BBorderEd", marginsGrp);
    const std::pair<const char *, QSpinBox *> rows[] = {
        {"Bal:", m_lBorderEd}, {"Felső:", m_tBorderEd}, {"Jobb:", m_rBorderEd}, {"Alsó:", m_bBorderEd}};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(rows[i].first), marginsGrp), i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    controls->addWidget(marginsGrp);
    // The check is the inverse of UseBorderRect, both when loaded and when stored. While it is
    // checked, the margin edits are disabled and dragging is off.
    m_useBRectCk = new QCheckBox("/VEZERLO küldi", this);
    m_useBRectCk->setObjectName("UseBRectCk");
    controls->addWidget(m_useBRectCk);
    auto *tiltRow = new QHBoxLayout;
    tiltRow->addWidget(new QLabel("Döntés:", this));
    m_hKeyEd = new QSpinBox(this);
    m_hKeyEd->setObjectName("HKeyEd");
    m_hKeyEd->setRange(-199, 199);
    tiltRow->addWidget(m_hKeyEd);
    controls->addLayout(tiltRow);
    controls->addStretch(1);

    m_scrBox = new tScrBox(*this);
    top->addWidget(m_scrBox, 0, Qt::AlignTop);
    top->addStretch(1);

    // idToggled fires for the button that turned off and for the one that turned on. Only the
    // latter relays out, so each rotation change causes one layout.
    connect(m_rotGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            XBorderEdChange();
    });
    connect(m_mirrorCk, &QCheckBox::toggled, this, &tSetupPgRot::XBorderEdChange);
    for (QSpinBox *edit : {m_lBorderEd, m_tBorderEd, m_rBorderEd, m_bBorderEd, m_hKeyEd})
        connect(edit, &QSpinBox::valueChanged, this, &tSetupPgRot::XBorderEdChange);
    connect(m_useBRectCk, &QCheckBox::toggled, this, &tSetupPgRot::UseBRectCkChange);
    // The first layout uses the monitor size for the default projector monitor index.
    XBorderEdChange();
}

void tSetupPgRot::LoadSettings(const tGlobals &globals)
{
    m_normalising = true; // the edits are filled first and brought into shape together
    const int32_t rot = globals.GetScrRot();
    // A stored rotation outside 0..7 falls back to 0, and 4..7 also check the mirror.
    m_rotBtns[size_t(rot >= 0 && rot <= 7 ? rot : 0)]->setChecked(true);
    m_mirrorCk->setChecked(rot >= 4 && rot <= 7);
    SetMargins(globals.GetBorder());
    m_useBRectCk->setChecked(!globals.GetUseBorderRect());
    m_hKeyEd->setValue(globals.GetHKey());
    m_normalising = false;
    // Enabling the edits and the single layout come after the guard is released, so the loaded
    // values are fitted together.
    UseBRectCkChange();
    XBorderEdChange();
}

void tSetupPgRot::StoreSettings(tGlobals &globals) const
{
    globals.SetScrRot(Orientation());
    globals.SetBorder(Margins());
    globals.SetUseBorderRect(!m_useBRectCk->isChecked());
    globals.SetHKey(m_hKeyEd->value());
}

void tSetupPgRot::SetProjMonitor(int index)
{
    m_projMonitor = index;
    XBorderEdChange();
}

int tSetupPgRot::Orientation() const
{
    // With no rotation checked, checkedId is −1, which counts as 0.
    return std::max(m_rotGroup->checkedId(), 0) + (m_mirrorCk->isChecked() ? 4 : 0);
}

void tSetupPgRot::XBorderEdChange()
{
    // This guard is needed because SetMargins and setValue below emit valueChanged, which would
    // otherwise call this method again for each edit.
    if (m_normalising)
        return;
    m_normalising = true;
    tRect margins = Margins();
    int32_t tilt = m_hKeyEd->value();
    m_preview.Layout(m_monitorSize(m_projMonitor), Orientation(), margins, tilt);
    SetMargins(margins);
    m_hKeyEd->setValue(tilt);
    m_normalising = false;
    // The box is repainted after every relayout, including changes that Layout rejected and put
    // back.
    m_scrBox->update();
}

void tSetupPgRot::UseBRectCkChange()
{
    for (QSpinBox *edit : {m_lBorderEd, m_tBorderEd, m_rBorderEd, m_bBorderEd})
        EnableControl(edit, !m_useBRectCk->isChecked());
}

void tSetupPgRot::ScrBoxPaint(tCanvas &canvas) const
{
    m_preview.Paint(canvas, palette().window().color());
}

void tSetupPgRot::ScrBoxMouseDown(QPoint at)
{
    // The drag origin is recorded only while the margins are editable.
    if (!m_useBRectCk->isChecked())
        m_dragOrigin = at;
}

void tSetupPgRot::ScrBoxMouseMove(QPoint at, bool leftHeld)
{
    if (m_useBRectCk->isChecked() || !m_preview.CanDrag())
        return;
    if (!leftHeld) {
        // When hovering, the mode and the cursor come from the handle under the mouse. The mode
        // then stays fixed while the button is held, so a fast drag that slips off the edge keeps
        // moving it.
        m_dragMode = m_preview.HitTest(at);
        m_scrBox->setCursor(DragCursor(m_dragMode));
        return;
    }
    if (m_dragMode == tScrDrag::None)
        return;
    // The delta is measured from the previous move event, and the origin advances each time, so
    // the margins change step by step and Layout fits each step.
    const QPoint delta = at - m_dragOrigin;
    m_dragOrigin = at;
    m_normalising = true; // one normalisation for the four edits together
    SetMargins(m_preview.Drag(m_dragMode, delta, Margins()));
    m_normalising = false;
    XBorderEdChange();
}

tRect tSetupPgRot::Margins() const
{
    return {m_lBorderEd->value(), m_tBorderEd->value(), m_rBorderEd->value(), m_bBorderEd->value()};
}

void tSetupPgRot::SetMargins(const tRect &margins)
{
    m_lBorderEd->setValue(margins.Left);
    m_tBorderEd->setValue(margins.Top);
    m_rBorderEd->setValue(margins.Right);
    m_bBorderEd->setValue(margins.Bottom);
}
