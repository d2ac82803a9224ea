#include "display/uCaret.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>
#include <QWidget>
#include <chrono>

namespace {

// The bar itself: a small child of the owner painted in the owner's text colour, deaf to the mouse.
class tCaretBar : public QWidget {
public:
    explicit tCaretBar(QWidget *owner) : QWidget(owner)
    {
        setObjectName("Caret");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), parentWidget()->palette().color(QPalette::Text));
    }
};

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

tCaret::tCaret(QWidget *owner, tClock clock) : m_owner(owner), m_clock(clock ? std::move(clock) : SteadyMs)
{
    connect(&m_timer, &QTimer::timeout, this, &tCaret::Blink);
}

tCaret::~tCaret()
{
    DestroyBar();
}

void tCaret::SetFocused(bool on)
{
    if (!on) {
        DestroyBar();
        return;
    }
    if (!m_owner || Created())
        return;
    CreateBar();
    if (m_visible)
        ShowLit();
}

void tCaret::SetVisible(bool on)
{
    if (on == m_visible)
        return;
    m_visible = on;
    if (!Created())
        return;
    if (on) {
        ShowLit();
    } else {
        m_timer.stop();
        m_bar->hide();
    }
}

void tCaret::SetX(int x)
{
    if (x == m_x)
        return;
    m_x = x;
    PlaceBar();
}

void tCaret::SetY(int y)
{
    if (y == m_y)
        return;
    m_y = y;
    PlaceBar();
}

void tCaret::SetWidth(int width)
{
    Resize(width, m_height);
}

void tCaret::SetHeight(int height)
{
    Resize(m_width, height);
}

// A new size recreates the bar, hidden first and shown again when visible.
void tCaret::Resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    if (Created()) {
        DestroyBar();
        SetFocused(true);
    }
}

void tCaret::SaveAndHide()
{
    m_savedVisible = m_visible;
    Hide();
}

bool tCaret::Lit() const
{
    return Created() && !m_bar->isHidden();
}

void tCaret::Blink()
{
    if (!Created() || !m_visible)
        return;
    const int half = BlinkHalfPeriodMs();
    const bool lit = half <= 0 || ((m_clock() - m_blinkStart) / half) % 2 == 0;
    m_bar->setVisible(lit);
}

void tCaret::CreateBar()
{
    m_bar = new tCaretBar(m_owner);
    m_bar->setGeometry(m_x, m_y, m_width, m_height);
    m_bar->hide();
}

void tCaret::DestroyBar()
{
    m_timer.stop();
    delete m_bar;
    m_bar = nullptr;
}

// A moved caret is lit at once, so it never vanishes while the user types.
void tCaret::PlaceBar()
{
    if (!Created())
        return;
    m_bar->move(m_x, m_y);
    if (m_visible)
        ShowLit();
}

void tCaret::ShowLit()
{
    m_blinkStart = m_clock();
    m_bar->show();
    m_bar->raise();
    const int half = BlinkHalfPeriodMs();
    if (half > 0)
        m_timer.start(half);
    else
        m_timer.stop();
}

// The desktop's cursor flash time is a whole on-off period; 0 means the caret does not blink.
int tCaret::BlinkHalfPeriodMs() const
{
    return QGuiApplication::styleHints()->cursorFlashTime() / 2;
}
