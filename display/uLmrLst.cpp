/*
 * The widget side of the song-store browser. It builds a panel with a label, a painted store
 * selector and a search button, placed above the inherited list surface, and connects the
 * tLmrLstLogic callbacks to repaints, focus changes and the store drop-down. All state lives in
 * the logic: the current store, the tree rows, the drop-down selection, its top row and its page
 * size. This class only mirrors that state. OnDropDownChanged creates or removes the popup, and
 * every mouse, wheel and key event on the popup goes to the logic's Drop* methods, which report
 * back through the same callback.
 */
#include "display/uLmrLst.h"

#include "core/uControlBase.h"
#include "core/uRoutines.h"
#include "display/uDiaLstImages.h"
#include "store/uTxTar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Height of the store panel, and also the side of the square search button.
constexpr int PanelHeight = 22;
// Width of the drop button painted at the selector's right edge; the selector text stops this many
// pixels plus 2 before the edge.
constexpr int DropButtonWidth = 16;

// A widget that paints and takes clicks through its owner.
class tPaintBox : public QWidget {
public:
    using QWidget::QWidget;
    // Called from paintEvent, so the handler can open a QPainter on this widget, as PaintSelector
    // does.
    std::function<void()> OnPaint;
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (OnPaint)
            OnPaint();
    }
    // Only a left-button press reaches OnClick; other buttons are ignored.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && OnClick)
            OnClick();
    }
};

// Fills a black triangle 8 px wide and 4 px tall, pointing down, with corners at (x-4, y-2), (x+4,
// y-2) and (x, y+2) around centre.
void DownTriangle(QPainter &p, QPoint centre)
{
    QPainterPath path;
    path.moveTo(centre.x() - 4, centre.y() - 2);
    path.lineTo(centre.x() + 4, centre.y() - 2);
    path.lineTo(centre.x(), centre.y() + 2);
    path.closeSubpath();
    p.fillPath(path, Qt::black);
}

} // namespace

tLmrLst::tLmrLst(const tKotetList *stores, tLmrLstLogic::tSettingsSource settings, tLmrLstLogic::tHitsSource hits,
                 QWidget *parent, tLmrLstPositions &positions, tLmrLstLogic::tClock clock)
    : tDiaLst(std::make_unique<tLmrLstLogic>(stores, std::move(settings), std::move(hits), positions, std::move(clock)),
              parent)
{
    Init();
    // Each selector change from the logic only repaints the selector, which reads its text and
    // open state back from the logic.
    Browser().OnSelectorChanged = [this] { m_selector->update(); };
    Browser().OnDropDownChanged = [this] {
        if (Browser().IsDropDownOpen())
            ShowDropDown();
        else
            HideDropDown();
    };
    // Focus is not taken while the drop-down is open, so the popup surface keeps the keyboard.
    Browser().OnWantFocus = [this] {
        if (Surface()->isVisible() && Surface()->isEnabled() && !Browser().IsDropDownOpen())
            Surface()->setFocus();
    };
    // Alt+D opens the drop-down; every other key goes to the list.
    auto listKeys = Surface()->OnKeyDown;
    // The surface's previous key handler is captured by value in listKeys, and every key except
    // Alt+D is passed on to it.
    Surface()->OnKeyDown = [this, listKeys](int key, Qt::KeyboardModifiers mods) {
        const auto held = mods & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
        // Alt counts only when it is the sole modifier among Alt, Ctrl and Shift, so Alt+Shift+D
        // passes through to the list; with no modifier reported, the main window's AltHeld flag
        // can stand in for Alt.
        const bool alt = held == Qt::AltModifier || (held == Qt::NoModifier && AltHeld && AltHeld());
        if (alt && key == Qt::Key_D) {
            ToggleDropDown();
            return true;
        }
        return listKeys(key, mods);
    };
}

// The logic's callbacks capture this; clearing them means nothing the logic does from here on
// reaches this widget. m_dropDown is a QPointer, so it is null if the popup is already gone, and
// deleting null does nothing.
tLmrLst::~tLmrLst()
{
    Browser().OnSelectorChanged = nullptr;
    Browser().OnDropDownChanged = nullptr;
    Browser().OnWantFocus = nullptr;
    delete m_dropDown;
}

