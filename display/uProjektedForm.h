#pragma once
// The projection window: shows the current slide full-screen on the projection monitor, keeps new slides back
// while locked ("Rögzítés") and tells the links what it shows. tProjektion is its logic, run by tests without it.

#include "display/uProjektedFrame.h"
#include "store/uTxList.h"

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QScreen;
class tFotoForm;
class tGlobals;
class tLiteral;
class tLiteralBase;
class tTxBase;

// Where the projection sends what it shows: the link hub and the broker client.
class tProjectionPublisher {
public:
    virtual ~tProjectionPublisher() = default;
    virtual void SendPic(const std::string &fileName) = 0;
    virtual void SendText(const tLiteralBase &item, const std::string &nextLine) = 0;
    virtual void StateChanged() = 0;
    virtual void BlankChanged() = 0;
};

// The main window as the projection sees it.
class tProjectionHost {
public:
    virtual ~tProjectionHost() = default;
    virtual bool IsClosing() const = 0;
    virtual void CloseProgram() = 0;
    virtual void ShowDia(int row) = 0;
    virtual void BringToFront() = 0;
    virtual bool MainScreenMode() const = 0;
    virtual void SetMainScreenMode(bool on) = 0;
    // Minimised, or inside its own window-state change: then it is not brought to the front.
    virtual bool IsMinimized() const = 0;
    virtual bool InWindowStateChange() const = 0;
    virtual void KeyDown(int key, Qt::KeyboardModifiers modifiers) = 0;
    virtual void KeyPress(const std::string &utf8) = 0;
    // The main window's error panel: failures that must not stop an unattended projector with a dialog.
    virtual void ReportError(const std::string &text) = 0;
    // The main popup menu, opened from the projection's menu button when the main window is hidden.
    virtual void ShowMainPopup(QPoint globalPos) = 0;
    // The type-ahead search of the main window's active list, shown on the projection when it is hidden.
    virtual std::string SearchText() const = 0;
    virtual int SearchCaret() const = 0;
};

// What part of a type-ahead search text the projection's small search box shows: the first character from
// which the text up to the caret fits into width (measure gives a text's width).
int SearchOverlayFirstVisible(const QString &text, int caret, int width,
                              const std::function<int(const QString &)> &measure);

// The photo window as the projection drives it: shown while projecting, told about every painted frame.
class tPhotoView {
public:
    virtual ~tPhotoView() = default;
    virtual bool Visible() const = 0;
    virtual void ShowFoto() = 0;
    virtual void HideFoto() = 0;
    virtual void FrameComposed() = 0;
};

// Lays out a text slide (a free text or a verse) into the back buffer and keeps its word highlight.
class tTextSlidePainter {
public:
    virtual ~tTextSlidePainter() = default;
    // repaintOnly: paint again with the layout of the last full call (after a highlight change).
    virtual void Draw(QImage &canvas, const tLiteralBase &item, const tCommonProperties &props,
                      const std::string &footer, bool repaintOnly) = 0;
    virtual int HighlightPos() const = 0;
    // Clamped to the words of the last painting.
    virtual void SetHighlightPos(int pos) = 0;
};

// The settings the projection copies whenever they change.
struct tProjectionSettings {
    int32_t Role = 0;
    bool DualOn = false;
    bool HideCursor = true;
    bool HideMain = false;
    int32_t ScrCtrl = 0;
    int32_t ScrProj = 0;
    tFrameGeometry Geometry;
    bool SyncPoint = false;
    bool UseTransitions = false;
    int32_t MaxTransTime = 500;
    bool ShowBlankPic = true;
    int32_t BgMode = 1;
    int32_t StretchMode = 2;
    int32_t BackTransPerc = 0;
    int32_t BlankTransPerc = 0;
    bool ScholaOn = false;
    bool KorusOn = false;
    bool NoTxtTitle = false;
    std::string BlankPicFile;
    // How text slides are laid out.
    bool HideTitle = false;
    uint8_t DefCharAttribs = 0; // tTextStyle bits; bit 0 (bold) only where the display properties leave it open
    bool AutoResize = true;
    bool AkkordOn = false;
    bool KottaOn = false; // notation switched on and shown
    bool InverzKotta = false;
    int32_t KottaPerc = 100;
    int32_t AkkordPerc = 100;
};

