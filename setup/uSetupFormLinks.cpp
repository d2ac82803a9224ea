/*
 * Three setup pages: the machine-role page (tSetupPgMode), the local-network page (tSetupPgNet)
 * and the internet page (tSetupPgMqtt). Each page fills its widgets from tGlobals in LoadSettings
 * and writes them back in StoreSettings. The network page reads the role page through SiblingPage
 * to decide which address makes network use valid. The MQTT page drives the accounts' broker
 * client. LoadSettings starts an account-list fetch, the broker's OnFinish callback reports its
 * end, failures are retried up to kListRetries times, and the callback is cleared when the dialog
 * finishes or the page is destroyed. ShowMqttState recomputes the state label, the enabled buttons
 * and the chosen radio after every action.
 */
#include "setup/uSetupFormLinks.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "links/uMQTT_IO.h"
#include "links/uMQTT_IOAccounts.h"
#include "links/uMqttLogin.h"
#include "links/uMqttProfil.h"
#include "links/uMqttPsw.h"
#include "links/uMqttReceiver.h"
#include "links/uMqttRegistration.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/uUiServices.h"
#include "setup/uSetupFormTools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Each widget gets an object name so that it can be found by that name.
QRadioButton *Radio(const char *name, const char *caption, QWidget *parent)
{
    auto *button = new QRadioButton(QString::fromUtf8(caption), parent);
    button->setObjectName(name);
    return button;
}

QPushButton *Button(const char *name, const char *caption, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(name);
    return button;
}

QLineEdit *Edit(const std::string &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStr(name));
    return edit;
}

// TCP ports are 1..65535; anything else typed (or put there) leaves the stored port as it is.
QLineEdit *PortEdit(const std::string &name, QWidget *parent)
{
    QLineEdit *edit = Edit(name, parent);
    // The validator only limits typing; a value set in code can still be out of range, which is
    // why StorePort checks again.
    edit->setValidator(new QIntValidator(1, 65535, edit));
    return edit;
}

void StorePort(const QLineEdit *edit, const std::function<void(int32_t)> &set)
{
    bool ok = false;
    // Empty, non-numeric or out-of-range text, such as "0" or "70000", never calls set, so the
    // stored port stays as it was.
    const int port = edit->text().trimmed().toInt(&ok);
    if (ok && port >= 1 && port <= 65535)
        set(port);
}

} // namespace

// ---- tSetupPgMode

tSetupPgMode::tSetupPgMode(QWidget *parent) : tSetupPage(parent)
{
    auto *top = new QVBoxLayout(this);
    auto *modeGrp = new QGroupBox(QString::fromUtf8("Ennek a gépnek a fő funkciója"), this);
    modeGrp->setObjectName("ModeBtn");
    auto *modeColumn = new QVBoxLayout(modeGrp);
    // The button ids 0..2 are the role values that Mode returns and SetMode takes; checkedId is −1
    // while no button is checked.
    m_modeBtn = new QButtonGroup(this);
    const char *const modes[] = {"Egyben vezérlő és vetítő is", "Hálózatban: /VEZERLO", "Hálózatban: /VETITO"};
    for (int i = 0; i < 3; ++i) {
        QRadioButton *button = Radio(("ModeBtn" + std::to_string(i)).c_str(), modes[i], modeGrp);
        m_modeBtn->addButton(button, i);
        modeColumn->addWidget(button);
    }
    top->addWidget(modeGrp);
    auto *note = new QLabel(QString::fromUtf8("Ez a funkció NEM kerül rögzítésre, a programot indítsa /VEZERLO ill. "
                                              "/VETITO parancssorral!\nHálózati beállítások a következő oldalakon."),
                            this);
    note->setObjectName("ModeNoteLbl");
    note->setWordWrap(true);
    top->addWidget(note);
    m_dualOnControlCk = NamedCheckBox("DualOnControlCk", "/DUAL = a VEZERLO gépen is legyen vetítő képernyő", this);
    m_scholaCk = NamedCheckBox("ScholaCk", "/SCHOLA = kar a helyi gép körül", this);
    m_korusCk = NamedCheckBox("KorusCk", "/KORUS = kar a távoli (vetítő) gép körül", this);
    m_akkordCk = NamedCheckBox("AkkordCk", "/AKKORD = akkordok a helyi (vezérlő) gépen", this);
    m_tavAkkordCk = NamedCheckBox("TavAkkordCk", "akkordok a távoli (vetítő) gépen", this);
    m_kottaCk = NamedCheckBox("KottaCk", "/KOTTA = kotta a helyi (vezérlő) gépen", this);
    m_tavKottaCk = NamedCheckBox("TavKottaCk", "kotta a távoli (vetítő) gépen", this);
    for (QCheckBox *box : {m_dualOnControlCk, m_scholaCk, m_korusCk, m_akkordCk, m_tavAkkordCk, m_kottaCk, m_tavKottaCk})
        top->addWidget(box);
    top->addStretch(1);
}