void tLmrLst::CreateControls()
{
    // The store panel is added to the outer layout before the base CreateControls runs, which puts
    // it above the list.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("StorePanel"));
    panel->setFixedHeight(PanelHeight);
    // The & gives the label an Alt+L mnemonic that moves focus to its buddy, the list surface set
    // at the end.
    auto *label = new QLabel(QStringLiteral("&Lumora:"), panel);
    label->setObjectName(QStringLiteral("StoreLabel"));
    auto *selector = new tPaintBox(panel);
    selector->setObjectName(QStringLiteral("StoreSelector"));
    selector->OnPaint = [this] { PaintSelector(); };
    selector->OnClick = [this] { ToggleDropDown(); };
    m_selector = selector;
    m_searchButton = new QToolButton(panel);
    m_searchButton->setObjectName(QStringLiteral("SearchButton"));
    m_searchButton->setIcon(DiaLstImage(QStringLiteral("dialstsearch")));
    m_searchButton->setFixedSize(PanelHeight, PanelHeight);
    // Without focus, a click on the search button leaves the keyboard focus on the list.
    m_searchButton->setFocusPolicy(Qt::NoFocus);
    connect(m_searchButton, &QToolButton::clicked, this, [this] { SearchClicked(); });
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(label);
    // Stretch 1 gives the selector all the width the label and the button leave.
    row->addWidget(selector, 1);
    row->addWidget(m_searchButton);
    outer->addWidget(panel);
    tDiaLst::CreateControls();
    label->setBuddy(Surface());
}

int tLmrLst::IndexOfStore(const tKotet *store) const
{
    // Browser() has only a non-const form, hence the const_cast in this const method.
    return const_cast<tLmrLst *>(this)->Browser().IndexOfStore(store);
}

bool tLmrLst::IsDropDownOpen() const { return const_cast<tLmrLst *>(this)->Browser().IsDropDownOpen(); }

void tLmrLst::ToggleDropDown()
{
    if (Browser().IsDropDownOpen())
        Browser().CloseDropDown();
    else
        Browser().OpenDropDown();
}

void tLmrLst::SurfaceEntered() { Browser().Entered(); }

void tLmrLst::SurfaceExited() { Browser().Exited(); }

// The drop-down is closed first. Without a RunSearch handler the click does nothing else. The
// dialog fills goTo, which is handed to the logic together with the outcome.
void tLmrLst::SearchClicked()
{
    Browser().CloseDropDown();
    if (!RunSearch)
        return;
    tVersszak *goTo = nullptr;
    const tSearchOutcome outcome = RunSearch(goTo);
    Browser().SearchFinished(outcome, goTo);
}

// Paints a framed text field showing the store name, with a drop button on the right. While the
// drop-down is open, the button's light and dark edges swap and the triangle moves by (1, 1) so
// the button looks pressed.
void tLmrLst::PaintSelector()
{
    QPainter p(m_selector);
    const QRect r = m_selector->rect();
    const QPalette pal = palette();
    p.fillRect(r, pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Text));
    const QRect textRect = r.adjusted(4, 0, -DropButtonWidth - 2, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, QStr(Browser().SelectorText()));
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(pal.color(QPalette::Button));
    p.drawRect(r.adjusted(1, 1, -2, -2));
    // For a 200x22 selector: r.right() is 199, so the button is at x = 199 - 16 - 1 = 182, y = 2,
    // and is 16 x 18.
    const QRect button(r.right() - DropButtonWidth - 1, r.top() + 2, DropButtonWidth, r.height() - 4);
    p.fillRect(button, pal.color(QPalette::Button));
    const bool open = Browser().IsDropDownOpen();
    p.setPen(open ? QColor(0x80, 0x80, 0x80) : Qt::white);
    p.drawLine(button.topLeft(), button.topRight());
    p.drawLine(button.topLeft(), button.bottomLeft());
    p.setPen(open ? Qt::white : QColor(0x80, 0x80, 0x80));
    p.drawLine(button.bottomLeft(), button.bottomRight());
    p.drawLine(button.topRight(), button.bottomRight());
    DownTriangle(p, button.center() + (open ? QPoint(1, 1) : QPoint()));
}

