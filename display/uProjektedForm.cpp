#include "display/uProjektedForm.h"

#include "display/uSlideAhead.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uFotoForm.h"
#include "display/uMonitors.h"
#include "platform/gui/uDialogRunner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWindow>

tProjektedForm::tProjektedForm(tProjectionHost *host, std::unique_ptr<tTextSlidePainter> painter,
                               tProjektion::tSettingsSource settings, const tFrameClock &clock)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , m_host(host)
    , m_painter(std::move(painter))
    , m_frame(clock)
    , m_logic(m_frame, *m_painter, std::move(settings))
    , m_tmr(new QTimer(this))
{
    setObjectName("ProjektedForm");
    setWindowTitle("Lumora vetítés");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_tmr->setObjectName("Tmr");
    m_tmr->setInterval(100);
    connect(m_tmr, &QTimer::timeout, this, &tProjektedForm::TmrTimer);
    m_tmr->start();
    m_fadeTimer.setSingleShot(true);
    connect(&m_fadeTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_frame.OnPictureError = [this](const std::string &message) {
        if (m_host)
            m_host->ReportError(message);
    };
    m_logic.OnFrameReady = [this] {
        setWindowOpacity(m_logic.AlphaBlend() / 255.0);
        update();
    };
    new tMonitorWatch([this] { MonitorsChanged(); }, this);
    PlaceOnMonitor();
    m_logic.UpdateDrawArea(size());
    ApplySettings();
    if (m_host)
        m_host->ShowDia(0);
}

namespace {

class tFotoFormView final : public tPhotoView {
public:
    explicit tFotoFormView(tFotoForm *form) : m_form(form) {}
    bool Visible() const override { return m_form && m_form->isVisible(); }
    void ShowFoto() override
    {
        if (m_form)
            m_form->ShowFoto();
    }
    void HideFoto() override
    {
        if (m_form)
            m_form->hide();
    }
    void FrameComposed() override
    {
        if (m_form)
            m_form->FrameComposed();
    }

private:
    QPointer<tFotoForm> m_form;
};

} // namespace

tProjektedForm::~tProjektedForm() = default;

void tProjektedForm::DrawSlidesAhead(std::unique_ptr<tSlideAhead> ahead)
{
    m_logic.Ahead = ahead.get();
    m_ahead = std::move(ahead);
}

void tProjektedForm::SetFotoForm(tFotoForm *form)
{
    m_logic.Photo = nullptr;
    m_photo.reset();
    if (!form)
        return;
    m_photo = std::make_unique<tFotoFormView>(form);
    m_logic.Photo = m_photo.get();
    form->AttachProjection(&m_logic);
}

void tProjektedForm::FollowSettings(tGlobals &globals)
{
    globals.RegisterReceiver(tSettingsReceiver::ProjectionWindow, [this] { ApplySettings(); }, this);
}

void tProjektedForm::ApplySettings()
{
    const QScopedValueRollback showingItself(m_showingItself, true);
    m_logic.ReadSettings();
    setCursor(m_logic.Settings().HideCursor ? Qt::BlankCursor : Qt::ArrowCursor);
    PlaceOnMonitor();
    m_logic.ApplySettings(size());
    ApplyVisibility();
}

void tProjektedForm::ApplyVisibility()
{
    setWindowOpacity(m_logic.AlphaBlend() / 255.0);
    setVisible(m_logic.WindowVisible());
}

namespace {

// A monitor index of the settings on the monitors present: one that is not there is the first.
int PresentMonitor(int index)
{
    return index >= 0 && index < MonitorCount() ? index : 0;
}

} // namespace

bool tProjektedForm::PlaceOnMonitor()
{
    if (MonitorCount() == 0 || m_placing)
        return false;
    const int index = PresentMonitor(m_logic.ProjectionMonitor());
    const QRect target(MonitorTopLeft(index), MonitorSize(index));
    if (geometry() == target)
        return false;
    const QScopedValueRollback placing(m_placing, true), showingItself(m_showingItself, true);
    const bool wasVisible = isVisible();
    hide();
    setGeometry(target);
    if (wasVisible)
        show();
    return true;
}

// A monitor came, went or changed: the projection covers the one the settings now name, with the slide drawn for
// its size, also while no paint comes (a hidden or minimised window). Shown anew on the operator's monitor (the
// projector went away), it would stand in front of the main window there. An open box stays in view above it.
void tProjektedForm::MonitorsChanged()
{
    const bool moved = PlaceOnMonitor();
    if (m_logic.UpdateDrawArea(size())) {
        m_logic.RenderSlide();
        m_logic.RequestRepaint();
    }
    if (moved && PresentMonitor(m_logic.ProjectionMonitor()) == PresentMonitor(m_logic.ControlMonitor()))
        StandAsAtAStart();
    BringBoxesIntoView(moved);
}

// The windows stand as a start on one monitor leaves them: the main window in front of the projection, unless its
// main-screen mode keeps it behind (a stand-alone PC) or it is hidden (a projector PC).
void tProjektedForm::StandAsAtAStart()
{
    if (!isVisible())
        return;
    const bool standAlone = !m_logic.IsController() && !m_logic.IsProjectorPc();
    if (!m_host || m_logic.IsProjectorPc() || (standAlone && m_host->MainScreenMode())) {
        raise();
    } else {
        lower();
        m_host->BringToFront();
    }
}

// An open box (the end question, any dialog waiting for an answer) left where no monitor is any more comes onto
// the projection's monitor, centred, as it opened over the projection: without a window manager nothing else
// brings it back, and Enter would answer it unseen. The boxes stand in front of a projection shown anew, the one
// that takes the keys on top.
void tProjektedForm::BringBoxesIntoView(bool projectionShownAnew)
{
    QWidget *const active = QApplication::activeModalWidget();
    std::vector<QWidget *> boxes;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != active && window->isVisible() && window->isModal())
            boxes.push_back(window);
    if (active)
        boxes.push_back(active);
    bool moved = false;
    for (QWidget *box : boxes) {
        const QRect frame = box->frameGeometry();
        if (OnAMonitor(frame))
            continue;
        box->move(CentredOnMonitor(frame.size(), PresentMonitor(m_logic.ProjectionMonitor())));
        moved = true;
    }
    if (moved || projectionShownAnew)
        for (QWidget *box : boxes)
            box->raise();
}

