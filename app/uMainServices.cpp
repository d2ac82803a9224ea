// The main window's services: the error panel, the progress bar, the lock image over the preview, the
// main-screen (Scroll Lock) mode and the projector switch-on and switch-off scripts.
#include "app/uMain.h"

#include "app/uAppIcon.h"
#include "app/uFxxLabel.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/gui/uScrollLockX11.h"

#include "core/uControlBase.h"
#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "display/uFotoForm.h"
#include "display/uHintForm.h"
#include "display/uLmrLst.h"
#include "editors/uEditorForm.h"
#include "editors/uSymbolForm.h"
#include "links/uSerialIOForm.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// Calls fn for the events of one widget that the window wants to hear of.
class tEventHook : public QObject {
public:
    tEventHook(QWidget *widget, std::function<void(QEvent::Type)> fn) : QObject(widget), m_fn(std::move(fn))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        m_fn(event->type());
        return false;
    }

private:
    std::function<void(QEvent::Type)> m_fn;
};

constexpr int kLockSize = 32;
constexpr int kBlinkTicks = 50; // half a second of 10 ms ticks

// The padlock of the lock image, closed or open; faint (25 % opaque) unless the mouse is over it.
QPixmap LockPicture(bool locked, bool strong)
{
    QPixmap pixmap(kLockSize, kLockSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(strong ? 1.0 : 0.25);
    const QColor colour = locked ? QColor(220, 0, 0) : QColor(160, 160, 160); // seen on dark and light slides
    p.setPen(QPen(colour, 3));
    QPainterPath shackle;
    shackle.moveTo(10, 15);
    shackle.lineTo(10, 10);
    shackle.arcTo(10, 3, 12, 12, 180, -180);
    shackle.lineTo(22, locked ? 15 : 10);
    p.drawPath(shackle);
    p.fillRect(QRect(6, 15, 20, 14), colour);
    return pixmap;
}

} // namespace

// The serial-control window runs the main window's scripts.
class tSerialIOScripts final : public tProjectorScripts {
public:
    explicit tSerialIOScripts(tSerialIOForm &form) : m_form(form) {}
    void Start(tProjectorScript kind) override { m_form.Start(static_cast<tSerialScriptKind>(kind)); }
    bool Running() const override { return m_form.Running(); }

private:
    tSerialIOForm &m_form;
};

void TMainForm::CreateServices(const tTickClock &clock)
{
    m_errorReport = std::make_unique<tErrorReport>([this](const std::string &text) { UpdateErrorPanel(text); },
                                                   clock, this);
    new tEventHook(m_errorPanel, [this](QEvent::Type type) {
        if (type == QEvent::MouseButtonPress)
            ErrorPanelClick();
    });

    m_progressPanel = new QWidget(m_projektPanel);
    m_progressPanel->setObjectName("ProgressPanel");
    m_progressPanel->setFixedHeight(m_errorPanel->sizeHint().height());
    m_p1Panel = new QLabel(m_progressPanel);
    m_p1Panel->setObjectName("P1Panel");
    m_p1Panel->setStyleSheet("background: lime; color: black;");
    m_p1Panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_p2Panel = new QLabel(m_progressPanel);
    m_p2Panel->setObjectName("P2Panel");
    m_p2Panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_progressPanel->hide();
    m_projektPanel->layout()->addWidget(m_progressPanel);
    new tEventHook(m_progressPanel, [this](QEvent::Type type) {
        if (type == QEvent::MouseButtonPress)
            ErrorPanelClick();
    });
    m_progress = std::make_unique<tProgressBar>(
        [this](int percent, const std::string &text) { UpdateProgressPanel(percent, text); });

    m_lockImage = new QLabel(m_projektPanel);
    m_lockImage->setObjectName("LockImage");
    m_lockImage->setFixedSize(kLockSize, kLockSize);
    m_lockImage->hide();
    new tEventHook(m_lockImage, [this](QEvent::Type type) {
        if (type == QEvent::Enter || type == QEvent::Leave) {
            m_lockHovered = type == QEvent::Enter;
            UpdateLockImage();
        } else if (type == QEvent::MouseButtonRelease) {
            LockImageClick();
        }
    });
    for (QLabel *label : m_fxxLbl)
        new tEventHook(label, [this, label](QEvent::Type type) {
            if (type == QEvent::MouseButtonRelease)
                FxxBtnClick(label->property("Tag").toInt());
        });
    new tEventHook(m_projektPanel, [this](QEvent::Type type) {
        if (type == QEvent::Resize || type == QEvent::Show)
            PlaceServicePanels();
    });

    m_projBtn = findChild<QWidget *>("ProjBtn");
    m_hover = std::make_unique<tHoverPreview>(tHoverPreview::tActions{
        [this](int row) {
            // Beside the list at the mouse's height; the window keeps the focus.
            const QPoint at = m_hoverList->mapToGlobal(
                QPoint(m_hoverList->width(), m_hoverList->mapFromGlobal(QCursor::pos()).y()));
            ShowHintForm(at.x(), at.y(), m_hoverList->Items().GetTx(row));
            activateWindow();
        },
        [] { FreeHintForm(); }});
    m_ownScrollLock = CreateScrollLock();
    m_scrollLock = m_ownScrollLock.get();
    m_screenMode = std::make_unique<tMainScreenMode>(static_cast<tMainScreenHost &>(*this), *m_scrollLock);
    CreateSwitches();
    CreateFiles();
}

