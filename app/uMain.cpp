/*
 * Builds and runs the main control window: a splitter holding the slide lists and the preview, a
 * row of navigation and projection buttons, and twelve function-key captions below. The
 * constructor creates the controls first, then the list views, navigation, tabs, services and
 * commands that use them, and last starts a 10-millisecond timer whose ticks drive navigation and
 * the services. Settings reach the window through a receiver registered with the globals. The
 * window's place, size and list width are set at construction and on the first show. Minimising
 * takes the other top-level windows along, activation hides the window in the projector role, and
 * FormCloseQuery can veto closing.
 */
#include "app/uMain.h"

#include "app/uFxxLabel.h"
#include "app/uMainClose.h"
#include "app/uMainCommands.h"
#include "app/uMainMenu.h"
#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"
#include "display/uSound.h"
#include "platform/uUiServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Set by each form's constructor and cleared only by the destructor of the form it points at;
// Instance returns it.
TMainForm *g_mainForm = nullptr;

// The preview box; TMainForm::ScrBoxPaint draws it.
class tPreviewBox : public QWidget {
public:
    explicit tPreviewBox(QWidget *parent) : QWidget(parent) { setObjectName("ScrBox"); }
    std::function<void(QPainter &)> Paint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The background is filled first, so the box is painted even before Paint is set.
        painter.fillRect(rect(), palette().window());
        if (Paint)
            Paint(painter);
    }
};

QPushButton *Button(QWidget *parent, const char *name, const QString &caption, const QString &hint = {})
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    // Clicking a button never moves the keyboard focus.
    b->setFocusPolicy(Qt::NoFocus);
    // On a narrow monitor the buttons give up their padding before the window outgrows the screen.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QString(caption).remove('&')) + 16);
    return b;
}

// A button only as wide as its caption, for the arrows.
QPushButton *NarrowButton(QWidget *parent, const char *name, const QString &caption, const QString &hint = {})
{
    QPushButton *b = Button(parent, name, caption, hint);
    // The fixed width overrides the minimum that Button set: the caption plus 24 pixels.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(caption) + 24);
    return b;
}

} // namespace

TMainForm::TMainForm(tGlobals &globals, std::unique_ptr<tSoundPlayer> player, const tTickClock &clock)
    : m_globals(globals)
    , m_settings(MainSettingsOf(globals))
    , m_sound(std::make_unique<tDiaSound>(player ? std::move(player) : CreateMediaSoundPlayer()))
{
    setObjectName("MainForm");
    g_mainForm = this;
    CreateControls();
    // The views need the list widgets, so they come after CreateControls.
    m_orderView = std::make_unique<tDiaLstView>(m_diaLst->Logic());
    m_storeView = std::make_unique<tDiaLstView>(m_lmrLst->Logic());
    m_nav = std::make_unique<tMainNavigation>(static_cast<tNavHost &>(*this), *m_sound,
                                              [this] { return m_settings.Nav; }, clock);
    m_tabs = std::make_unique<tMainTabs>(static_cast<tTabsHost &>(*this));
    CreateServices(clock);
    CreateCommands();
    m_sound->OnEnd = [this](tDiaSound *) { m_nav->SoundEnded(); };
    m_sound->OnError = [this](tDiaSound *) { m_nav->SoundError(); };
    // m_diaLst and m_lmrLst both send clicks to DiaLstClick and both show the sound columns.
    for (tDiaLst *list : {m_diaLst, static_cast<tDiaLst *>(m_lmrLst)}) {
        list->OnClick = [this] { DiaLstClick(); };
        list->Logic().SetSoundColumns(true);
    }
    UpdateCaption();
    ApplySettings();
    PlaceFromSettings();
    m_globals.RegisterReceiver(tSettingsReceiver::MainWindow, [this] { ApplySettings(); }, this);
    // Every 10 milliseconds TmrTimer ticks navigation and then the services.
    m_tmr.setInterval(10);
    connect(&m_tmr, &QTimer::timeout, this, [this] { TmrTimer(); });
    m_tmr.start();
}

