#pragma once
// Registering a new internet account: name, e-mail address and password checked here, the address verified by a
// mailed code, then the account made at the broker.

#include "links/uMqttDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class tMqttRegistration : public tMqttDialog {
    Q_OBJECT
public:
    // Runs the dialog; true when the account was made (its name and password are then the broker client's).
    static bool Execute(tMqttAccounts &accounts, QWidget *parent);

    tMqttRegistration(tMqttAccounts &accounts, QWidget *parent);
    void RegBtnClick();

protected:
    void OperationEnded(bool ok) override;

private:
    // The first rule the inputs break, with the control to focus; none when all hold.
    bool CheckInputs();

    QLineEdit *m_userEd;
    QLineEdit *m_emailEd;
    QLineEdit *m_psw1Ed;
    QLineEdit *m_psw2Ed;
    QCheckBox *m_showPswCk;
    QCheckBox *m_gdprCk;
    QLabel *m_gdprLink;
    QPushButton *m_regBtn;
};
