#pragma once
// "Beállítások": the settings dialog. It edits a working copy of every profile and of the machine-wide settings;
// only OK writes them back, in one batch of the settings object (one SettingsChanged at most) followed by one
// save of the registry file. Pages plug in as tSetupPage classes listed in the page table of uSetupForm.cpp.

#include "core/uProfil.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class tGlobals;
class tMQTT_IO;
class tSerialPortNames;
class tSetupForm;

constexpr int SetupPageCount = 17;

// Page indexes in tree order (the node's place counted over parents and children alike).
namespace SetupPage {
constexpr int Show = 0, Proj = 1, Lst = 2, Fxx = 3, Lmr = 4, Dia = 5, Port = 6, Sign = 7, Keys = 8, Mode = 9,
              Net = 10, Mqtt = 11, Scr = 12, Start = 13, Ser = 14, Rot = 15, Profil = 16;
} // namespace SetupPage

// What the dialog decides without a window: the working profiles, which one is shown and which one becomes
// current at OK, the rights rules and the batch that stores everything.
class tSetupLogic {
public:
    explicit tSetupLogic(tGlobals &globals) : m_globals(globals) {}

    // The broker client whose login the dialog may change; it is stopped while the dialog is open.
    void SetBroker(tMQTT_IO *broker) { m_broker = broker; }
    // Copies every profile, each with its own clones of the function-key items; the active one is the current
    // profile, or profile 0 when none is selected. Remembers the broker login and stops the client.
    void Load();
    // Writes the working profiles back as one batch (the batch is closed also when a step throws) and saves the
    // registry file unless this copy was started as a projector PC. storeSettings runs first inside the batch; the
    // start profile and the remembered broker login follow the profiles, before the save.
    void Store(const std::function<void(tGlobals &)> &storeSettings);
    // Drops the working copy and gives the broker client back the login it had when the dialog opened.
    void Cancel();

    tProfiles &Working() { return m_working; }
    const tProfiles &Working() const { return m_working; }
    int ActiveIndex() const { return m_activeIndex; }
    int ShownIndex() const { return m_shownIndex; }
    int StartActiveIndex() const { return m_startActiveIndex; }
    void SetShownIndex(int i) { m_shownIndex = i; }
    void SetActiveIndex(int i) { m_activeIndex = i; }
    void SetStartActiveIndex(int i) { m_startActiveIndex = i; }
    // The profile to start with, −1 to ask at start-up.
    int StartProfilIndex() const { return m_startProfilIndex; }
    void SetStartProfilIndex(int i) { m_startProfilIndex = i; }
    // Whether the broker client was connected when the dialog opened.
    bool LoginConnected() const { return m_login.Connected; }
    // Whether OK keeps the broker client's login for the next start.
    bool RememberLogin() const { return m_rememberLogin; }
    void SetRememberLogin(bool on) { m_rememberLogin = on; }

    // The rights word of the profile current in the program (not the working copy): rights changed in the dialog
    // apply after OK. Without a current profile, profile 0's rights apply.
    uint32_t CurrentRights() const;
    bool PageEnabled(int page) const;
    bool ProfilLstEnabled() const;
    bool SwitchBtnEnabled() const;
    // "Beállítások – " and the name of the active working profile.
    std::string Caption() const;

private:
    struct tBrokerLogin {
        std::string User, Password, Channel;
        bool Connected = false;
    };

    tGlobals &m_globals;
    tMQTT_IO *m_broker = nullptr;
    tProfiles m_working;
    int m_activeIndex = 0;
    int m_shownIndex = 0;
    int m_startActiveIndex = 0;
    int m_startProfilIndex = -1;
    tBrokerLogin m_login;
    bool m_rememberLogin = false;
};

// One page of the dialog. A page fills its controls from the settings or from a profile and writes them back;
// what it does not override it leaves alone.
class tSetupPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Once, when the page has joined the dialog: a page that works on the dialog's state keeps it.
    virtual void Attach(tSetupForm &) {}
    // At OK, after the shown profile is stored: false refuses (the page has told the operator why).
    virtual bool OkCheck() { return true; }
    virtual void LoadSettings(const tGlobals &) {}
    virtual void StoreSettings(tGlobals &) const {}
    virtual void LoadProfil(const tProfil &) {}
    virtual void StoreProfil(tProfil &) const {}

    // Whether the rights of the profile current in the program let the operator change this page.
    bool RightsEnabled() const { return m_rightsEnabled; }
    // Enables or disables the page's controls, through its containers; labels and paint boxes keep their state.
    // The dialog then has FollowControls run on every enabled page.
    void SetRightsEnabled(bool on);
    // Sets the controls whose state follows another control again (after the page was enabled).
    virtual void FollowControls() {}

private:
    bool m_rightsEnabled = true;
};

// Marks a widget that only shows something (a sample, an arrow): disabling its page leaves it as it is.
void MarkPaintBox(QWidget &widget);
// Enables a control that follows another one: never while its page is disabled by the rights.
void EnableControl(QWidget *control, bool on);

class tSetupForm : public QDialog {
    Q_OBJECT
public:
    // progress: the main window's progress bar (may be empty).
    explicit tSetupForm(tGlobals &globals, std::function<void(int)> progress = {}, QWidget *parent = nullptr);
    ~tSetupForm() override;

    void SetBroker(tMQTT_IO *broker) { m_logic.SetBroker(broker); }
    // The program's mapping of serial port numbers to devices, which the port lists show.
    void UsePortNames(const tSerialPortNames &names);
    // Runs the dialog once; true when it ended with OK and the settings were stored.
    bool Execute();

    void OkBtnClick();
    void CategLstClick();
    // Fills the per-profile controls from working profile i (outside the array: nothing) and applies the rights.
    void LoadProfil(int i);
    void StoreProfil(int i);
    void ApplyRights();
    // The link-mode checks at OK: false leaves the dialog open.
    bool CheckNetModes();
    void ProfilLstChange(int index);
    // Makes the shown profile the one that becomes current at OK, after its password when it has one.
    void SwitchBtnClick();
    // "Beállítások – " and the active working profile's name.
    void UpdateCaption();
    // The notice of a pending switch: shown while the active profile is not the one the dialog opened with.
    void UpdateProfilChanged();

    tSetupLogic &Logic() { return m_logic; }
    QComboBox *ProfilLst() const { return m_profilLst; }
    QTreeWidget *CategLst() const { return m_categLst; }
    QStackedWidget *PgFrm() const { return m_pgFrm; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildTree();
    // Up and Down in tree order; false when there is no node that way.
    bool StepCategory(int delta);
    void ForEachPage(const std::function<void(tSetupPage &)> &fn) const;

    tGlobals &m_globals;
    std::function<void(int)> m_progress;
    tSetupLogic m_logic;
    bool m_loading = false;
    QTreeWidget *m_categLst;
    QStackedWidget *m_pgFrm;
    std::vector<QTreeWidgetItem *> m_nodes; // in tree order
    QComboBox *m_profilLst;
    QPushButton *m_switchBtn;
    QWidget *m_profilChangedGrp;
    QLabel *m_profilChangedLbl;
};