int tSetupPgMode::Mode() const
{
    return m_modeBtn->checkedId();
}

void tSetupPgMode::SetMode(int mode)
{
    // An id with no button leaves the current choice unchanged.
    if (QAbstractButton *button = m_modeBtn->button(mode))
        button->setChecked(true);
}

void tSetupPgMode::LoadSettings(const tGlobals &globals)
{
    const tGlobalVars &vars = globals.Vars();
    SetMode(vars.Role);
    m_dualOnControlCk->setChecked(vars.DualOnControl);
    m_scholaCk->setChecked(vars.ScholaMode);
    m_korusCk->setChecked(vars.KorusMode);
    m_akkordCk->setChecked(vars.UseAkkord);
    m_tavAkkordCk->setChecked(vars.TavAkkord);
    m_kottaCk->setChecked(vars.UseKotta);
    m_tavKottaCk->setChecked(vars.TavKotta);
}

void tSetupPgMode::StoreSettings(tGlobals &globals) const
{
    // The role is written only when a button is checked, so −1 never reaches SetRole.
    if (Mode() >= 0)
        globals.SetRole(Mode());
    globals.SetDualOnControl(m_dualOnControlCk->isChecked());
    globals.SetScholaMode(m_scholaCk->isChecked());
    globals.SetKorusMode(m_korusCk->isChecked());
    globals.SetUseAkkord(m_akkordCk->isChecked());
    globals.SetTavAkkord(m_tavAkkordCk->isChecked());
    globals.SetUseKotta(m_kottaCk->isChecked());
    globals.SetTavKotta(m_tavKottaCk->isChecked());
}

// ---- tSetupPgNet

tSetupPgNet::tSetupPgNet(QWidget *parent)
    : tSetupPage(parent)
    , m_chooseFolder([this](const std::string &caption, const std::string &start) {
        // The dialog's own: it stands over it, and the dialog has the keyboard again after it.
        return StdStr(ChooseDirectory(this, QStr(caption), QStr(start)));
    })
{
    auto *top = new QVBoxLayout(this);
    m_netNoBtn = Radio("NetNoBtn", "Nincs helyi hálón vetítés", this);
    top->addWidget(m_netNoBtn);

    m_netDirBtn = Radio("NetDirBtn", "Hálózati könyvtáras:", this);
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(m_netDirBtn);
    m_dirEd = Edit("DirEd", this);
    dirRow->addWidget(m_dirEd, 1);
    m_dirSelBtn = Button("DirSelBtn", "...", this);
    dirRow->addWidget(m_dirSelBtn);
    top->addLayout(dirRow);

    m_netIpBtn = Radio("NetIpBtn", "Direkt TCP/IP-s:", this);
    top->addWidget(m_netIpBtn);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("Vetítők IP címei vezérlésnél:"), this), 0, 0);
    grid->addWidget(new QLabel("Portok:", this), 0, 1);
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i + 1);
        m_ipNumEd[size_t(i)] = Edit("IpNumEd" + n, this);
        m_ipPortEd[size_t(i)] = PortEdit("IpPortEd" + n, this);
        grid->addWidget(m_ipNumEd[size_t(i)], i + 1, 0);
        grid->addWidget(m_ipPortEd[size_t(i)], i + 1, 1);
    }
    grid->addWidget(new QLabel(QString::fromUtf8("IP port vetítésnél:"), this), 7, 0, Qt::AlignRight);
    m_ipRecPortEd = PortEdit("IpRecPortEd", this);
    grid->addWidget(m_ipRecPortEd, 7, 1);
    top->addLayout(grid);
    top->addStretch(1);

    // toggled on the "none" button fires when it is checked or unchecked, but a switch between the
    // directory and IP buttons does not touch it. Their clicked handlers therefore update the
    // controls too.
    connect(m_netNoBtn, &QRadioButton::toggled, this, &tSetupPgNet::UpdateNetControls);
    connect(m_netDirBtn, &QRadioButton::clicked, this, &tSetupPgNet::NetDirBtnClick);
    connect(m_netIpBtn, &QRadioButton::clicked, this, &tSetupPgNet::NetIpBtnClick);
    connect(m_dirSelBtn, &QPushButton::clicked, this, &tSetupPgNet::DirSelBtnClick);
    // Checking the default button emits toggled, which sets the initial enabled state.
    m_netNoBtn->setChecked(true);
}

