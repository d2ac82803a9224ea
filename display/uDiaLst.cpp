/*
 * A list control that wraps a tDiaLstLogic in widgets: a drawing surface, a vertical scroll bar, a
 * sideways bar under the rows, and a search panel with a caption and three buttons. Input on the
 * surface goes to the logic, with the chained handlers getting the first chance at keys. Painting
 * hands a tQtCanvas to the logic. The logic calls back through OnRepaint, OnSearchBarChanged,
 * OnClick and Post. The scroll bars are set from the logic's values with m_syncing raised, so that
 * their valueChanged signals do not write the same values back. A 100 ms timer feeds TimerTick.
 */
#include "display/uDiaLst.h"

#include "core/uControlBase.h"
#include "display/uCanvas.h"
#include "display/uCaret.h"
#include "display/uDiaLstImages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// This is both the height of the search panel and the side of each square button, and
// SearchCaptionWidth subtracts three of these.
constexpr int SearchBarHeight = 22;

// The search bar's caption: paints through its owner.
class tSearchCaption : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> OnPaint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (OnPaint)
            OnPaint();
    }
};

} // namespace

// Only this constructor calls Init; the one that takes a logic builds no controls and wires
// nothing by itself.
tDiaLst::tDiaLst(QWidget *parent) : tDiaLst(std::make_unique<tDiaLstLogic>(), parent) { Init(); }

tDiaLst::tDiaLst(std::unique_ptr<tDiaLstLogic> logic, QWidget *parent) : QWidget(parent), m_logic(std::move(logic)) {}

tDiaLst::~tDiaLst()
{
    // Closing the window moves the focus away; by then this object is half gone.
    if (m_surface) {
        m_surface->OnEnter = nullptr;
        m_surface->OnExit = nullptr;
        m_surface->OnPaint = nullptr;
    }
    // m_logic is destroyed only after this body has run, so the callbacks into this widget are
    // cleared first.
    m_logic->OnRepaint = nullptr;
    m_logic->OnSearchBarChanged = nullptr;
}

void tDiaLst::Init()
{
    // The controls must exist before wiring, because the wiring connects to the scroll bars and
    // the surface and stores lambdas in them.
    CreateControls();
    WireLogic();
    WireSurface();
    m_searchTimer.setInterval(100);
    // The 100 passed to TimerTick is the elapsed time and must stay equal to the interval set
    // above.
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { m_logic->TimerTick(100); });
    m_searchTimer.start();
    m_logic->SetFont(font());
}

void tDiaLst::CreateControls()
{
    // A vertical layout the widget already has is reused; otherwise one without margins or spacing
    // is made.
    auto *outer = qobject_cast<QVBoxLayout *>(layout());
    if (!outer) {
        outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
    }
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    m_surface = new tControlBase(this);
    m_surface->setObjectName(QStringLiteral("Surface"));
    m_surface->installEventFilter(this);
    QPalette pal = m_surface->palette();
    // The surface's window colour is the widget's base colour; PaintSurface passes it to the logic
    // as SurfaceColor.
    pal.setColor(QPalette::Window, palette().color(QPalette::Base));
    m_surface->setPalette(pal);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setObjectName(QStringLiteral("ScrollBar"));
    // This is only a starting value, because SyncScrollBar sets the page step from the logic on
    // every paint.
    m_scrollBar->setPageStep(10);
    // Under the rows, shown while a row is wider than the view and sideways scrolling is on.
    m_sideBar = new QScrollBar(Qt::Horizontal, this);
    m_sideBar->setObjectName(QStringLiteral("SideScrollBar"));
    m_sideBar->hide();
    auto *rows = new QVBoxLayout;
    rows->setSpacing(0);
    rows->addWidget(m_surface, 1);
    rows->addWidget(m_sideBar);
    body->addLayout(rows, 1);
    body->addWidget(m_scrollBar);
    outer->addLayout(body, 1);

    m_searchPanel = new QWidget(this);
    m_searchPanel->setObjectName(QStringLiteral("SearchPanel"));
    m_searchPanel->setFixedHeight(SearchBarHeight);
    auto *bar = new QHBoxLayout(m_searchPanel);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    auto *caption = new tSearchCaption(m_searchPanel);
    caption->setObjectName(QStringLiteral("SearchCaption"));
    caption->OnPaint = [this] { PaintSearchCaption(); };
    m_searchCaption = caption;
    bar->addWidget(caption, 1);
    auto button = [this, bar](const char *name, const char *image, std::function<void()> fn) {
        auto *b = new QToolButton(m_searchPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(DiaLstImage(QString::fromLatin1(image)));
        b->setFixedSize(SearchBarHeight, SearchBarHeight);
        // No focus, so clicking a button leaves the focus, and with it the keyboard search, on the
        // surface.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, std::move(fn));
        bar->addWidget(b);
    };
    button("SearchPrev", "dialstprev", [this] { m_logic->SearchPrev(false); });
    button("SearchNext", "dialstnext", [this] { m_logic->SearchNext(false); });
    // An empty search text is what makes SearchBarChanged hide the panel and drop the caret.
    button("SearchClose", "dialstclose", [this] { m_logic->SetSearchText({}); });
    m_searchPanel->hide();
    outer->addWidget(m_searchPanel);
    // The caret lives on the caption, so its coordinates are relative to the caption.
    m_caret = std::make_unique<tCaret>(m_searchCaption);
}

void tDiaLst::WireLogic()
{
    m_logic->OnRepaint = [this](int row) { Repaint(row); };
    m_logic->OnSearchBarChanged = [this] { SearchBarChanged(); };
    m_logic->OnClick = [this] {
        if (OnClick)
            OnClick();
    };
    // The function is queued on this object's event loop and runs after the current event has
    // finished.
    m_logic->Post = [this](std::function<void()> fn) { QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection); };
    // m_syncing is raised while SyncScrollBar and SyncSideBar set values, so only user moves reach
    // the logic.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_syncing)
            m_logic->SetTopIndex(v);
    });
    connect(m_sideBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_syncing)
            m_logic->SetLeftOffset(v);
    });
}

