#pragma once
// The photo window: on a monitor of its own it shows the photo of the current slide, or a copy of what the
// projection shows (for a singer's or a camera monitor). tFotoLogic decides what it shows, apart from the window.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class tGlobals;
class tProjectionHost;
class tProjektion;

// What the photo window shows.
enum class tFotoMode : int32_t {
    Off = 0,
    Photo = 1,
    Mirror = 2,
    PhotoOrMirror = 3, // the photo when the slide has one, else the projection
};

// Where a picture of pictureSize goes in a client area: as wide as it, or as high when that is too high, keeping
// the aspect ratio, centred.
QRect FitPicture(QSize pictureSize, QSize clientSize);

// Where the photo window opens before it has a remembered rectangle: half the monitor's width and height, centred
// on it, big enough to watch.
QRect FotoFirstPlace(const QRect &monitor);

// The profile settings the photo window reads for the blanked projection.
struct tFotoSettings {
    std::string BlankPicFile;
    int32_t BlankColor = 0; // Windows colour value
};

class tFotoLogic {
public:
    using tSettingsSource = std::function<tFotoSettings()>;
    explicit tFotoLogic(tSettingsSource settings = {});

    // The projection whose frames are mirrored; none while it does not exist.
    tProjektion *Projection = nullptr;

    tFotoMode Mode() const { return m_mode; }
    // Returns false for Off: the window must close.
    bool SetMode(tFotoMode mode);
    const std::string &FotoFile() const { return m_fotoFile; }
    void SetFotoFile(const std::string &file);
    // The projection composed a frame.
    void FrameComposed();
    void MarkDirty() { m_dirty = true; }
    bool Dirty() const { return m_dirty; }
    // The idle step: when dirty, brings the picture up to date. True when the picture changed.
    bool Idle();
    const QImage &Picture() const { return m_picture; }
    // The file now shown; none after a mode change, so that the next refresh loads the photo again.
    const std::optional<std::string> &LoadedFile() const { return m_loaded; }
    // A picture that could not be decoded, for the error panel; empty otherwise.
    const std::string &LastError() const { return m_error; }

private:
    bool ShowsPhoto() const;
    void LoadFile(const std::string &file);

    tSettingsSource m_settings;
    tFotoMode m_mode = tFotoMode::PhotoOrMirror;
    std::string m_fotoFile;
    std::optional<std::string> m_loaded;
    bool m_dirty = true;
    QImage m_picture;
    std::string m_error;
};

// The blank picture and colour of the current profile.
tFotoLogic::tSettingsSource FotoSettingsFrom(const tGlobals &globals);

class tFotoForm : public QWidget {
    Q_OBJECT
public:
    explicit tFotoForm(tProjectionHost *host = nullptr, tFotoLogic::tSettingsSource settings = {},
                       QWidget *parent = nullptr);
    ~tFotoForm() override;

    tFotoLogic &Logic() { return m_logic; }
    QLabel *Img() const { return m_img; }
    QTimer *Tmr() { return &m_tmr; }

    // Mode Off closes (and frees) the window.
    void SetMode(tFotoMode mode);
    void SetFotoFile(const std::string &file);
    void AttachProjection(tProjektion *projection) { m_logic.Projection = projection; }
    // After every composed frame: mirrored modes refresh at the next idle moment.
    void FrameComposed();
    void ShowFoto();
    // The settings-changed receiver: the mode from FotoFormUsage, the window onto its monitor.
    void ApplySettings();
    // Registers ApplySettings with the settings object.
    void FollowSettings(tGlobals &globals);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ScheduleIdle();
    void IdleStep();
    void FitImg();
    // Inside its monitor, unless maximised or hidden.
    void FitOnMonitor();
    void ApplicationStateChanged(Qt::ApplicationState state);

    tProjectionHost *m_host;
    tFotoLogic m_logic;
    QLabel *m_img;
    QTimer m_tmr;
    bool m_idleQueued = false;
    Qt::WindowStates m_savedState = Qt::WindowNoState;
};