tProjectionSettings ProjectionSettingsOf(const tGlobals &globals);

class tCanvas;
class tPaintResizedText;
class tTxtLines;
struct tAheadSlide;
class tSlideAhead;

// The title line of a text slide as it is drawn on a canvas this wide: a verse's with its store's short name, cut
// to what one row can show.
std::string TextSlideTitle(const tLiteralBase &item, int canvasWidth);

// Whether a text slide is drawn bold: as the display properties in effect say, or, where they leave it open, as
// the profile's character attributes (bit 0) do. What the projection draws and what it tells projector PCs.
bool BoldInEffect(const tCommonProperties &props, uint8_t defCharAttribs);

// Draws a text slide's title and hands its lines to the layout engine (also the property editor's preview).
// lines must outlive the painter's next repaint: the engine keeps a pointer to them.
void DrawTextSlide(tPaintResizedText &painter, tCanvas &canvas, tTxtLines &lines, const tLiteralBase &item,
                   const tCommonProperties &props, const tProjectionSettings &settings, const std::string &footer,
                   bool repaintOnly);

// The projection's text painter: the layout engine with the inputs the settings give.
class tLayoutTextPainter final : public tTextSlidePainter {
public:
    explicit tLayoutTextPainter(std::function<tProjectionSettings()> settings);
    ~tLayoutTextPainter() override;
    void Draw(QImage &canvas, const tLiteralBase &item, const tCommonProperties &props, const std::string &footer,
              bool repaintOnly) override;
    int HighlightPos() const override;
    void SetHighlightPos(int pos) override;

private:
    std::function<tProjectionSettings()> m_settings;
    std::unique_ptr<tPaintResizedText> m_painter;
    std::unique_ptr<tTxtLines> m_lines;
};

// A Windows colour value (0x00BBGGRR) as a QColor; the not-set value reads as black.
QColor ColorOf(int32_t windowsColour);
// A QColor as a Windows colour value (0x00BBGGRR).
int32_t WindowsColourOf(const QColor &colour);

class tProjektion : public QObject {
    Q_OBJECT
public:
    using tSettingsSource = std::function<tProjectionSettings()>;
    tProjektion(tProjektedFrame &frame, tTextSlidePainter &painter, tSettingsSource settings);
    ~tProjektion() override;

    tProjectionPublisher *LinkHub = nullptr; // never told on a projector PC
    tProjectionPublisher *Broker = nullptr;
    // What a projector PC last received: the slide picture (shown when there is no item) and the blank picture.
    const QImage *ReceivedPicture = nullptr;
    const QImage *ReceivedBlank = nullptr;
    // Called after a repaint composed a new frame: the window paints it.
    std::function<void()> OnFrameReady;
    // The photo window while it exists.
    tPhotoView *Photo = nullptr;
    // Draws the slides next to the shown one ahead; none: every slide is drawn when it is shown.
    tSlideAhead *Ahead = nullptr;

    // Copies the settings; ApplySettings also renders and publishes again (after a change, and on showing).
    void ReadSettings();
    void ApplySettings(QSize windowSize);
    const tProjectionSettings &Settings() const { return m_settings; }
    // Read when used, as the monitors come and go: one that went reads as the first, and it is the projection's
    // again when it comes back.
    int32_t ProjectionMonitor() const { return m_read().ScrProj; }
    // The main window's monitor, read the same way.
    int32_t ControlMonitor() const { return m_read().ScrCtrl; }
    bool IsController() const;
    bool IsProjectorPc() const;
    // Whether the window is shown at all (a controller without "DUAL" only renders).
    bool WindowVisible() const;

