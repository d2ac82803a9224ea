/*
 * Runs the photo window as a tool widget whose child label holds the picture that tFotoLogic
 * builds. Mode, file and frame notices go to the logic, and when it is dirty a single queued
 * IdleStep is posted. That step copies the picture into the label, reports any decode error to the
 * host and fits the label to the client area, keeping the aspect ratio. Show and hide events
 * restore and store the window's rectangle and maximised state in the globals' window places, and
 * keys are passed on to the projection host when there is one.
 */
#include "display/uFotoForm.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uMonitors.h"
#include "display/uProjektedForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QWindow>

namespace {

// Smallest window size; also given to FormStartRect as the floor of the start rectangle.
constexpr int MinWidth = 160;
constexpr int MinHeight = 120;

} // namespace

// Half the monitor each way, never below MinWidth x MinHeight, centred; e.g. a 1920x1080 monitor
// at 0,0 gives 960x540 at 479,269, because QRect's centre rounds down to 959,539.
QRect FotoFirstPlace(const QRect &monitor)
{
    const QSize size(std::max(MinWidth, monitor.width() / 2), std::max(MinHeight, monitor.height() / 2));
    return QRect(monitor.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

tFotoLogic::tSettingsSource FotoSettingsFrom(const tGlobals &globals)
{
    // The lambda holds a reference to globals and reads both values anew on every call, so globals
    // must outlive the source, and a profile change shows at the next refresh.
    return [&globals] { return tFotoSettings{globals.GetBlankPicFile(), globals.GetBlankColor()}; };
}

tFotoForm::tFotoForm(tProjectionHost *host, tFotoLogic::tSettingsSource settings, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_host(host), m_logic(std::move(settings)), m_img(new QLabel(this))
{
    setObjectName(QStringLiteral("FotoForm"));
    setWindowTitle(QStringLiteral("Lumora fotó ablak"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    m_img->setObjectName(QStringLiteral("Img"));
    m_img->setScaledContents(true);
    m_tmr.setObjectName(QStringLiteral("Tmr"));
    // A single timeout shows the window, restoring it first if it is minimised.
    m_tmr.setSingleShot(true);
    connect(&m_tmr, &QTimer::timeout, this, [this] {
        ShowFoto();
        m_tmr.stop();
    });
    // On top only while the program is the active application.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &tFotoForm::ApplicationStateChanged);
    // A monitor that goes takes the window out of sight: it is brought onto its monitor (the first while its own
    // is away).
    new tMonitorWatch([this] { FitOnMonitor(); }, this);
    // Leaves the logic dirty with no loaded file, so the first idle step builds a picture.
    m_logic.SetMode(tFotoMode::PhotoOrMirror);
}

tFotoForm::~tFotoForm() = default;

void tFotoForm::ApplicationStateChanged(Qt::ApplicationState state)
{
    // The window stays on top only while this application is active, so other programs can cover
    // it once it loses focus.
    const bool onTop = state == Qt::ApplicationActive;
    // New flags on the widget would hide and show the window again, a flicker at every change of focus; the
    // native window takes them as it is.
    if (QWindow *window = windowHandle()) {
        window->setFlag(Qt::WindowStaysOnTopHint, onTop);
        return;
    }
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

void tFotoForm::SetMode(tFotoMode mode)
{
    // SetMode returns false for Off; the close then reaches closeEvent, which deletes the form
    // because the mode is already Off.
    if (!m_logic.SetMode(mode)) {
        close();
        return;
    }
    // Every mode change makes the logic dirty, so the refresh is scheduled without checking.
    ScheduleIdle();
    if (isVisible())
        update();
}

void tFotoForm::SetFotoFile(const std::string &file)
{
    // Only the photo modes mark the logic dirty, so a file change in Mirror mode schedules
    // nothing.
    m_logic.SetFotoFile(file);
    if (m_logic.Dirty())
        ScheduleIdle();
}

void tFotoForm::FrameComposed()
{
    // In Photo and Off modes a frame leaves the logic clean, and no idle step is posted.
    m_logic.FrameComposed();
    if (m_logic.Dirty())
        ScheduleIdle();
}

void tFotoForm::ShowFoto()
{
    // A minimised window returns to the state that changeEvent saved; it is raised only when there
    // is no host or the host is not in main-screen mode.
    if (windowState() & Qt::WindowMinimized) {
        setWindowState(m_savedState);
        if (!m_host || !m_host->MainScreenMode())
            raise();
    }
    show();
}

void tFotoForm::ApplySettings()
{
    tGlobals *globals = Globals();
    if (!globals)
        return;
    // Clamping maps any stored number onto a tFotoMode; e.g. 7 becomes PhotoOrMirror, and -1
    // becomes Off, which closes the window.
    SetMode(static_cast<tFotoMode>(std::clamp(globals->GetFotoFormUsage(), 0, 3)));
    if (m_logic.Mode() != tFotoMode::Off)
        FitOnMonitor();
}

void tFotoForm::FitOnMonitor()
{
    tGlobals *globals = Globals();
    // Hidden windows are placed by showEvent instead, and a maximised window keeps its geometry.
    if (globals && isVisible() && !(windowState() & Qt::WindowMaximized))
        setGeometry(QRectOf(globals->FitRectToMonitor(RectOf(geometry()), globals->GetScrFoto())));
}

void tFotoForm::FollowSettings(tGlobals &globals)
{
    globals.RegisterReceiver(tSettingsReceiver::PhotoWindow, [this] { ApplySettings(); }, this);
}

void tFotoForm::ScheduleIdle()
{
    // The refresh waits for the event loop to be idle, so a burst of frames is copied once.
    if (m_idleQueued)
        return;
    // IdleStep clears the flag first, so notices that arrive during the step post a new one.
    m_idleQueued = true;
    QMetaObject::invokeMethod(this, [this] { IdleStep(); }, Qt::QueuedConnection);
}

void tFotoForm::IdleStep()
{
    m_idleQueued = false;
    // The pixmap is replaced only when Idle reports a changed picture.
    if (m_logic.Idle())
        m_img->setPixmap(QPixmap::fromImage(m_logic.Picture()));
    // The error is reported on every idle step while the logic still holds it, not only just after
    // the load.
    if (!m_logic.LastError().empty() && m_host)
        m_host->ReportError(m_logic.LastError());
    // Runs even when the picture is unchanged, because a resize also calls for a new fit.
    FitImg();
}

void tFotoForm::FitImg()
{
    // With no picture a 1x1 size gives a centred square; e.g. in 800x600 that is 600x600 at 100,0.
    const QSize picture = m_logic.Picture().isNull() ? QSize(1, 1) : m_logic.Picture().size();
    const QRect target = FitPicture(picture, size());
    // Set only on a change, so an idle step that changes nothing does not move the label.
    if (m_img->geometry() != target)
        m_img->setGeometry(target);
}

void tFotoForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    tGlobals *globals = Globals();
    // A spontaneous show, made by the window system, keeps the current place; only a show from the
    // program restores the remembered one.
    if (!globals || event->spontaneous())
        return;
    const tWindowPlaces &places = globals->Windows();
    const int monitor = globals->GetScrFoto();
    // FormStartRect builds the start rectangle from half the chosen monitor, the remembered
    // FotoRect and the minimum size, and the result is then kept inside the monitor.
    const QRect first = FotoFirstPlace(QRect(MonitorTopLeft(monitor), MonitorSize(monitor)));
    const tRect start = tGlobals::FormStartRect(RectOf(first), places.FotoRect, MinWidth, MinHeight);
    setGeometry(QRectOf(globals->FitRectToMonitor(start, globals->GetScrFoto())));
    // FotoState 2 is what hideEvent stores for a window that was maximised.
    if (places.FotoState == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    ScheduleIdle();
}

void tFotoForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (tGlobals *globals = Globals(); globals && !event->spontaneous()) {
        // A maximised window stores its normal geometry, so the next show starts from the
        // unmaximised rectangle and then maximises again through FotoState.
        const bool maximised = windowState() & Qt::WindowMaximized;
        globals->Windows().FotoState = maximised ? 2 : 0;
        globals->Windows().FotoRect = RectOf(maximised ? normalGeometry() : geometry());
    }
}

void tFotoForm::closeEvent(QCloseEvent *event)
{
    // Off frees the window for good; otherwise closing only hides it.
    if (m_logic.Mode() == tFotoMode::Off)
        deleteLater();
    // Accepting hides the window in every mode.
    event->accept();
}

void tFotoForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new size changes the label's fit, and the dirty mark also refreshes a mirrored copy.
    m_logic.MarkDirty();
    ScheduleIdle();
    FitImg();
}

void tFotoForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only non-minimised states are saved, so ShowFoto brings a maximised window back maximised.
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized))
        m_savedState = windowState();
}

void tFotoForm::keyPressEvent(QKeyEvent *event)
{
    // Without a host the key gets QWidget's default handling.
    if (!m_host) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_host->KeyDown(event->key(), event->modifiers());
    // Each key goes to the host as KeyDown, and a printable character also goes as KeyPress.
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
        m_host->KeyPress(StdStr(event->text()));
}