void tSetupPgNet::UpdateNetControls()
{
    const bool dir = m_netDirBtn->isChecked(), ip = m_netIpBtn->isChecked();
    EnableControl(m_dirEd, dir);
    EnableControl(m_dirSelBtn, dir);
    for (size_t i = 0; i < m_ipNumEd.size(); ++i) {
        EnableControl(m_ipNumEd[i], ip);
        EnableControl(m_ipPortEd[i], ip);
    }
    EnableControl(m_ipRecPortEd, ip);
}

bool tSetupPgNet::NetIpChecked() const
{
    return m_netIpBtn->isChecked();
}

bool tSetupPgNet::NetNoChecked() const
{
    return m_netNoBtn->isChecked();
}

void tSetupPgNet::CheckNetNo()
{
    m_netNoBtn->setChecked(true);
    // The update is called directly because setChecked emits nothing when the button is already
    // checked.
    UpdateNetControls();
}

// The receive port counts in every role but the controller's: a projector PC listens on it, and a PC set up here
// while it plays another role listens on it when it is started as a projector PC. A controller needs a projector
// address.
bool tSetupPgNet::IsNetAddressSet() const
{
    const auto *mode = SiblingPage<tSetupPgMode>(this, "PgMode");
    // Without a role page, or with any role other than the controller, the page is treated as not
    // a controller.
    const bool controller = mode && mode->Mode() == PcRole::Controller;
    if (!controller && !m_ipRecPortEd->text().isEmpty())
        return true;
    // Any filled projector address line is enough; the port lines are not looked at here.
    return std::any_of(m_ipNumEd.begin(), m_ipNumEd.end(), [](const QLineEdit *e) { return !e->text().isEmpty(); });
}

void tSetupPgNet::NetDirBtnClick()
{
    UpdateNetControls();
    // The focus moves only to an edit that is enabled and shown.
    if (m_dirEd->isEnabled() && m_dirEd->isVisible())
        m_dirEd->setFocus();
}

void tSetupPgNet::NetIpBtnClick()
{
    UpdateNetControls();
    // When the page is hidden, the controls are updated but the focus is left alone.
    if (!isVisible())
        return;
    if (m_ipNumEd[0]->isEnabled())
        m_ipNumEd[0]->setFocus();
    else if (m_ipPortEd[0]->isEnabled())
        m_ipPortEd[0]->setFocus();
}

void tSetupPgNet::DirSelBtnClick()
{
    const std::string folder = m_chooseFolder("Válassza ki a hálózati könyvtárat:", StdStr(m_dirEd->text()));
    // An empty result, as from a cancelled chooser, keeps the typed folder.
    if (!folder.empty())
        m_dirEd->setText(QStr(folder));
}

void tSetupPgNet::LoadSettings(const tGlobals &globals)
{
    const tGlobalVars &vars = globals.Vars();
    m_dirEd->setText(QStr(vars.NetDir));
    for (int i = 0; i < 6; ++i) {
        m_ipNumEd[size_t(i)]->setText(QStr(globals.GetIPnum(i + 1)));
        m_ipPortEd[size_t(i)]->setText(QString::number(globals.GetIPport(i + 1)));
    }
    m_ipRecPortEd->setText(QString::number(vars.RecIPport));
    // No network gives "none", network on IP gives IP, and any other network gives the directory
    // choice.
    QRadioButton *choice = !vars.HasNet ? m_netNoBtn : vars.NetOnIP ? m_netIpBtn : m_netDirBtn;
    // An IP choice with no usable address (see IsNetAddressSet) falls back to "none".
    if (choice == m_netIpBtn && !IsNetAddressSet())
        choice = m_netNoBtn;
    choice->setChecked(true);
    // Called directly because checking another button need not emit the "none" button's toggled
    // signal.
    UpdateNetControls();
}