void TMainForm::ShowError(const std::string &text)
{
    m_errorReport->ShowError(text);
}

void TMainForm::UpdateErrorPanel(const std::string &text)
{
    if (!text.empty())
        qDebug().noquote() << "MainForm.ShowError:" << QStr(text);
    m_errorPanel->setText(QStr(text));
    m_errorPanel->setVisible(!text.empty());
}

void TMainForm::ErrorPanelClick()
{
    m_errorReport->Click();
    m_progressPanel->hide();
    RefocusLater();
}

void TMainForm::SetProgressText(const std::string &text)
{
    m_progress->SetProgressText(text);
}

void TMainForm::ShowProgress(int percent)
{
    m_progress->ShowProgress(percent);
}

void TMainForm::UpdateProgressPanel(int percent, const std::string &text)
{
    if (percent < 0) {
        m_progressPanel->hide();
        return;
    }
    m_progressPanel->show();
    const tProgressCaptions c = ProgressCaptions(percent, text, m_progressPanel->width());
    m_p1Panel->setText(QStr(c.P1));
    m_p2Panel->setText(QStr(c.P2));
    m_p1Panel->setGeometry(0, 0, c.P1Width, m_progressPanel->height());
    m_p2Panel->setGeometry(c.P1Width, 0, m_progressPanel->width() - c.P1Width, m_progressPanel->height());
    // Long work runs on the GUI thread: the bar is painted now, not when the work is over.
    m_progressPanel->repaint();
}

void TMainForm::PlaceServicePanels()
{
    m_lockImage->move(m_projektPanel->width() - kLockSize - PreviewFrameWidth(m_globals.Profil().StrikeProjektSignal),
                      PreviewFrameWidth(m_globals.Profil().StrikeProjektSignal));
    m_lockImage->raise();
    if (m_lockImage->isHidden()) {
        UpdateLockImage();
        m_lockImage->show();
    }
    if (m_progressPanel->isVisible())
        UpdateProgressPanel(m_progress->Percent(), m_progress->Text());
}