// ---- the drop-down ---------------------------------------------------------------------------------------

void tLmrLst::ShowDropDown()
{
    // The popup is built only once per opening; later change reports only resync the scroll bar
    // and repaint. It is a child of the top-level window, not a separate window, so it can overlap
    // the widgets below the list.
    if (!m_dropDown) {
        QWidget *top = window();
        m_dropDown = new QWidget(top);
        m_dropDown->setObjectName(QStringLiteral("StoreDropDown"));
        m_dropDown->setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(m_dropDown);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->setSpacing(0);
        auto *surface = new tControlBase(m_dropDown);
        surface->setObjectName(QStringLiteral("StoreDropDownSurface"));
        surface->OnPaint = [this](const QRect &) { PaintDropDown(); };
        surface->OnMouseDown = [this](QMouseEvent &e) {
            if (e.button() == Qt::LeftButton)
                Browser().DropClick(Browser().DropTop() + e.position().toPoint().y() / m_dropRowHeight);
        };
        surface->OnMouseWheel = [this](int delta, Qt::KeyboardModifiers) { Browser().DropWheel(delta); };
        surface->OnKeyDown = [this](int key, Qt::KeyboardModifiers) { return Browser().DropKeyDown(key); };
        // Every printable key press is consumed here, even when the type-ahead finds no match.
        surface->OnKeyPress = [this](const std::string &ch) {
            Browser().DropKeyPress(ch);
            return true;
        };
        // Losing focus only queues a check; see DropFocusLost.
        surface->OnExit = [this] { DropFocusLost(); };
        m_dropSurface = surface;
        m_dropScroll = new QScrollBar(Qt::Vertical, m_dropDown);
        m_dropScroll->setObjectName(QStringLiteral("StoreDropDownScrollBar"));
        m_dropScroll->setFocusPolicy(Qt::NoFocus);
        // SetDropTop reports a change, which runs SyncDropScrollBar. That call sets the value with
        // signals blocked, so this handler does not loop. Focus goes back to the surface so the
        // arrow keys keep working.
        connect(m_dropScroll, &QScrollBar::valueChanged, this, [this](int v) {
            Browser().SetDropTop(v);
            m_dropSurface->setFocus();
        });
        layout->addWidget(surface, 1);
        layout->addWidget(m_dropScroll);
        PlaceDropDown();
        m_dropDown->show();
        m_dropDown->raise();
        surface->setFocus();
    }
    SyncDropScrollBar();
    m_dropSurface->update();
    m_selector->update();
}

// The member pointers and OnExit are cleared before hide(), because hiding moves the focus, and a
// queued focus-loss check must find no popup. deleteLater leaves the deletion to the event loop,
// so a popup handler still on the stack is not deleted under itself.
void tLmrLst::HideDropDown()
{
    if (!m_dropDown)
        return;
    QWidget *drop = m_dropDown;
    m_dropDown = nullptr;
    static_cast<tControlBase *>(m_dropSurface)->OnExit = nullptr;
    m_dropSurface = nullptr;
    m_dropScroll = nullptr;
    drop->hide();
    drop->deleteLater();
    m_selector->update();
}