void tSetupPgNet::StoreSettings(tGlobals &globals) const
{
    globals.SetNetDir(StdStr(m_dirEd->text()));
    for (int i = 0; i < 6; ++i) {
        globals.SetIPnum(i + 1, StdStr(m_ipNumEd[size_t(i)]->text()));
        StorePort(m_ipPortEd[size_t(i)], [&](int32_t port) { globals.SetIPport(i + 1, port); });
    }
    StorePort(m_ipRecPortEd, [&](int32_t port) { globals.SetRecIPport(port); });
    // Choosing the directory button stores NetOnIP false with HasNet true; choosing "none" stores
    // HasNet false.
    globals.SetNetOnIP(m_netIpBtn->isChecked());
    globals.SetHasNet(!m_netNoBtn->isChecked());
}

// ---- tSetupPgMqtt

tSetupPgMqtt::tSetupPgMqtt(QWidget *parent) : tSetupPage(parent)
{
    auto *top = new QVBoxLayout(this);
    m_mqttState = new QLabel(QString::fromUtf8("Kapcsolatra várunk..."), this);
    m_mqttState->setObjectName("MqttState");
    top->addWidget(m_mqttState);

    auto *buttons = new QGridLayout;
    m_mqttLoginBtn = Button("MqttLoginBtn", "Bejelentkezés", this);
    m_mqttRegBtn = Button("MqttRegBtn", "Regisztráció", this);
    m_mqttProfilBtn = Button("MqttProfilBtn", "Profil", this);
    m_mqttLostPsw = Button("MqttLostPsw", "Elfelejtettem a jelszavam", this);
    m_mqttLogoutBtn = Button("MqttLogoutBtn", "Kijelentkezés", this);
    m_mqttSelSenderBtn = Button("MqttSelSenderBtn", "Küldő választás", this);
    QPushButton *const order[] = {m_mqttLoginBtn,  m_mqttRegBtn,    m_mqttLostPsw,
                                  m_mqttProfilBtn, m_mqttLogoutBtn, m_mqttSelSenderBtn};
    // Two rows of three: i / 3 is the grid row and i % 3 the column, so the fourth button starts
    // the second row.
    for (int i = 0; i < 6; ++i)
        buttons->addWidget(order[i], i / 3, i % 3);
    top->addLayout(buttons);

    // The buttons get no ids; MqttCkClick tells them apart by pointer.
    m_mqttCk = new QButtonGroup(this);
    m_mqttNoCk = Radio("MqttNoCk", "Nincs internetes vetítés", this);
    m_mqttSendCk = Radio("MqttSendCk", "Küldünk", this);
    m_mqttRecCk = Radio("MqttRecCk", "Fogadunk", this);
    for (QRadioButton *radio : {m_mqttNoCk, m_mqttSendCk, m_mqttRecCk}) {
        m_mqttCk->addButton(radio);
        top->addWidget(radio);
    }
    m_mqttAlwaysCk = NamedCheckBox("MqttAlwaysCk", "Minden programindulásnál ugyanígy (név+jelszó megjegyzése)", this);
    top->addWidget(m_mqttAlwaysCk);
    top->addStretch(1);

    connect(m_mqttLoginBtn, &QPushButton::clicked, this, &tSetupPgMqtt::MqttLoginBtnClick);
    connect(m_mqttRegBtn, &QPushButton::clicked, this, &tSetupPgMqtt::MqttRegBtnClick);
    connect(m_mqttProfilBtn, &QPushButton::clicked, this, &tSetupPgMqtt::MqttProfilBtnClick);
    connect(m_mqttSelSenderBtn, &QPushButton::clicked, this, &tSetupPgMqtt::MqttSelSenderBtnClick);
    connect(m_mqttLostPsw, &QPushButton::clicked, this, &tSetupPgMqtt::MqttLostPswClick);
    connect(m_mqttLogoutBtn, &QPushButton::clicked, this, &tSetupPgMqtt::MqttLogoutBtnClick);
    connect(m_mqttCk, &QButtonGroup::buttonClicked, this, &tSetupPgMqtt::MqttCkClick);
}

tSetupPgMqtt::~tSetupPgMqtt()
{
    // A counter of 0 or more means a fetch may still report back, so the callback into this page
    // is cleared before the page goes away.
    if (m_broker && m_listCounter >= 0)
        m_broker->OnFinish = nullptr;
}