void TMainForm::ScrBoxPaint(QPainter &painter)
{
    if (!m_projForm)
        return;
    tProjektion &projection = m_projForm->Logic();
    const tProjektedFrame &frame = projection.Frame();
    // Off a stand-alone PC the projection is laid out for 1024 x 768, whatever window shows it here.
    const QSize projected = m_settings.Role != PcRole::StandAlone ? QSize(1024, 768)
                            : frame.ComposedSize().isEmpty()     ? m_projForm->size()
                                                                 : frame.ComposedSize();
    const QRect box = PreviewRect(m_scrBox->size(), projected);
    const int b = PreviewFrameWidth(m_globals.Profil().StrikeProjektSignal);
    painter.setPen(projection.Projecting() ? Qt::red : Qt::green);
    for (int i = 0; i < b; ++i)
        painter.drawRect(box.adjusted(i, i, -i - 1, -i - 1));
    const QRect inner = box.adjusted(b, b, -b, -b);
    if (inner.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    frame.PaintComposed(painter, inner);
    // Until the first slide the preview shows the program's picture.
    if (m_nav->StartupFlag) {
        const int side = std::min(inner.width(), inner.height()) * 2 / 3;
        const QRect picture(inner.center() - QPoint(side / 2, side / 2), QSize(side, side));
        PaintLumoraIcon(painter, picture);
    }
}

void TMainForm::UpdateLockImage()
{
    const bool locked = IsLocked();
    m_lockImage->setPixmap(LockPicture(locked, m_lockHovered || (locked && m_lockBlink)));
    m_lockImage->setToolTip(locked ? "Rögzítve" : "Rögzítés");
}

void TMainForm::LockImageClick()
{
    if (!CloseBusy())
        ToggleLock();
}

void TMainForm::FxxBtnClick(int n)
{
    if (!CloseBusy())
        ExecFunctionKey(n);
}

void TMainForm::FotoBtnClick()
{
    if (CloseBusy() || m_globals.GetFotoFormUsage() == 0 || EnsureFotoForm())
        return;
    if (m_fotoForm->isVisible() && !m_fotoForm->isMinimized())
        m_fotoForm->hide();
    else
        m_fotoForm->ShowFoto();
}

void TMainForm::RefocusLater()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible())
                return;
            // Without a window manager nobody hands the keyboard back when a dialog closes: X gives it to the
            // bare screen, and keys reach only a window that happens to lie under the pointer.
            if (!KeptBehind() && KeyboardNowhere())
                activateWindow();
            // The list's drawing surface takes its keys; the list widget itself has none.
            (m_diaLst->isVisible() ? m_diaLst : static_cast<tDiaLst *>(m_lmrLst))->Surface()->setFocus();
        },
        Qt::QueuedConnection);
}

bool TMainForm::KeptBehind() const
{
    return m_globals.Profil().HideMain || MainScreenMode() || isMinimized() || m_stateGuard;
}

void TMainForm::ServicesTick()
{
    m_errorReport->Tick();
    RefocusTick();
    if (--m_hoverDivider <= 0) {
        m_hoverDivider = 10;
        HoverTick();
    }
    if (--m_blinkCounter < 0)
        m_blinkCounter = kBlinkTicks;
    const bool projecting = m_projForm && m_projForm->Logic().Projecting();
    // The striking signal: the projection button blinks red while projecting, about every half second.
    const bool strike = m_globals.Profil().StrikeProjektSignal;
    if (m_blinkCounter == kBlinkTicks)
        m_projBtnRed = strike && projecting && !m_projBtnRed;
    if (strike && projecting && m_blinkCounter % 17 == 0)
        m_scrBox->update();
    const QString style = m_projBtnRed ? "background: red;" : "";
    if (m_projBtn->styleSheet() != style)
        m_projBtn->setStyleSheet(style);
    // A locked projection makes its padlock blink.
    if (m_blinkCounter == kBlinkTicks) {
        m_lockBlink = !m_lockBlink && IsLocked();
        if (IsLocked() && !m_lockHovered)
            UpdateLockImage();
    }
}

// Every 200 ms: a click on the projection window hands the front back to the operator's window.
void TMainForm::RefocusTick()
{
    if (--m_refocusCountdown >= 0)
        return;
    m_refocusCountdown = 20;
    if (KeptBehind())
        return;
    if (m_projForm && QApplication::activeWindow() == m_projForm)
        BringToFront();
}

void TMainForm::HoverTick()
{
    QWidget *active = QApplication::activeWindow();
    if (!active || active->isHidden())
        return;
    if (active == HintForm())
        active = this;
    // The main window's lists; the dialogs' lists join them when the dialogs are part of the program.
    tDiaLst *list = nullptr;
    if (active == this)
        list = m_diaLst->isVisible() ? m_diaLst : m_lmrLst->IsDropDownOpen() ? nullptr : m_lmrLst;
    int row = -1;
    if (list) {
        const QPoint mouse = list->mapFromGlobal(QCursor::pos());
        if (list->rect().contains(mouse))
            row = list->RowAt(mouse, true);
    }
    if (list != m_hoverList && row >= 0)
        row = -1; // a row of the other list starts afresh
    m_hoverList = list;
    const tProfil &p = m_globals.Profil();
    m_hover->Step(QApplication::applicationState() == Qt::ApplicationActive, row, p.HintStart, p.HintStop);
}

