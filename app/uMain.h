#pragma once
// The operator's control window: the song-order tabs and list, the preview of the projection, the buttons and
// the function-key bar. Its decisions live in tMainNavigation and tMainTabs; the window wires them to widgets.

#include "app/uMainConfig.h"
#include "app/uMainFilesLogic.h"
#include "app/uMainNavLogic.h"
#include "app/uMainServicesLogic.h"
#include "app/uMainSwitchesLogic.h"
#include "app/uMainTabs.h"
#include "app/uMainViews.h"
#include "app/uSearchForm.h"
#include "core/uProfil.h"
#include "display/uFotoForm.h"
#include "display/uProjektedForm.h"
#include "display/uSound.h"
#include "links/uCommBtns.h"
#include "links/uNetwork.h"
#include "platform/uScrollLock.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPainter;
class QMenu;
class QPushButton;
class QSpacerItem;
class QSplitter;
class QTabBar;
class QToolButton;
class tCommandLine;
class tDiaLst;
class tFxxLabel;
class tLiteralBase;
class tLmrLst;
class tGlobals;
class tMainFormClose;
class tMainFormCommands;
class tMainFormMenus;
class tMQTT_IO;
class tMqttAccounts;
class tSerialIOForm;
class tSerialPortNames;
class tSetupForm;
class tVersszak;
enum class tSearchOutcome;
struct tKeyPress;