// The main window's minimise took the projection down with it, and a window manager may have unmapped it: when
// it is to be seen it is shown anew, out of the minimised state, and placed on its monitor.
void tProjektedForm::AppRestore()
{
    qInfo().noquote() << "ProjektedForm.OnAppRestore";
    const QScopedValueRollback showingItself(m_showingItself, true);
    const bool exposed = windowHandle() && windowHandle()->isExposed();
    if (m_logic.WindowVisible() && ((windowState() & Qt::WindowMinimized) || !isVisible() || !exposed)) {
        hide();
        setWindowState(windowState() & ~Qt::WindowMinimized);
        ApplyVisibility();
    }
    PlaceOnMonitor();
}

void tProjektedForm::paintEvent(QPaintEvent *)
{
    if (m_logic.UpdateDrawArea(size())) {
        m_logic.RenderSlide();
        m_logic.ComposeFrame();
    }
    QPainter painter(this);
    const int next = m_frame.Paint(painter, size());
    if (next >= 0)
        m_fadeTimer.start(next);
    // The mirror copies the slide itself, which a fade does not change: once, when the fade is over.
    if (m_logic.Photo && next < 0)
        m_logic.Photo->FrameComposed();
    if (m_logic.Settings().HideMain) {
        PaintMenuButton(painter);
        PaintSearchOverlay(painter);
    }
}

QRect tProjektedForm::MenuRect() const
{
    return QRect(width() - 32, 0, 32, 32);
}

QRect tProjektedForm::OverlayRect() const
{
    const QFontMetrics fm(font());
    const QSize size(fm.horizontalAdvance(QStringLiteral("1234567890")), fm.height());
    return QRect(QPoint(width() - 8 - size.width(), MenuRect().bottom() + 1 + 8), size);
}

void tProjektedForm::PaintMenuButton(QPainter &painter)
{
    // Faint until the mouse is over it, so that it hardly shows on the projection.
    painter.save();
    painter.setOpacity(m_menuHovered ? 0.75 : 0.25);
    const QRect r = MenuRect().adjusted(4, 4, -4, -4);
    painter.fillRect(r, Qt::darkGray);
    for (int i = 0; i < 3; ++i)
        painter.fillRect(r.left() + 4, r.top() + 5 + i * 6, r.width() - 8, 3, Qt::white);
    painter.restore();
}

void tProjektedForm::PaintSearchOverlay(QPainter &painter)
{
    if (m_overlayText.isEmpty())
        return;
    const QRect r = OverlayRect();
    const QColor fill = ColorOf(m_logic.ShownProps().TxColor), ink = ColorOf(m_logic.ShownProps().BkColor);
    painter.fillRect(r, fill);
    painter.setPen(ink);
    painter.setFont(font());
    painter.setClipRect(r);
    const QString shown = m_overlayText.mid(m_overlayFirst);
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (m_blink < 4) {
        const int x = r.left() + QFontMetrics(font()).horizontalAdvance(shown.left(m_overlayCaret - m_overlayFirst));
        painter.drawLine(x, r.top(), x, r.bottom());
    }
    painter.setClipping(false);
}

void tProjektedForm::DrawSearchOverlay()
{
    QString text;
    int caret = 0;
    if (m_host && m_logic.Settings().HideMain) {
        text = QStr(m_host->SearchText());
        caret = std::clamp(m_host->SearchCaret(), 0, static_cast<int>(text.size()));
    }
    if (text.isEmpty() && m_overlayText.isEmpty())
        return;
    if (text != m_overlayText || caret != m_overlayCaret) {
        const QFontMetrics fm(font());
        m_overlayFirst = SearchOverlayFirstVisible(text, caret, OverlayRect().width(),
                                                   [&fm](const QString &t) { return fm.horizontalAdvance(t); });
        m_overlayText = text;
        m_overlayCaret = caret;
    }
    m_blink = (m_blink + 1) % 8;
    update(OverlayRect());
}