TMainForm::~TMainForm()
{
    // Set before anything is torn down; the timer is stopped next so that no tick runs during the
    // teardown.
    m_closing = true;
    m_tmr.stop();
    m_globals.UnregisterReceiver(tSettingsReceiver::MainWindow);
    if (m_commBtns)
        m_commBtns->SetHost(nullptr);
    // The tab records own the slide objects; the visible list only shows the current tab's.
    m_tabs->SaveTabState();
    m_diaLst->Logic().Items().Clear();
    // The form deletes m_fotoForm itself.
    delete m_fotoForm;
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

TMainForm *TMainForm::Instance()
{
    return g_mainForm;
}

void TMainForm::SetProjection(tProjektedForm *form)
{
    m_projForm = form;
    // A new form replaces the old view; a null form drops the view, and there is nothing more to
    // wire.
    m_projView = form ? std::make_unique<tProjektionView>(form->Logic()) : nullptr;
    if (!form)
        return;
    if (m_fotoForm)
        form->SetFotoForm(m_fotoForm);
    // The handler already on the form is captured and called first, so the preview repaint is
    // added to it rather than replacing it.
    form->Logic().OnFrameReady = [this, form, previous = form->Logic().OnFrameReady] {
        if (previous)
            previous();
        QueuePreviewRepaint();
    };
    // Slide 0 is shown as soon as a projection form is attached.
    ShowDia(0);
}

// The window comes back where it was closed, moved onto the control monitor, and maximised when it was.
void TMainForm::PlaceFromSettings()
{
    const tWindowPlaces &places = m_globals.Windows();
    if (places.MainRect.Bottom == 0) { // never saved: centred
        if (const QScreen *monitor = QGuiApplication::primaryScreen())
            move(monitor->availableGeometry().center() - rect().center());
    } else {
        // The saved rectangle is fitted to a monitor before use; width and height are the
        // differences of its edges.
        const tRect r = m_globals.FitRectToMonitor(places.MainRect, -1);
        setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    }
    // The normal size is taken before maximising, so it keeps the restored size.
    m_normalSize = size();
    if (places.MainState == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::SwitchProjectorOnAtStart()
{
    // In every role; the operator may be asked first.
    if (!m_globals.GetSerialAskOn() ||
        QuestionBox("Bekapcsoljuk a projektort?", MsgButtons::YesNo) == MsgResult::Yes)
        ProjectorOn();
}

void TMainForm::CreateControls()
{
    setWindowTitle("Lumora");
    resize(900, 600);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName("MainSplitter");
    m_splitter->addWidget(CreateListPanel());
    m_splitter->addWidget(CreateProjektPanel());
    // Only the preview pane grows with the window; the list pane keeps its width.
    m_splitter->setStretchFactor(1, 1);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // Each drag of the splitter stores the list width in the globals and repaints the preview
        // for its new room.
        m_globals.SetDiaLstSplit(m_lstPanel->width()); // the list width is the profile's
        ProjektPanelResize();
    });
    outer->addWidget(m_splitter, 1);
    outer->addWidget(CreateButtonBar());
    outer->addWidget(CreateFxxPanel());
}

QWidget *TMainForm::CreateListPanel()
{
    m_lstPanel = new QWidget(this);
    m_lstPanel->setObjectName("LstPanel");
    m_lstPanel->setMinimumWidth(140);
    auto *v = new QVBoxLayout(m_lstPanel);
    v->setContentsMargins(2, 2, 2, 2);
    auto *files = new QHBoxLayout;
    files->addWidget(Button(m_lstPanel, "LoadDiaBtn", "Betölté&s"));
    files->addWidget(NarrowButton(m_lstPanel, "LoadDownBtn", "\u25BE"));
    files->addWidget(Button(m_lstPanel, "SaveDiaBtn", "Me&ntés"));
    files->addWidget(NarrowButton(m_lstPanel, "SaveDownBtn", "\u25BE"));
    v->addLayout(files);
    m_lstBtn = Button(m_lstPanel, "LstBtn", "teljes &Listák");
    m_lstBtn->setCheckable(true);
    connect(m_lstBtn, &QPushButton::clicked, this, [this] { LstBtnClick(); });
    v->addWidget(m_lstBtn);
    m_tabBar = new QTabBar(m_lstPanel);
    m_tabBar->setObjectName("DiaTabs");
    m_tabBar->setExpanding(false);
    m_tabBar->setUsesScrollButtons(true);
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) { TabBarChanged(index); });
    v->addWidget(m_tabBar);
    m_diaLst = new tDiaLst(m_lstPanel);
    m_diaLst->setObjectName("DiaLst");
    v->addWidget(m_diaLst, 1);
    // Both lambdas are called later, so the list reads the current m_settings and search hits
    // rather than values copied now.
    m_lmrLst = new tLmrLst(
        m_globals.KotetList(),
        [this] {
            return tLmrLstSettings{m_settings.LmrFlags, m_settings.AutoSndFwd};
        },
        [this] { return static_cast<const std::vector<tVersszak *> *>(m_searchHits.get()); }, m_lstPanel);
    m_lmrLst->setObjectName("LmrLst");
    UseMainSearch(*m_lmrLst);
    // Starts hidden; it takes the same stretching place in the layout as m_diaLst.
    m_lmrLst->hide();
    v->addWidget(m_lmrLst, 1);
    return m_lstPanel;
}