void tDiaLst::WireSurface()
{
    m_surface->OnPaint = [this](const QRect &) { PaintSurface(); };
    m_surface->OnKeyDown = [this](int key, Qt::KeyboardModifiers mods) { return SurfaceKeyDown(key, mods); };
    m_surface->OnKeyPress = [this](const std::string &ch) { return KeyPressUTF8(ch); };
    m_surface->OnMouseDown = [this](QMouseEvent &e) {
        if (e.button() != Qt::LeftButton)
            return;
        // The point is in surface coordinates, the same coordinates that the logic's painting
        // uses.
        const QPoint p = e.position().toPoint();
        m_logic->MouseDown(p.x(), p.y(), e.modifiers());
        // Focus is taken after the logic has handled the press.
        m_surface->setFocus(Qt::MouseFocusReason);
    };
    m_surface->OnMouseMove = [this](QMouseEvent &e) { SurfaceMouseMove(e); };
    m_surface->OnMouseUp = [this](QMouseEvent &) { m_logic->MouseUp(); };
    m_surface->OnMouseWheel = [this](int delta, Qt::KeyboardModifiers) { m_logic->MouseWheel(delta); };
    m_surface->OnClick = [this] {
        if (OnClick)
            OnClick();
    };
    // Over a mark column a double click is two clicks on the mark, not an open.
    m_surface->OnDblClick = [this] {
        if (m_cursorColumn == tDiaLstColumn::None && OnDblClick)
            OnDblClick();
    };
    // Entering runs the list's own step before the user's handler, and leaving runs it after, so
    // the user's handlers always see the list in its entered state.
    m_surface->OnEnter = [this] {
        SurfaceEntered();
        if (OnEnter)
            OnEnter();
    };
    m_surface->OnExit = [this] {
        if (OnExit)
            OnExit();
        SurfaceExited();
    };
}

void tDiaLst::SurfaceEntered() {}

void tDiaLst::SurfaceExited() {}

void tDiaLst::SetFocus()
{
    setFocus();
    if (m_surface)
        m_surface->setFocus();
}

int tDiaLst::RowAt(QPoint point, bool exact)
{
    // The point is given in this widget's coordinates; any point outside the surface, such as on a
    // scroll bar or the search panel, gives -1.
    const QPoint p = m_surface->mapFrom(this, point);
    if (p.x() < 0 || p.x() >= m_surface->width() || p.y() < 0 || p.y() >= m_surface->height())
        return -1;
    return m_logic->RowAt(p.y(), exact);
}

bool tDiaLst::KeyPressUTF8(const std::string &ch)
{
    // A chained handler that returns true consumes the character, and the logic never sees it.
    if (OnChainKeyPress && OnChainKeyPress(ch))
        return true;
    return m_logic->KeyPressUTF8(ch);
}

bool tDiaLst::SurfaceKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (OnChainKeyDown && OnChainKeyDown(key, modifiers))
        return true;
    return m_logic->KeyDown(key, modifiers);
}

void tDiaLst::SurfaceMouseMove(QMouseEvent &event)
{
    const QPoint p = event.position().toPoint();
    const tDiaLstColumn column = m_logic->MouseMove(p.x(), p.y());
    // The cursor shape is changed only when the column under the mouse changes, not on every move.
    if (column != m_cursorColumn) {
        m_cursorColumn = column;
        m_surface->setCursor(DiaLstCursor(column));
    }
}