void tLmrLst::PlaceDropDown()
{
    QWidget *top = window();
    // Row height comes from a tall accented sample text, with a minimum of 1 so the divisions by
    // it elsewhere cannot divide by zero.
    m_dropRowHeight = std::max(1, QFontMetrics(font()).boundingRect(QStringLiteral("Áy")).height());
    const QPoint at = m_selector->mapTo(top, QPoint(0, m_selector->height()));
    // The popup spans from the selector's left edge to the list's right edge, in window
    // coordinates, and sits just below the selector.
    const int listRight = mapTo(top, QPoint(width(), 0)).x();
    int left = at.x();
    int w = listRight - left;
    // A popup narrower than 200 px is widened to the left by the selector's offset within the list
    // minus 10. For example, with the selector 60 px in, the popup gains 50 px.
    if (w < 200) {
        const int widen = std::max(0, m_selector->mapTo(this, QPoint(0, 0)).x() - 10);
        left -= widen;
        w += widen;
    }
    const int rows = static_cast<int>(Browser().TreeRows().size());
    // The popup shows one row more than the tree has, capped by the space left below it in the
    // window. This runs only when the popup is created, so its height does not follow later
    // expanding or collapsing.
    const int h = std::min((rows + 1) * m_dropRowHeight, top->height() - at.y());
    m_dropDown->setGeometry(left, at.y(), w, std::max(m_dropRowHeight, h));
    // The 2 px subtracted are the layout's 1 px margins. For example, a 300 px popup with 16 px
    // rows gives a page of 298 / 16 = 18 rows.
    Browser().SetDropPage(std::max(1, (m_dropDown->height() - 2) / m_dropRowHeight));
}

void tLmrLst::SyncDropScrollBar()
{
    const int rows = static_cast<int>(Browser().TreeRows().size());
    const int page = Browser().DropPage();
    // The scroll bar shows only when rows exceed the page, and its range 0..rows-page matches the
    // maximum that SetDropTop allows.
    const bool needed = rows > page;
    m_dropScroll->setVisible(needed);
    const QSignalBlocker block(m_dropScroll);
    m_dropScroll->setRange(0, needed ? rows - page : 0);
    m_dropScroll->setPageStep(page);
    m_dropScroll->setSingleStep(1);
    m_dropScroll->setValue(Browser().DropTop());
}

void tLmrLst::PaintDropDown()
{
    QPainter p(m_dropSurface);
    const QPalette pal = palette();
    const QRect all = m_dropSurface->rect();
    p.fillRect(all, pal.color(QPalette::Base));
    const auto &rows = Browser().TreeRows();
    QFont groupFont = font();
    groupFont.setBold(true);
    groupFont.setUnderline(true);
    // Painting starts at the logic's top row and stops at the last row or at the bottom of the
    // surface.
    for (int r = Browser().DropTop(), y = 0; r < static_cast<int>(rows.size()) && y < all.height(); ++r, y += m_dropRowHeight) {
        const QRect rr(0, y, all.width(), m_dropRowHeight);
        const bool selected = r == Browser().DropSelected();
        p.fillRect(rr, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        const QColor text = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
        p.setPen(text);
        const tLmrTreeRow &row = rows[static_cast<size_t>(r)];
        int x = 4;
        // Group rows get a down triangle when expanded and a right triangle when collapsed, bold
        // underlined text, and a 12 px indent. Group members are indented 12 px as well, while
        // flat and search-result rows start at 4 px.
        if (row.Kind == tLmrTreeRow::tKind::Group) {
            const bool expanded = Browser().Groups()[static_cast<size_t>(row.Group)].Expanded;
            QPainterPath tri;
            const int cy = rr.center().y();
            if (expanded) {
                tri.moveTo(x, cy - 2);
                tri.lineTo(x + 8, cy - 2);
                tri.lineTo(x + 4, cy + 2);
            } else {
                tri.moveTo(x + 2, cy - 4);
                tri.lineTo(x + 6, cy);
                tri.lineTo(x + 2, cy + 4);
            }
            tri.closeSubpath();
            p.fillPath(tri, text);
            x += 12;
            p.setFont(groupFont);
        } else {
            // The painter keeps the last font set, so non-group rows must reset it after a group
            // row.
            p.setFont(font());
            if (row.Group >= 0)
                x += 12;
        }
        p.drawText(rr.adjusted(x, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStr(Browser().TreeRowText(r)));
    }
}

void tLmrLst::DropFocusLost()
{
    // The check is queued so it runs once the focus has moved. It closes the drop-down only if the
    // popup still exists and the focus is outside the popup, its surface and its scroll bar,
    // including when no widget has focus.
    QMetaObject::invokeMethod(this, [this] {
        QWidget *now = QApplication::focusWidget();
        if (m_dropDown && (!now || (now != m_dropSurface && now != m_dropScroll && now != m_dropDown.data())))
            Browser().CloseDropDown();
    }, Qt::QueuedConnection);
}