    // Shows a clone of item (none: nothing, or the received picture); while locked it only waits.
    void SetCurrentItem(const tTxBase *item);
    // The same for a text handed over to keep (a received one, which can be megabytes long): it is not copied.
    void SetCurrentItem(std::unique_ptr<tLiteral> text);
    // The newest item drawn again, as the properties now say (they changed); while locked it waits as handed over.
    void ShowAgain();
    const tTxBase *CurrentItem() const { return m_current; }
    const tTxBase *PendingItem() const { return m_pending; }
    // What the main window fills before handing over a slide: the pending record while locked.
    tCommonProperties &CurrentProps() { return m_locked ? m_pendingProps : m_props; }
    const tCommonProperties &CurrentProps() const { return m_locked ? m_pendingProps : m_props; }
    const tCommonProperties &ShownProps() const { return m_props; }
    void SetNextLine(const std::string &text);
    const std::string &NextLine() const { return m_nextLine; }
    void SetLocked(bool on);
    bool Locked() const { return m_locked; }
    void SetProjecting(bool on);
    bool Projecting() const { return m_projecting; }
    bool ContentShown() const { return m_contentShown; }
    // The window's opacity as 0..255.
    int AlphaBlend() const { return m_alpha; }
    void SetShowBlankPic(bool on);
    bool ShowBlankPic() const { return m_showBlankPic; }
    int GetHighlightPos() const;
    void SetHighlightPos(int pos);

    // A projector PC's link error, empty while its links work. Its wall shows it small while nothing received is
    // projected: the one place the person setting the PC up looks, as its main window is hidden.
    void SetLinkError(const std::string &text);
    // What the wall shows over its frame: the link error, on a projector PC while it shows no received text or
    // picture; empty otherwise.
    std::string WallNotice() const;

    // The slides a step may show next, each with the properties and next line it would be shown with; a slide
    // that is no text is not drawn ahead. Nothing is drawn ahead while locked, and while the projection is blank
    // the slides wait until the content shows.
    struct tComing {
        const tTxBase *Item;
        tCommonProperties Props;
        std::string NextLine;
    };
    void DrawAhead(const std::vector<tComing> &slides);
    // Forgets the frames drawn ahead: something that shapes every frame changed.
    void DropAhead();

    bool UpdateDrawArea(QSize windowSize);
    void RenderSlide();
    void RequestRepaint();
    void DoRepaint();
    void ComposeFrame();
    tProjektedFrame &Frame() { return m_frame; }

    // Esc or a click: only a projector PC asks "Program vége?", and Yes ends the program.
    void AskEnd(tProjectionHost *host);

private:
    void HandOver(tTxBase *owned);
    void Show(tTxBase *item);
    void ReadTextFile();
    void DrawSlide();
    void PublishSlide();
    void DrawTextSlide(const tLiteralBase &item, bool repaintOnly);
    tAheadSlide AheadSlideOf(const tLiteralBase &item, const tCommonProperties &props,
                             const std::string &nextLine) const;
    bool CopyFrameDrawnAhead(const tLiteralBase &item);
    void PublishState();
    void PublishBlank();
    template <typename F> void Publish(F call);
    // The schola and chorus modes are read when used: the link hub forces them without a settings change.
    bool ScholaOn() const { return m_read().ScholaOn; }
    bool KorusOn() const { return m_read().KorusOn; }
    const tLiteralBase *ShownText() const;