class TMainForm : public QWidget,
                  public tProjectionHost,
                  public tNetworkHost,
                  private tNavHost,
                  private tTabsHost,
                  private tMainScreenHost,
                  private tSwitchesHost,
                  private tFilesHost,
                  private tCommBtnsHost {
    Q_OBJECT
public:
    // ---- uMain.cpp: creation, layout and window handlers
    // player: the sound output (the media player unless a test brings its own).
    explicit TMainForm(tGlobals &globals, std::unique_ptr<tSoundPlayer> player = nullptr,
                       const tTickClock &clock = SteadyTickClock());
    ~TMainForm() override;
    // The one main window, or null when there is none.
    static TMainForm *Instance();
    // The projection window is created after the main window; handing it over shows the first slide.
    void SetProjection(tProjektedForm *form);
    tProjektedForm *ProjektedForm() const { return m_projForm; }
    // The broker client of the run (created before the main window); handing it over starts the internet link.
    // The run's broker client and the accounts kept on it, which the settings dialog's internet page uses.
    void SetBroker(tMQTT_IO *broker, tMqttAccounts *accounts = nullptr);
    void FxxPanelResize();
    void ProjektPanelResize();
    // The last step of the start-up: the projector's switch-on script, after a question when the settings ask.
    void SwitchProjectorOnAtStart();
    // Whether the application is marked minimised (the anchor form keeps the mark), for the debug log.
    std::function<bool()> AppMinimized;

    // ---- uMainNavigation.cpp: slide navigation and showing
    tNavList &ActiveList() override;
    void ShowDia(int n) override;
    void CancelDelayedShow() override;
    void StepDia(bool forward, bool wholeSong);
    void StepSeparator(bool forward);
    void StepHighlight(bool forward);
    void DiaLstClick();
    // Switches the projection on and off; forwarding runs only while it is on.
    void ProjBtnClick();
    void PlayRowSound();
    void QueuePreviewRepaint() override;
    tMainNavigation &Navigation() { return *m_nav; }
    tDiaSound &Sound() { return *m_sound; }

    // ---- uMainLists.cpp: song-order tabs and the lists
    tMainTabs &Tabs() { return *m_tabs; }
    void SetTabCount(int n);
    void SelectTab(int n);
    void StepTab(bool forward);
    void ClearTab(int n);
    void ShowOrderList() override;
    void ShowStoreList();
    void LstBtnClick();
    tDiaLst &DiaLst() { return *m_diaLst; }
    tLmrLst &LmrLst() { return *m_lmrLst; }

    // ---- uMainSettings.cpp: settings application and caption
    void ApplySettings();
    const tMainSettings &Settings() const { return m_settings; }
    void SetFileName(const std::string &name) { m_tabs->SetFileName(name); }
    void SetModified(bool on) { m_tabs->SetModified(on); }
    void UpdateCaption();

    // ---- uMainServices.cpp: error panel, progress bar, lock image, main-screen mode, projector scripts
    // Any thread may report an error; the panel shows it for ten seconds. An empty text hides it.
    void ShowError(const std::string &text) override;
    void ErrorPanelClick();
    // An empty text hides the progress bar, any other shows it at 0 %.
    void SetProgressText(const std::string &text);
    void ShowProgress(int percent);
    void RefocusLater();
    bool MainScreenMode() const override;
    // Small: the window goes behind the projection window; the Scroll Lock light shows the mode.
    void SetMainScreenMode(bool small) override;
    bool IsMinimized() const override { return isMinimized(); }
    bool InWindowStateChange() const override { return m_stateGuard; }
    void SyncScrollLock();
    void ProjectorOn() override;
    // Returns once the switch-off script has ended.
    void ProjectorOff() override;
    void UpdateLockImage();
    // The padlock over the preview locks and unlocks the projection.
    void LockImageClick();
    // The label of function key n (1..12) projects its slot.
    void FxxBtnClick(int n);
    // Shows the photo window, or hides it when it is in view.
    void FotoBtnClick();
    // Creates the photo window when there is none (shown unless the start-up picture is still up); true when made.
    bool EnsureFotoForm();
    tFotoForm *FotoForm() const { return m_fotoForm; }
    // The verse editor on item with the font fontName, for the song-order editor and the slide chooser: the editor
    // takes its window place and the quick symbols from the settings and gives them back, changed or not. After OK
    // the current slide is shown again, so an edited slide that is projected shows its new text.
    bool EditVerse(tLiteralBase &item, const std::string &fontName);
    // The preview: the projection's frame in its proportions, framed red while projecting and green otherwise.
    void ScrBoxPaint(QPainter &painter);
    // Tests bring their own Scroll Lock state and projector scripts.
    void UseScrollLock(tScrollLock &scrollLock);
    void UseProjectorScripts(tProjectorScripts &scripts);
    // The start-up hands over the serial-control window and the button interface, which outlive the window.
    void UseSerialIOForm(tSerialIOForm &form);
    void UseCommBtns(tCommBtns *buttons);

    // ---- uMainSwitches.cpp: projection switches and slides projected without the list
    void SetProjecting(bool on);
    void SetBackground(bool on);
    void ToggleLock();
    void SetLock(bool locked) override;
    bool IsLocked() override;
    bool GetUseSound() const;
    void SetUseSound(bool on);
    void ExecFunctionKey(int n);
    void ShowSongOrderDia();

    // ---- uMainFiles.cpp: song-order files
    // tab below 1: the current tab.
    void LoadDia(const std::string &file, int tab) override;
    // overwrite: keep the song order's name (asked for when it has none); exportFlag: verses as free texts.
    bool SaveDia(bool overwrite, bool exportFlag);
    void OpenDiaDialog();
    // Recent file k = 1..9, after asking to save a changed song order.
    void LoadRecentFile(int k);
    void LoadRecentDia(const std::string &file);
    // Today's song order when the profile asks for it, then the one named on the command line.
    void LoadStartDias(const tCommandLine &commandLine);
    // Tests bring their own file operations (a full disk, a read-only folder).
    void UseFileOps(tSaveFileOps &fileOps);

    // ---- the projection window's view of the main window (uMain.cpp)
    bool IsClosing() const override { return m_closing; }
    void CloseProgram() override;
    void BringToFront() override;
    void KeyDown(int key, Qt::KeyboardModifiers modifiers) override;
    void KeyPress(const std::string &utf8) override;
    void ReportError(const std::string &text) override { ShowError(text); }
    void ShowMainPopup(QPoint globalPos) override;
    std::string SearchText() const override;
    int SearchCaret() const override;

    // ---- uMainCommands.cpp: commands, hot keys and buttons
    // Keys of the main window (through its key preview), the projection window and the photo window.
    bool FormKeyDown(const tKeyPress &key);
    void FormKeyUp(uint16_t key);
    bool FormUTF8KeyPress(const std::string &utf8);
    void ExecCommand(int command);
    void PicBtnClick();
    // Edits the song order in the song-order editor, which works on clones of its rows.
    void EdBtnClick();
    void LoadDiaBtnClick();
    void SaveDiaBtnClick();
    void SongLstBtnClick();
    void EndBtnClick();
    void HideBtnClick();
    void SetupBtnClick();
    // Runs the settings dialog, made at its first use and kept for the run.
    void RunSetup();
    // The function-key page's slide chooser, in single mode on a copy of the key's item.
    int ChooseFxxItem(const tFxxItem &current, tFxxItem &chosen);

    // ---- uMainAddOne.cpp: the slide chooser and the song search
    // Puts the slides chosen in the slide chooser after the current row of the song order.
    void AdHocBtnClick();
    // The store browser's search button: the song search dialog, made at its first use and kept for the run;
    // goTo receives the verse to show for GoToSong.
    tSearchOutcome RunSearch(tVersszak *&goTo);
    // The kept hits of the song search, which every store browser offers after its stores.
    const std::vector<tVersszak *> *SearchHits() const { return m_searchHits.get(); }
    // A store browser of one of the window's dialogs: the song search behind its search button and the window's
    // held Alt, as the window's own browser has them.
    void UseMainSearch(tLmrLst &browser);

    // ---- uMainMenu.cpp: drop-down menus, the popup main menu and the list popups
    void DownBtnClick(QPushButton *sender);
    void DoMenuCommand(int code);
    void UpdateDefaultButtons(int code);
    // The rows of the song order (k < 0) or of the k-th shown store as popup items.
    void FillListPopup(int k, QMenu &popup);
    void ShowListForPopup(int k);
    QMenu *DropDownMenu() const;

    // ---- the link hub's view of the main window
    // The hub drives the projection on a projector PC and receives the end command at a controller's close.
    void SetNetwork(tNetwork *network) { m_network = network; }
    void ResizePreview() override { ProjektPanelResize(); }
    void CloseProgramRemotely() override;

    // ---- uMainClose.cpp: closing and ending
    // A close is under way or done: commands, keys and clicks are ignored.
    bool CloseBusy() const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // uMain.cpp
    void PlaceFromSettings();
    void CreateControls();
    QWidget *CreateButtonBar();
    QWidget *CreateListPanel();
    QWidget *CreateProjektPanel();
    QWidget *CreateFxxPanel();
    void PlaceLeftButtons();
    void TmrTimer();
    void FormActivate();
    void FormWindowStateChange();
    // tNavHost and tTabsHost
    tNavProjection *Projection() override { return m_projView.get(); }
    // On a projector PC the link hub, not the lists, decides what the projection shows.
    bool ProjectorPc() const override { return m_settings.Role == PcRole::Projector; }
    void StartupEnded() override;
    void SetFotoFile(const std::string &file) override;
    tOrderListView &OrderList() override { return *m_orderView; }
    tCommonProperties &OrderProperties() override { return m_nav->SongOrderProps; }
    bool SaveDia() override;
    void TabsChanged() override;
    void CaptionChanged() override { UpdateCaption(); }
    // uMainLists.cpp
    void PlaceTabs();
    // The list panel's width; the preview takes the rest.
    void SetListWidth(int width);
    void TabBarChanged(int index);
    // uMainSettings.cpp
    void ApplyListSettings();
    void ApplyButtonSize(bool large);
    // Starts, restarts or stops the broker client from the remembered login and the machine's role.
    void UpdateInternetLink();
    // With dragged list limits in use, keeps the visible list's limits in the profile.
    void StoreListLimits();
    // uMainCommands.cpp, uMainMenu.cpp, uMainClose.cpp
    friend class tMainFormCommands;
    friend class tMainFormMenus;
    friend class tMainFormClose;
    friend class tMMHolder;
    void CreateCommands();
    bool FormCloseQuery();
    void FormClose();
    // uMainServices.cpp
    void CreateServices(const tTickClock &clock);
    void ServicesTick();
    void UpdateErrorPanel(const std::string &text);
    void UpdateProgressPanel(int percent, const std::string &text);
    void PlaceServicePanels();
    void HoverTick();
    void RefocusTick();
    // Kept out of the front: a menu in its place, the main-screen mode, minimised or changing its state.
    bool KeptBehind() const;
    void HideBehindProjection() override;
    void ShowMain() override;
    // uMainSwitches.cpp
    void CreateSwitches();
    tProjektion *Projektion() override;
    const tTxList &OrderRows() override;
    void ShowStoreList(const tKotet *store) override;
    void ShowFotoWindow() override;
    void ProjectingChanged(bool projecting) override;
    void BackgroundChanged(bool shown) override;
    void LockChanged(bool locked) override;
    void InvalidatePreview() override { QueuePreviewRepaint(); }
    // uMainFiles.cpp
    void CreateFiles();
    tOrderListView &OrderView() override { return *m_orderView; }
    tProgressBar &Progress() override { return *m_progress; }
    tDiaWriteOptions WriteOptions() override;

    tGlobals &m_globals;
    tMainSettings m_settings;
    std::unique_ptr<tDiaSound> m_sound;
    tDiaLst *m_diaLst = nullptr;
    tLmrLst *m_lmrLst = nullptr;
    std::unique_ptr<tDiaLstView> m_orderView;
    std::unique_ptr<tDiaLstView> m_storeView;
    std::unique_ptr<tMainNavigation> m_nav;
    std::unique_ptr<tMainTabs> m_tabs;
    tProjektedForm *m_projForm = nullptr;
    tMQTT_IO *m_mqtt = nullptr;
    tMqttAccounts *m_mqttAccounts = nullptr;
    std::unique_ptr<tProjektionView> m_projView;
    std::unique_ptr<tMainFormCommands> m_commands;
    std::unique_ptr<tMainFormMenus> m_menus;
    std::unique_ptr<tMainFormClose> m_close;
    tNetwork *m_network = nullptr;

    QWidget *m_lstPanel = nullptr;
    QWidget *m_projektPanel = nullptr;
    QWidget *m_scrBox = nullptr;
    QWidget *m_fxxPanel = nullptr;
    QWidget *m_leftBtnsPanel = nullptr;
    QSpacerItem *m_leftBtnsGap = nullptr;
    QSplitter *m_splitter = nullptr;
    QTabBar *m_tabBar = nullptr;
    QLabel *m_errorPanel = nullptr;
    QPushButton *m_songLstBtn = nullptr;
    QPushButton *m_lstBtn = nullptr;
    QPushButton *m_hideBtn = nullptr;
    QPushButton *m_fotoBtn = nullptr;
    QWidget *m_btnPanel = nullptr;
    std::array<QWidget *, 12> m_fxxBtn{};
    std::array<tFxxLabel *, 12> m_fxxLbl{};
    QTimer m_tmr;
    tSetupForm *m_setupForm = nullptr; // a child of the window

    bool m_closing = false;
    bool m_keyUsed = false; // the last key of the projection or photo window ran a command
    bool m_activatedOnce = false;
    bool m_stateGuard = false;
    bool m_repaintQueued = false;
    bool m_syncingTabs = false;
    bool m_applying = false; // a list click while settings are applied presents, it does not arrive
    bool m_listPlaced = false; // the list panel got its width at the first show, when the room is known
    QSize m_normalSize;
    Qt::WindowStates m_prevState = Qt::WindowNoState;
    int m_designedBtnPanelHeight = 0;

    // uMainServices.cpp
    std::unique_ptr<tErrorReport> m_errorReport;
    std::unique_ptr<tProgressBar> m_progress;
    QWidget *m_progressPanel = nullptr;
    QLabel *m_p1Panel = nullptr;
    QLabel *m_p2Panel = nullptr;
    QLabel *m_lockImage = nullptr;
    bool m_lockHovered = false;
    bool m_lockBlink = false;
    QWidget *m_projBtn = nullptr;
    std::unique_ptr<tHoverPreview> m_hover;
    QPointer<tFotoForm> m_fotoForm; // top-level; it frees itself when its mode becomes Off
    tDiaLst *m_hoverList = nullptr; // the list the hover row belongs to
    int m_hoverDivider = 0;
    int m_refocusCountdown = 0;
    bool m_projBtnRed = false;
    int m_blinkCounter = 0;
    std::unique_ptr<tScrollLock> m_ownScrollLock;
    tScrollLock *m_scrollLock = nullptr;
    std::unique_ptr<tMainScreenMode> m_screenMode;
    tNoProjectorScripts m_noScripts;
    tProjectorScripts *m_scripts = &m_noScripts;
    std::unique_ptr<tProjectorScripts> m_serialScripts;
    const tSerialPortNames *m_portNames = nullptr; // the serial port numbers' devices, for the settings dialog
    tCommBtns *m_commBtns = nullptr;
    // The bounds and state before the main-screen mode; kept only while it is on.
    bool m_smallModeSaved = false;
    QRect m_smallModeRect;
    Qt::WindowStates m_smallModeState = Qt::WindowNoState;
    // uMainSwitches.cpp
    std::unique_ptr<tMainSwitches> m_switches;
    // uMainFiles.cpp
    std::unique_ptr<tMainFiles> m_files;
    // uMainAddOne.cpp
    std::unique_ptr<tSearchForm> m_searchForm;
    tSearchHits m_searchHits; // the song search's kept hits, shown by the store browsers
};