void tSetupPgMqtt::SetAccounts(tMqttAccounts *accounts)
{
    m_accounts = accounts;
    // Without accounts there is no broker either, and the page shows the logged-out state with the
    // account buttons disabled.
    m_broker = accounts ? &accounts->Io() : nullptr;
}

void tSetupPgMqtt::Attach(tSetupForm &form)
{
    SetLogic(&form.Logic());
}

// The dialog has remembered the login and stopped the broker client; the page fetches the account list, and the
// account buttons wait for it.
void tSetupPgMqtt::LoadSettings(const tGlobals &globals)
{
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        connect(dialog, &QDialog::finished, this, &tSetupPgMqtt::DialogFinished, Qt::UniqueConnection);
    m_loggedIn = m_logic && m_logic->LoginConnected();
    m_mqttAlwaysCk->setChecked(m_logic && m_logic->RememberLogin());
    if (!m_broker) {
        ShowMqttState();
        return;
    }
    m_broker->ClientId = globals.GetMqttId();
    // A counter of 0 marks a fetch in progress; while it is 0 or more, ShowMqttState shows
    // m_listText and keeps the account buttons disabled.
    m_listCounter = 0;
    ShowMqttState();
    StartListFetch();
}

void tSetupPgMqtt::StartListFetch()
{
    // Both the first fetch and each retry come here, so every run reports to MqttListDone.
    m_broker->OnFinish = [this] { MqttListDone(); };
    m_broker->Start(tMqttMode::ListUsers);
}

// A failed fetch is shown and retried a few times; after the last one the account buttons stay disabled until
// the dialog is opened again.
void tSetupPgMqtt::MqttListDone()
{
    // The callback is cleared first, so a retry sets it again and a finished fetch cannot report
    // twice.
    m_broker->OnFinish = nullptr;
    if (m_broker->LastError().empty()) {
        // −1 means no fetch is pending and the list arrived, which enables the account buttons.
        m_listCounter = -1;
        ShowMqttState();
        return;
    }
    m_listText = m_broker->LastError();
    ShowMqttState();
    // The first fetch plus kListRetries retries run at most. After the last failure the counter
    // stays at or above 0, so the error text stays shown and the buttons stay disabled.
    if (m_listCounter < kListRetries) {
        ++m_listCounter;
        m_broker->Stop();
        StartListFetch();
    }
}

// The dialog stores the login itself, scrambled, when it is to be remembered.
void tSetupPgMqtt::StoreSettings(tGlobals &) const
{
    // Only the remember flag is written here; tGlobals is left untouched.
    if (m_logic)
        m_logic->SetRememberLogin(m_mqttAlwaysCk->isChecked());
}

// The dialog lives on after closing: an account list still coming must not reach the page once the main window
// has restarted the link.
void tSetupPgMqtt::DialogFinished()
{
    if (m_broker && m_listCounter >= 0) {
        m_broker->OnFinish = nullptr;
        // Setting −1 also stops ShowMqttState from showing the list text.
        m_listCounter = -1;
    }
}

void tSetupPgMqtt::SetLogin(const std::string &user, const std::string &password, const std::string &channel)
{
    if (!m_broker)
        return;
    m_broker->UserName = user;
    m_broker->Password = password;
    m_broker->Channel = channel;
}

// Shows who is logged in (never an e-mail address), enables the buttons that fit and sets the radio buttons.
void tSetupPgMqtt::ShowMqttState()
{
    QString text;
    const char *colour = "#800080"; // logged out: purple
    // No login, no broker or an empty user name all count as logged out.
    if (!m_loggedIn || !m_broker || m_broker->UserName.empty()) {
        m_state = LoggedOut;
        text = QString::fromUtf8("Kijelentkezve.");
    } else if (!m_broker->Password.empty()) {
        m_broker->Channel = "1";
        m_state = Sender;
        text = QString::fromUtf8("Bejelentkezett küldő: ") + QStr(m_broker->UserName);
        colour = "#008080"; // teal
    } else {
        m_state = Receiver;
        text = QString::fromUtf8("Fogadásra kész: ") + QStr(m_broker->UserName);
        colour = "#0000ff";
    }
    // While a fetch is pending or has failed, the fetch text replaces the login text and is shown
    // in black.
    if (m_listCounter >= 0) {
        text = QStr(m_listText);
        colour = "#000000";
    }
    m_mqttState->setText(text);
    m_mqttState->setStyleSheet(QString("color: %1").arg(colour));

    const bool sender = IsMqttSender();
    // The account dialogs need the account list: nothing is offered while it is being fetched or failed.
    const bool usable = m_accounts && m_listCounter < 0;
    m_mqttLoginBtn->setEnabled(usable && !sender);
    m_mqttRegBtn->setEnabled(usable && !sender);
    m_mqttLostPsw->setEnabled(usable && !sender);
    m_mqttProfilBtn->setEnabled(usable && sender);
    // Logging out needs no account list object, only that no fetch is pending.
    m_mqttLogoutBtn->setEnabled(m_listCounter < 0 && sender);
    m_mqttSelSenderBtn->setEnabled(usable);

    // MqttCkClick ignores radio clicks while this flag is set, so setting the radio here does not
    // start a login or a sender choice.
    m_updatingRadios = true;
    QRadioButton *radio = m_state == LoggedOut ? m_mqttNoCk : sender ? m_mqttSendCk : m_mqttRecCk;
    radio->setChecked(true);
    m_updatingRadios = false;
}

