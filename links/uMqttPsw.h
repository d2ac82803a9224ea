#pragma once
// Setting a new password for the logged-in internet account: after the current one, or after a forgotten
// password has been verified by a mailed code.

#include "links/uMqttDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

class tMqttPsw : public tMqttDialog {
    Q_OBJECT
public:
    // Runs the dialog for the broker client's user name; with checkOld the current password must be typed.
    // Returns the new password (at most 255 bytes) once the broker took it, else empty.
    static std::string Execute(tMqttAccounts &accounts, QWidget *parent, bool checkOld);

    tMqttPsw(tMqttAccounts &accounts, QWidget *parent, bool checkOld);
    void OkBtnClick();

protected:
    void OperationEnded(bool ok) override;

private:
    QLineEdit *m_pswOldEd;
    QLineEdit *m_pswNew1Ed;
    QLineEdit *m_pswNew2Ed;
    QCheckBox *m_showPswCk;
    QPushButton *m_okBtn;
};