bool TMainForm::EnsureFotoForm()
{
    if (m_fotoForm)
        return false;
    auto *form = new tFotoForm(this, FotoSettingsFrom(m_globals));
    form->SetMode(static_cast<tFotoMode>(std::clamp(m_globals.GetFotoFormUsage(), 0, 3)));
    form->FollowSettings(m_globals);
    m_fotoForm = form;
    if (m_projForm)
        m_projForm->SetFotoForm(form);
    if (!m_nav->StartupFlag)
        form->show();
    return true;
}

bool TMainForm::EditVerse(tLiteralBase &item, const std::string &fontName)
{
    tWindowPlaces &places = m_globals.Windows();
    EditorPlace() = {m_globals.FitRectToMonitor(places.EditorRect, -1), places.EditorMax};
    QuickSymbols() = m_globals.Symbols();
    const bool ok = EditLiteral(item, fontName);
    // Written back as they are, without a change notification.
    places.EditorRect = EditorPlace().Rect;
    places.EditorMax = EditorPlace().Max;
    m_globals.Symbols() = QuickSymbols();
    if (ok)
        m_nav->RepresentDia();
    return ok;
}

void TMainForm::SetFotoFile(const std::string &file)
{
    if (m_fotoForm)
        m_fotoForm->SetFotoFile(file);
}

void TMainForm::ShowFotoWindow()
{
    if (m_fotoForm)
        m_fotoForm->show();
}

bool TMainForm::MainScreenMode() const
{
    return m_screenMode->Small();
}

void TMainForm::SetMainScreenMode(bool small)
{
    m_screenMode->SetMainScreenMode(small);
}

void TMainForm::SyncScrollLock()
{
    m_screenMode->SyncScrollLock();
}

void TMainForm::UseScrollLock(tScrollLock &scrollLock)
{
    m_scrollLock = &scrollLock;
    m_screenMode = std::make_unique<tMainScreenMode>(static_cast<tMainScreenHost &>(*this), scrollLock);
}

// Only a stand-alone PC with one screen puts the operator's window behind its projection.
void TMainForm::HideBehindProjection()
{
    if (!m_projForm || m_settings.Role != PcRole::StandAlone)
        return;
    if (!m_smallModeSaved) {
        m_smallModeState = windowState();
        setWindowState(Qt::WindowNoState);
        m_smallModeRect = geometry();
        m_smallModeSaved = true;
        setGeometry(RectBehindProjection(geometry(), m_projForm->geometry()));
    }
    lower();
    if (m_projForm->isMinimized())
        m_projForm->showNormal();
    m_projForm->raise();
}

void TMainForm::ShowMain()
{
    qDebug() << "MainForm.ShowMain";
    if (!m_smallModeSaved)
        return;
    setGeometry(m_smallModeRect);
    setWindowState(m_smallModeState);
    m_smallModeSaved = false;
    QCoreApplication::processEvents();
    if (isMinimized())
        showNormal();
    raise();
}

void TMainForm::UseProjectorScripts(tProjectorScripts &scripts)
{
    m_scripts = &scripts;
    CreateSwitches();
}

void TMainForm::UseSerialIOForm(tSerialIOForm &form)
{
    form.SetMainWindow(this);
    m_portNames = &form.PortNames();
    m_serialScripts = std::make_unique<tSerialIOScripts>(form);
    UseProjectorScripts(*m_serialScripts);
}

void TMainForm::UseCommBtns(tCommBtns *buttons)
{
    if (m_commBtns)
        m_commBtns->SetHost(nullptr);
    m_commBtns = buttons;
    if (!buttons)
        return;
    buttons->SetHost(this);
    ApplyCommBtnSettings(*buttons, m_globals);
}

void TMainForm::ProjectorOn()
{
    ::ProjectorOn(*m_scripts);
}

// The close waits here; the loop sleeps until an event comes (the script's next step, a click on its cancel
// button, the window's own timer), so a long wait in the script costs no processor time.
void TMainForm::ProjectorOff()
{
    ::ProjectorOff(*m_scripts, [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
}