void tSetupPgMqtt::MqttLoginBtnClick()
{
    // Only a completed dialog marks the page as logged in; the state is redrawn either way.
    if (m_accounts && tMqttLogin::Execute(*m_accounts, this))
        m_loggedIn = true;
    ShowMqttState();
}

void tSetupPgMqtt::MqttRegBtnClick()
{
    if (m_accounts && tMqttRegistration::Execute(*m_accounts, this))
        m_loggedIn = true;
    ShowMqttState();
}

void tSetupPgMqtt::MqttSelSenderBtnClick()
{
    if (m_accounts && tMqttReceiver::Execute(*m_accounts, this))
        m_loggedIn = true;
    ShowMqttState();
}

void tSetupPgMqtt::MqttProfilBtnClick()
{
    if (m_accounts && tMqttProfil::Execute(*m_accounts, this))
        m_loggedIn = false; // the account is gone
    ShowMqttState();
}

// A forgotten password: the account's e-mail address proves the owner, then a new password is set without the
// old one.
void tSetupPgMqtt::MqttLostPswClick()
{
    // A logged-in sender must log out first, and the logout button gets the focus to show how.
    if (IsMqttSender()) {
        m_mqttLogoutBtn->setFocus();
        InfoBox("Elveszett jelszó kereséséhez először jelentkezzen ki!");
    } else if (m_accounts) {
        const std::string name = UiServices().InputBox("Elfelejtett jelszó", "Felhasználónév:", "");
        // An empty name, as from a cancelled input box, does nothing further.
        const tMqttUserRec *user = name.empty() ? nullptr : m_accounts->FindUser(name);
        if (!name.empty() && !user)
            ErrorBox("A felhasználónév \"" + name + "\" nem található!");
        const tMqttUserRec account = user ? *user : tMqttUserRec{};
        // The account is copied so that its name and e-mail address stay at hand for the
        // verification.
        if (user && m_accounts->VerifyEmail(tMqttVerify::LostPassword, account.UserName, account.Email)) {
            // The user name is set before the password dialog so that the new password goes to
            // this account.
            m_broker->UserName = account.UserName;
            // An empty result means no password was set, and the user name is cleared again so the
            // page stays logged out.
            if (tMqttPsw::Execute(*m_accounts, this, false).empty())
                m_broker->UserName.clear();
            else
                m_loggedIn = true;
        }
    }
    ShowMqttState();
}

void tSetupPgMqtt::MqttLogoutBtnClick()
{
    // Logging out clears user name, password and channel together.
    SetLogin({}, {}, {});
    m_loggedIn = false;
    ShowMqttState();
}

void tSetupPgMqtt::MqttCkClick(QAbstractButton *button)
{
    if (m_updatingRadios)
        return;
    // "None" clears the login. "Send" opens the login only for a non-sender while logging in is
    // allowed. "Receive" opens the sender choice unless the page already receives.
    if (button == m_mqttNoCk)
        SetLogin({}, {}, {});
    else if (button == m_mqttSendCk && !IsMqttSender() && m_mqttLoginBtn->isEnabled())
        MqttLoginBtnClick(); // as its button would: not while the account list is fetched
    else if (button == m_mqttRecCk && m_state != Receiver && m_mqttSelSenderBtn->isEnabled())
        MqttSelSenderBtnClick();
    // Redrawing also puts the radio back to the real state when a dialog was cancelled or the
    // click was ignored.
    ShowMqttState();
}