int SearchOverlayFirstVisible(const QString &text, int caret, int width,
                              const std::function<int(const QString &)> &measure)
{
    int first = 0;
    while (first < caret && measure(text.mid(first, caret - first)) > width)
        ++first;
    return first;
}

void tProjektedForm::keyPressEvent(QKeyEvent *event)
{
    // Keys are the main window's; it also asks about ending on Esc, so that one press asks once, whichever
    // window has the focus. Without a main window the projection asks itself.
    if (m_host) {
        m_host->KeyDown(event->key(), event->modifiers());
        if (!event->text().isEmpty())
            m_host->KeyPress(StdStr(event->text()));
    } else if (event->key() == Qt::Key_Escape) {
        m_logic.AskEnd(m_host);
    }
}

void tProjektedForm::mousePressEvent(QMouseEvent *event)
{
    if (m_logic.Settings().HideMain && MenuRect().contains(event->position().toPoint())) {
        if (m_host)
            m_host->ShowMainPopup(mapToGlobal(MenuRect().bottomLeft()));
        return;
    }
    m_logic.AskEnd(m_host);
    if (m_host && !(m_logic.Settings().HideMain && m_host->MainScreenMode()))
        m_host->BringToFront();
}

void tProjektedForm::mouseMoveEvent(QMouseEvent *event)
{
    ShowCursorForAWhile();
    const bool hovered = MenuRect().contains(event->position().toPoint());
    if (hovered != m_menuHovered) {
        m_menuHovered = hovered;
        update(MenuRect());
    }
}

void tProjektedForm::enterEvent(QEnterEvent *)
{
    ShowCursorForAWhile();
}

void tProjektedForm::leaveEvent(QEvent *)
{
    if (!m_logic.Settings().HideCursor) {
        setCursor(Qt::ArrowCursor);
        m_cursorCountdown = 0;
    }
}

void tProjektedForm::ShowCursorForAWhile()
{
    if (m_logic.Settings().HideCursor)
        return;
    setCursor(Qt::ArrowCursor);
    m_cursorCountdown = 10;
}

void tProjektedForm::TmrTimer()
{
    DrawSearchOverlay();
    if (m_cursorCountdown > 0 && --m_cursorCountdown == 0 && !m_logic.Settings().HideCursor)
        setCursor(Qt::BlankCursor);
}

void tProjektedForm::closeEvent(QCloseEvent *event)
{
    // Closing the projection ends the program through the main window, which asks what it must.
    if (m_host && !m_host->IsClosing()) {
        event->ignore();
        m_host->CloseProgram();
        return;
    }
    event->accept();
}

// Only logged: a show by the program has applied the settings already (setVisible), before the window mapped. On a
// projector PC the window shown takes the keyboard: without a window manager nobody gives it one.
void tProjektedForm::showEvent(QShowEvent *)
{
    qInfo().noquote() << "ProjektedForm.OnShow";
    TakeKeyboard();
}

// Every show by the program of the hidden window comes through here (show, setVisible, showNormal...); the window
// system's show at a restore from minimised never does: Qt keeps a minimised window visible and sends it only a
// spontaneous show event when it comes back, with a window manager, without one and on the offscreen platform
// alike. So a window restored from minimised stays where the operator put it and sends nothing to the projector
// PCs again (the application's restore is AppRestore's), while a show by the program applies the settings in
// force, which place the window and decide whether it is seen at all. The window's own shows apply nothing more.
void tProjektedForm::setVisible(bool visible)
{
    if (visible && !isVisible() && !m_showingItself) {
        ApplySettings();
        return;
    }
    QWidget::setVisible(visible);
}

void tProjektedForm::TakeKeyboard()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_logic.IsProjectorPc() && isVisible() && !isMinimized() && KeyboardNowhere())
                activateWindow();
        },
        Qt::QueuedConnection);
}

void tProjektedForm::resizeEvent(QResizeEvent *)
{
    qInfo().noquote() << "ProjektedForm.OnResize";
}

bool tProjektedForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

void tProjektedForm::FormActivate()
{
    // The projection never stays in front of the operator's window.
    lower();
    if (m_host) {
        if (m_logic.Settings().HideMain || m_logic.IsProjectorPc())
            m_host->SetMainScreenMode(true);
        else if (!m_host->MainScreenMode() && !m_host->IsMinimized() && !m_host->InWindowStateChange())
            m_host->BringToFront();
    }
    // Handed the focus while the application is down, it goes down too; the application's restore brings it back.
    if (AppMinimized && AppMinimized())
        showMinimized();
}

void tProjektedForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates s = windowState();
        qInfo().noquote() << "ProjektedForm.OnState:"
                          << (s & Qt::WindowMinimized ? "mini" : s & Qt::WindowMaximized ? "maxi" : "norm");
    }
    QWidget::changeEvent(event);
}
