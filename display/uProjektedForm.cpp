#include "display/uProjektedForm.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uMonitors.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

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
    PlaceOnMonitor();
    m_logic.UpdateDrawArea(size());
    ApplySettings();
    if (m_host)
        m_host->ShowDia(0);
}

tProjektedForm::~tProjektedForm() = default;

void tProjektedForm::FollowSettings(tGlobals &globals)
{
    globals.RegisterReceiver(tSettingsReceiver::ProjectionWindow, [this] { ApplySettings(); }, this);
}

void tProjektedForm::ApplySettings()
{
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

void tProjektedForm::PlaceOnMonitor()
{
    const int count = MonitorCount();
    if (count == 0 || m_placing)
        return;
    m_placing = true;
    int index = m_logic.Settings().ScrProj;
    if (index < 0 || index >= count)
        index = 0;
    const QRect target(MonitorTopLeft(index), MonitorSize(index));
    if (geometry() != target) {
        const bool wasVisible = isVisible();
        hide();
        setGeometry(target);
        if (wasVisible)
            show();
    }
    m_placing = false;
}

void tProjektedForm::AppRestore()
{
    qInfo().noquote() << "ProjektedForm.OnAppRestore";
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
}

void tProjektedForm::keyPressEvent(QKeyEvent *event)
{
    m_logic.KeyPressStarted();
    if (m_host) {
        m_host->KeyDown(event->key(), event->modifiers());
        if (!event->text().isEmpty())
            m_host->KeyPress(StdStr(event->text()));
    }
    if (event->key() == Qt::Key_Escape)
        m_logic.AskEnd(m_host);
}

void tProjektedForm::mousePressEvent(QMouseEvent *)
{
    m_logic.KeyPressStarted();
    m_logic.AskEnd(m_host);
    if (m_host && !(m_logic.Settings().HideMain && m_host->MainScreenMode()))
        m_host->BringToFront();
}

void tProjektedForm::mouseMoveEvent(QMouseEvent *)
{
    ShowCursorForAWhile();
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

void tProjektedForm::showEvent(QShowEvent *)
{
    qInfo().noquote() << "ProjektedForm.OnShow";
}

void tProjektedForm::resizeEvent(QResizeEvent *)
{
    qInfo().noquote() << "ProjektedForm.OnResize";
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