QWidget *TMainForm::CreateProjektPanel()
{
    m_projektPanel = new QWidget(this);
    m_projektPanel->setObjectName("ProjektPanel");
    m_projektPanel->setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto *v = new QVBoxLayout(m_projektPanel);
    v->setContentsMargins(0, 0, 0, 0);
    auto *box = new tPreviewBox(m_projektPanel);
    box->Paint = [this](QPainter &painter) { ScrBoxPaint(painter); };
    m_scrBox = box;
    v->addWidget(m_scrBox, 1);
    m_errorPanel = new QLabel(m_projektPanel);
    m_errorPanel->setObjectName("ErrorPanel");
    m_errorPanel->setStyleSheet("background: red; color: white; padding: 4px;");
    m_errorPanel->setWordWrap(true);
    m_errorPanel->hide();
    v->addWidget(m_errorPanel);
    return m_projektPanel;
}

QWidget *TMainForm::CreateButtonBar()
{
    m_btnPanel = new QWidget(this);
    m_btnPanel->setObjectName("BtnPanel");
    auto *h = new QHBoxLayout(m_btnPanel);
    h->setContentsMargins(4, 4, 4, 4);
    h->setSpacing(0); // the gaps are set by PlaceLeftButtons
    m_songLstBtn = Button(m_btnPanel, "SongLstBtn", "Ének&rend", "Énekrend kilistázása");
    h->addWidget(m_songLstBtn);
    // Zero wide until PlaceLeftButtons sets its width.
    m_leftBtnsGap = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    h->addSpacerItem(m_leftBtnsGap);
    m_leftBtnsPanel = new QWidget(m_btnPanel);
    m_leftBtnsPanel->setObjectName("LeftBtnsPanel");
    auto *left = new QHBoxLayout(m_leftBtnsPanel);
    left->setContentsMargins(0, 0, 0, 0);
    // Each step button calls StepDia with its direction and with whether it moves by song or by
    // slide.
    auto step = [this, left](const char *name, const QString &caption, const QString &hint, bool forward, bool song) {
        QPushButton *b = NarrowButton(m_leftBtnsPanel, name, caption, hint);
        connect(b, &QPushButton::clicked, this, [this, forward, song] { StepDia(forward, song); });
        left->addWidget(b);
    };
    step("PrevSongBtn", "\u25C0\u25C0", "Előző ének", false, true);
    step("PrevBtn", "\u25C0", "Előző dia", false, false);
    step("NextBtn", "\u25B6", "Következő dia", true, false);
    step("NextSongBtn", "\u25B6\u25B6", "Következő ének", true, true);
    left->addWidget(Button(m_leftBtnsPanel, "EdBtn", "&Módosít"));
    left->addWidget(Button(m_leftBtnsPanel, "AdHocBtn", "+1 Di&a"));
    h->addWidget(m_leftBtnsPanel);
    h->addStretch(1);
    // After the stretch, a gap as wide as the left margin.
    h->addSpacing(h->contentsMargins().left());
    auto *right = new QWidget(m_btnPanel);
    right->setObjectName("RightBtnPanel");
    auto *r = new QHBoxLayout(right);
    r->setContentsMargins(0, 0, 0, 0);
    auto *picBtn = Button(right, "PicBtn", "Háttér");
    picBtn->setCheckable(true);
    picBtn->setChecked(true);
    r->addWidget(picBtn);
    r->addWidget(NarrowButton(right, "PicDownBtn", "\u25BE"));
    m_hideBtn = Button(right, "HideBtn", "Elre&jt");
    r->addWidget(m_hideBtn);
    m_fotoBtn = Button(right, "FotoBtn", "Fotó", "Fotó ablak");
    r->addWidget(m_fotoBtn);
    auto *projBtn = Button(right, "ProjBtn", "Ve&títés");
    projBtn->setCheckable(true);
    connect(projBtn, &QPushButton::clicked, this, [this] { ProjBtnClick(); });
    r->addWidget(projBtn);
    r->addWidget(Button(right, "SetupBtn", "&Beállít"));
    r->addWidget(Button(right, "EndBtn", "&Vége"));
    h->addWidget(right);
    // Taken after every button is in place, so it is the bar's height as built.
    m_designedBtnPanelHeight = m_btnPanel->sizeHint().height();
    return m_btnPanel;
}

