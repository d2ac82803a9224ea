#pragma once
// Changing the logged-in internet account: its password, e-mail address or name, or deleting it. Each change is
// confirmed by a code mailed to the account's address.

#include "links/uMqttDialog.h"

class QPushButton;

class tMqttProfil : public tMqttDialog {
    Q_OBJECT
public:
    // The dialog's result after the account was deleted.
    static constexpr int kDeleted = 2;

    // Runs the dialog for the broker client's login; true when the account was deleted (the broker client's
    // login is then empty).
    static bool Execute(tMqttAccounts &accounts, QWidget *parent);

    tMqttProfil(tMqttAccounts &accounts, QWidget *parent);
    void ModPswBtnClick();
    void ModEmailBtnClick();
    void ModNameBtnClick();
    void DelUserBtnClick();

protected:
    void OperationEnded(bool ok) override;

private:
    bool LoggedIn();
    void Run(tMqttMode mode);

    QPushButton *m_modPswBtn;
    QPushButton *m_modEmailBtn;
    QPushButton *m_modNameBtn;
    QPushButton *m_delUserBtn;
    tMqttMode m_mode;
};