void tDiaLst::PaintSurface()
{
    tQtCanvas canvas(m_surface);
    // The colours are copied into the logic on every paint, so palette changes take effect at the
    // next paint.
    m_logic->SurfaceColor = m_surface->palette().color(QPalette::Window);
    m_logic->FontColor = palette().color(QPalette::Text);
    m_logic->HighlightColor = palette().color(QPalette::Highlight);
    m_logic->PaintRows(canvas);
    SyncScrollBar();
    // The paint has measured the rows in view; the side bar follows them after it, as showing or hiding the bar
    // lays the list out again. A list being filled keeps its bar until its new rows are painted, so that the hits
    // of a new search do not hide the bar and show it again.
    if (!m_sideBarPosted && !m_logic->Updating() && !SideBarInStep()) {
        // The flag allows only one queued SyncSideBar at a time, however many paints come before
        // it runs.
        m_sideBarPosted = true;
        QMetaObject::invokeMethod(this, [this] {
            m_sideBarPosted = false;
            SyncSideBar();
        }, Qt::QueuedConnection);
    }
}

void tDiaLst::PaintSearchCaption()
{
    // The first paint comes while the control is being shown: the bar stays hidden until a search starts.
    if (!m_captionPainted) {
        m_captionPainted = true;
        if (m_logic->SearchText().empty()) {
            m_searchPanel->hide();
            return;
        }
    }
    // The caret is hidden while the caption repaints, and then set from the caret x position that
    // PaintSearchBar returns.
    m_caret->Hide();
    int caretX = 0;
    {
        tQtCanvas canvas(m_searchCaption);
        caretX = m_logic->PaintSearchBar(canvas, m_searchCaption->size());
    }
    // The caret is 2 pixels wide and 2 pixels in from the top and bottom; a caption 22 high gives
    // a caret 18 high at y 2.
    m_caret->SetWidth(2);
    m_caret->SetHeight(m_searchCaption->height() - 4);
    m_caret->SetX(caretX);
    m_caret->SetY(2);
    m_caret->SetVisible(!m_logic->SearchText().empty());
}

void tDiaLst::SearchBarChanged()
{
    const bool on = !m_logic->SearchText().empty();
    m_searchPanel->setVisible(on);
    // The caret exists only while a search is on, and the logic learns the width before the
    // caption repaints.
    m_caret->SetFocused(on);
    m_logic->SetSearchBarWidth(SearchCaptionWidth());
    m_searchCaption->update();
}

int tDiaLst::SearchCaptionWidth() const
{
    // The caption shares the bar with its three square buttons; it may not be laid out yet while hidden.
    return std::max(0, width() - 3 * SearchBarHeight);
}

void tDiaLst::SyncScrollBar()
{
    m_syncing = true;
    const int max = m_logic->ScrollMax();
    // For example, ScrollMax 50 with ScrollPage 10 gives a maximum of 41, and ScrollMax 0 gives 0
    // whatever the page is.
    m_scrollBar->setMaximum(max > 0 ? max - m_logic->ScrollPage() + 1 : 0);
    m_scrollBar->setPageStep(std::max(1, m_logic->ScrollPage()));
    m_scrollBar->setValue(m_logic->TopIndex());
    m_syncing = false;
}

bool tDiaLst::SideBarInStep() const
{
    // The bar is in step when its range, its value and its visibility all match the logic; any
    // difference leads PaintSurface to queue a SyncSideBar.
    const int beyond = m_logic->MaxLeftOffset();
    return m_sideBar->maximum() == beyond && m_sideBar->value() == m_logic->LeftOffset() &&
           m_sideBar->isVisibleTo(this) == (beyond > 0);
}

// The side bar comes and goes with what the rows need, never in a paint.
void tDiaLst::SyncSideBar()
{
    const int beyond = m_logic->MaxLeftOffset();
    m_syncing = true;
    m_sideBar->setRange(0, beyond);
    // One page is the view's width, and one step is four average characters; both are at least 1.
    m_sideBar->setPageStep(std::max(1, m_logic->ViewSize().width()));
    m_sideBar->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 4));
    m_sideBar->setValue(m_logic->LeftOffset());
    m_syncing = false;
    // Visibility is set after m_syncing is lowered, because showing or hiding the bar lays the
    // list out again.
    m_sideBar->setVisible(beyond > 0);
}

void tDiaLst::Repaint(int row)
{
    if (!m_surface)
        return;
    SyncScrollBar();
    // A negative row or a row with no rectangle, such as one out of view, repaints the whole
    // surface.
    const QRect r = row < 0 ? QRect() : m_logic->RowRect(row);
    if (row < 0 || r.isEmpty()) {
        m_surface->update();
        return;
    }
    // A pair is painted as one unit.
    m_surface->update(r.adjusted(0, -r.height(), 0, r.height()));
}

void tDiaLst::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The surface and the logic follow the widget's font, and the logic measures rows with it.
    if (event->type() == QEvent::FontChange && m_surface) {
        m_surface->setFont(font());
        m_logic->SetFont(font());
    }
}

bool tDiaLst::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_surface && event->type() == QEvent::Resize) {
        // The logic gets the new view size first, so that the clamped offset and SyncSideBar use
        // it.
        m_logic->SetViewSize(m_surface->size());
        m_logic->SetSearchBarWidth(SearchCaptionWidth());
        m_logic->SetLeftOffset(m_logic->LeftOffset()); // a wider view needs less
        SyncSideBar();
    }
    // The event is never consumed here, so the surface still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