QWidget *TMainForm::CreateFxxPanel()
{
    m_fxxPanel = new QWidget(this);
    m_fxxPanel->setObjectName("FxxPanel");
    // Twelve caption panels, named F1Btn to F12Btn and tagged 1 to 12. They are children of
    // m_fxxPanel but sit in no layout, so FxxPanelResize places them.
    for (int i = 0; i < 12; ++i) {
        auto *panel = new QWidget(m_fxxPanel);
        panel->setObjectName(QString("F%1Btn").arg(i + 1));
        panel->setAutoFillBackground(true);
        auto *label = new tFxxLabel(panel);
        label->setObjectName(QString("F%1Lbl").arg(i + 1));
        label->setProperty("Tag", i + 1);
        auto *l = new QVBoxLayout(panel);
        l->setContentsMargins(2, 1, 2, 1);
        l->addWidget(label);
        m_fxxBtn[size_t(i)] = panel;
        m_fxxLbl[size_t(i)] = label;
    }
    // Two rows, each two text lines plus 4 pixels, and 3 pixels for the gaps: with a font height
    // of 16 the panel is 2 × 36 + 3 = 75 pixels high.
    m_fxxPanel->setFixedHeight(2 * (fontMetrics().height() * 2 + 4) + 3);
    return m_fxxPanel;
}

// Two rows of six panels, 1 pixel apart.
// The step buttons start three song-list-button margins from the left, or one margin after that button when it shows.
void TMainForm::PlaceLeftButtons()
{
    const int l = m_btnPanel->layout()->contentsMargins().left();
    // The gap after the song-list button (or after the margin): 4L + W is the margin, the button and 3L.
    const int gap = m_songLstBtn->isHidden() ? 2 * l : 3 * l;
    m_leftBtnsGap->changeSize(gap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // changeSize does not relayout on its own, so the layout is invalidated.
    m_btnPanel->layout()->invalidate();
}

void TMainForm::FxxPanelResize()
{
    // Six columns need seven 1-pixel gaps: a width of 608 gives w = 100, with panels at x = 1,
    // 102, … 506 and the last ending at 606.
    const int w = (m_fxxPanel->width() - 8) / 6;
    // Two rows need three gaps: a height of 75 gives h = 36, with rows at y = 1 and 38.
    const int h = (m_fxxPanel->height() - 3) / 2;
    for (int i = 0; i < 12; ++i)
        m_fxxBtn[size_t(i)]->setGeometry(1 + (i % 6) * (w + 1), 1 + (i / 6) * (h + 1), w, h);
}

void TMainForm::ProjektPanelResize()
{
    QueuePreviewRepaint();
}

void TMainForm::TmrTimer()
{
    m_nav->Tick();
    ServicesTick();
}

void TMainForm::StartupEnded()
{
    QueuePreviewRepaint();
}

// The resizing step: logged around the standard handling, with the window's and the application's state.
void TMainForm::resizeEvent(QResizeEvent *event)
{
    qDebug().noquote() << QString("MainForm.Resizing: ") + (isMinimized() ? "mini" : "normal") +
                              (AppMinimized && AppMinimized() ? "/appmini" : "/appnorm");
    QWidget::resizeEvent(event);
    qDebug() << "MainForm.OnResize";
    // Only a resize that stays within the normal state updates m_normalSize, so sizes passed
    // through while maximising or restoring are not kept.
    if (m_prevState == Qt::WindowNoState && windowState() == Qt::WindowNoState)
        m_normalSize = size();
    m_prevState = windowState();
    // The function-key panel spans the window's width, so its panels are placed again on each
    // resize.
    FxxPanelResize();
    qDebug() << "MainForm.Resizing -- end";
}

// The first show knows the monitor and the room the list panel shares with the preview.
void TMainForm::showEvent(QShowEvent *event)
{
    if (!m_listPlaced) {
        if (const QScreen *monitor = screen()) {
            // The frame must fit too, where the window system has told it already.
            const QRect frame = frameGeometry(), inner = geometry();
            // The frame rectangle is fitted to the monitor's available area and then shrunk back
            // by the frame's margins on each side, because setGeometry takes the inner rectangle.
            setGeometry(FitIntoScreen(frame, monitor->availableGeometry())
                            .adjusted(inner.left() - frame.left(), inner.top() - frame.top(),
                                      inner.right() - frame.right(), inner.bottom() - frame.bottom()));
        }
        m_listPlaced = true;
        SetListWidth(ListPanelWidth(m_settings.DiaLstSplit, m_splitter->width(), m_lstPanel->minimumWidth()));
    }
    QWidget::showEvent(event);
}

void TMainForm::SetListWidth(int width)
{
    // The preview pane gets what is left after the list and the handle, never less than zero.
    m_splitter->setSizes({width, std::max(0, m_splitter->width() - m_splitter->handleWidth() - width)});
}

void TMainForm::changeEvent(QEvent *event)
{
    // The standard handling runs first, so isActiveWindow and windowState already show the change.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FormActivate();
        else
            qDebug() << "MainForm.OnDeactivate";
    } else if (event->type() == QEvent::WindowStateChange) {
        FormWindowStateChange();
    }
}