    tProjektedFrame &m_frame;
    tTextSlidePainter &m_painter;
    tSettingsSource m_read;
    tProjectionSettings m_settings;
    QSize m_windowSize;
    tTxBase *m_current = nullptr;
    tTxBase *m_pending = nullptr;
    std::unique_ptr<tLiteral> m_converted;
    tCommonProperties m_props;
    tCommonProperties m_pendingProps;
    std::string m_nextLine;
    std::string m_pendingNextLine;
    bool m_projecting = false;
    bool m_contentShown = false;
    bool m_showBlankPic = true;
    bool m_repaintQueued = false;
    bool m_layoutCached = false;
    // The shown frame was drawn ahead: the painter has not laid this slide out (its word count is another's).
    bool m_drawnAhead = false;
    // The slide is not drawn: the content has not shown since it came.
    bool m_undrawn = false;
    // The shown text file exists (m_converted holds its text).
    bool m_textFileFound = false;
    // Slides to draw ahead once the content shows: nothing is drawn while the projection is blank.
    std::vector<tAheadSlide> m_aheadWaiting;
    std::string m_linkError;
    // The notice the last composed frame holds.
    std::string m_noticeOnWall;
    bool m_locked = false;
    bool m_asking = false;
    // The photo window was already open when the projection was switched on, so blanking leaves it open.
    bool m_keepPhoto = true;
    int m_alpha = 255;
};

// The full-screen, borderless window on the projection monitor. It shows frames and passes keys and clicks on;
// the decisions are tProjektion's.
class tProjektedForm : public QWidget {
    Q_OBJECT
public:
    tProjektedForm(tProjectionHost *host, std::unique_ptr<tTextSlidePainter> painter,
                   tProjektion::tSettingsSource settings, const tFrameClock &clock = SteadyFrameClock());
    ~tProjektedForm() override;

    tProjektion &Logic() { return m_logic; }
    // Draws the slides next to the shown one ahead with this worker (kept by the window).
    void DrawSlidesAhead(std::unique_ptr<tSlideAhead> ahead);
    // The photo window to drive; none when it is closed (it is watched and forgotten when it is destroyed).
    void SetFotoForm(tFotoForm *form);
    // Registers with the settings object so that every change is applied.
    void FollowSettings(tGlobals &globals);
    void ApplySettings();
    // Covers the work area of the projection monitor; the geometry is set directly (no window manager needed).
    // True when it moved the window, which shows it anew (in front of the others).
    bool PlaceOnMonitor();
    // The application's restore: the projection back in view on its monitor.
    void AppRestore();
    // On a projector PC the wall is the program's only window and holds the keyboard, so that Esc asks about
    // ending wherever the pointer is: it takes the keyboard (later, from the event loop) when no window of the
    // program has it. Elsewhere it leaves the keyboard to the main window.
    void TakeKeyboard();
    // Whether the application is minimised (the anchor form knows); none: never.
    std::function<bool()> AppMinimized;
    // A show by the program of the hidden window applies the settings in force (which also decide whether it is
    // seen); a window restored from minimised is not shown through here.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void TmrTimer();
    void ShowCursorForAWhile();
    void ApplyVisibility();
    void FormActivate();
    void MonitorsChanged();
    void StandAsAtAStart();
    void BringBoxesIntoView(bool projectionShownAnew);
    QRect MenuRect() const;
    QRect OverlayRect() const;
    void PaintMenuButton(QPainter &painter);
    void PaintSearchOverlay(QPainter &painter);
    void DrawSearchOverlay();

    tProjectionHost *m_host;
    std::unique_ptr<tTextSlidePainter> m_painter;
    std::unique_ptr<tSlideAhead> m_ahead; // before the logic, which points at it
    tProjektedFrame m_frame;
    tProjektion m_logic;
    std::unique_ptr<tPhotoView> m_photo;
    QTimer *m_tmr;
    // Wakes the next paint of a running cross-fade when its blend level changes, not before.
    QTimer m_fadeTimer;
    int m_cursorCountdown = 0;
    bool m_placing = false;
    // The window shows itself (ApplySettings, PlaceOnMonitor, AppRestore): that show applies nothing more.
    bool m_showingItself = false;
    bool m_menuHovered = false;
    // The search box: what it showed last, where its visible part starts, and the caret's blink counter.
    QString m_overlayText;
    int m_overlayCaret = -1;
    int m_overlayFirst = 0;
    int m_blink = 0;
};

// The program's projection window: text laid out by the layout engine, settings read from and followed in the
// settings object.
std::unique_ptr<tProjektedForm> CreateProjektedForm(tGlobals &globals, tProjectionHost *host);
