#pragma once
// The internet login: a user name and password, tested against the broker before they are kept.

#include "links/uMqttDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class tMqttLogin : public tMqttDialog {
    Q_OBJECT
public:
    // Runs the dialog; true when the broker took the login, which then stays in the broker client's user name
    // and password.
    static bool Execute(tMqttAccounts &accounts, QWidget *parent);

    tMqttLogin(tMqttAccounts &accounts, QWidget *parent);
    void LoginBtnClick();

protected:
    void OperationEnded(bool ok) override;

private:
    QLineEdit *m_userEd;
    QLineEdit *m_pswEd;
    QCheckBox *m_showPswCk;
    QPushButton *m_loginBtn;
};