void TMainForm::FormActivate()
{
    qDebug() << "MainForm.OnActivate";
    // Only the first activation acts; in the projector role the main window is hidden then.
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        if (m_settings.Role == PcRole::Projector) {
            hide();
            // It had the keyboard, which X now gives to the bare screen: the wall takes it.
            if (m_projForm)
                m_projForm->TakeKeyboard();
        }
    }
}

// The main window never sits minimised on its own: the whole application is minimised instead.
void TMainForm::FormWindowStateChange()
{
    // A call that arrives while the handler is already running returns at once.
    if (m_stateGuard)
        return;
    m_stateGuard = true;
    const Qt::WindowStates state = windowState();
    qDebug().noquote() << "MainForm.OnState:"
                       << (state & Qt::WindowMinimized ? "mini" : state & Qt::WindowMaximized ? "maxi" : "norm");
    // Only minimising acts: every other visible top-level window is minimised along with this one,
    // while the maximised and normal states are only logged.
    if (state & Qt::WindowMinimized) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible())
                w->showMinimized();
    }
    qDebug() << "MainForm.OnState -- end";
    m_stateGuard = false;
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery can veto the close; FormClose runs only when it allows it.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::CloseProgram()
{
    close();
}

void TMainForm::BringToFront()
{
    // In the projector role the main window stays hidden, so it is not raised.
    if (m_settings.Role == PcRole::Projector)
        return;
    raise();
    activateWindow();
}

void TMainForm::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The typed character that comes with a used key is not the search's.
    m_keyUsed = FormKeyDown(TranslateKey(key, modifiers));
}

void TMainForm::KeyPress(const std::string &utf8)
{
    // std::exchange resets the flag, so only the one character after a used key is dropped.
    if (!std::exchange(m_keyUsed, false))
        FormUTF8KeyPress(utf8);
}

void TMainForm::ShowMainPopup(QPoint globalPos)
{
    // The popup is built anew before each showing; the "::" calls the free ShowMainPopup, not this
    // member.
    CreateMainPopup(*this);
    ::ShowMainPopup(globalPos);
}

std::string TMainForm::SearchText() const
{
    // Both search values come from m_diaLst's logic.
    return m_diaLst->Logic().SearchText();
}

int TMainForm::SearchCaret() const
{
    return m_diaLst->Logic().SearchCaret();
}
