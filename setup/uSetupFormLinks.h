#pragma once
// The link pages of the settings dialog: the machine's role and the forced options ("Vetítés"), the local link
// to the projector PCs ("Helyi hálózat") and the internet link through the broker ("Internetes kapcsolat").

#include "setup/uSetupForm.h"

#include <array>
#include <functional>
#include <string>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class tMQTT_IO;
class tMqttAccounts;

class tSetupPgMode : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupPgMode(QWidget *parent = nullptr);

    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;

    // The role radio's index: 0 stand-alone, 1 controller, 2 projector; −1 with none chosen.
    int Mode() const;
    void SetMode(int mode);

private:
    QButtonGroup *m_modeBtn;
    QCheckBox *m_dualOnControlCk;
    QCheckBox *m_scholaCk, *m_korusCk, *m_akkordCk, *m_tavAkkordCk, *m_kottaCk, *m_tavKottaCk;
};

class tSetupPgNet : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupPgNet(QWidget *parent = nullptr);

    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;

    // The directory chooser (caption, start folder) → the chosen folder, empty when cancelled.
    void SetFolderChooser(std::function<std::string(const std::string &caption, const std::string &start)> choose)
    {
        m_chooseFolder = std::move(choose);
    }
    // DirEd and its button follow NetDirBtn, the address and port edits follow NetIpBtn.
    void UpdateNetControls();
    void FollowControls() override { UpdateNetControls(); }
    bool NetIpChecked() const;
    bool NetNoChecked() const;
    // No local link: what OK makes of a TCP link without an address.
    void CheckNetNo();
    // A receive port in any role but the controller's, or any projector address typed.
    bool IsNetAddressSet() const;
    void NetDirBtnClick();
    void NetIpBtnClick();
    void DirSelBtnClick();

private:
    QRadioButton *m_netNoBtn, *m_netDirBtn, *m_netIpBtn;
    QLineEdit *m_dirEd;
    QPushButton *m_dirSelBtn;
    std::array<QLineEdit *, 6> m_ipNumEd{}, m_ipPortEd{};
    QLineEdit *m_ipRecPortEd;
    std::function<std::string(const std::string &, const std::string &)> m_chooseFolder;
};

// The internet page acts at once on the broker client's login through the account dialogs; the dialog puts the
// login back on Cancel and stores it at OK when it is to be remembered. Each opening fetches the account list
// first; the account buttons wait for it.
class tSetupPgMqtt : public tSetupPage {
    Q_OBJECT
public:
    enum tState { LoggedOut = 0, Sender = 2, Receiver = 3 };
    static constexpr int kListRetries = 4;

    explicit tSetupPgMqtt(QWidget *parent = nullptr);
    ~tSetupPgMqtt() override;

    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;

    // The run's broker accounts and their broker client; without them the page shows the logged-out state.
    void SetAccounts(tMqttAccounts *accounts);
    // The dialog's state: the login it remembered when it opened, and whether OK keeps it for the next start.
    void Attach(tSetupForm &form) override;
    void SetLogic(tSetupLogic *logic) { m_logic = logic; }
    void ShowMqttState();
    bool IsMqttSender() const { return m_state == Sender; }
    int State() const { return m_state; }
    // −1 when no account-list fetch runs, else its retries so far.
    int ListCounter() const { return m_listCounter; }

    void MqttLoginBtnClick();
    void MqttRegBtnClick();
    void MqttProfilBtnClick();
    void MqttSelSenderBtnClick();
    void MqttLostPswClick();
    void MqttLogoutBtnClick();
    void MqttCkClick(QAbstractButton *button);

private:
    void StartListFetch();
    void MqttListDone();
    void DialogFinished();
    void SetLogin(const std::string &user, const std::string &password, const std::string &channel);

    tSetupLogic *m_logic = nullptr;
    tMqttAccounts *m_accounts = nullptr;
    tMQTT_IO *m_broker = nullptr;
    QLabel *m_mqttState;
    QPushButton *m_mqttLoginBtn, *m_mqttRegBtn, *m_mqttProfilBtn, *m_mqttLostPsw, *m_mqttLogoutBtn,
        *m_mqttSelSenderBtn;
    QButtonGroup *m_mqttCk;
    QRadioButton *m_mqttNoCk, *m_mqttSendCk, *m_mqttRecCk;
    QCheckBox *m_mqttAlwaysCk;

    bool m_loggedIn = false;
    int m_state = LoggedOut;
    bool m_updatingRadios = false;
    int m_listCounter = -1;
    std::string m_listText = "Kapcsolatra várunk...";
};
