/*
 * Asks for an account name and password and has the broker test them before the dialog closes as
 * accepted. The login button checks both locally, stores them in the broker client and starts a
 * TestLogin operation. OperationEnded then either accepts, or clears the stored pair and refuses
 * with the broker client's last error, so a refused attempt leaves no login behind.
 */
#include "links/uMqttLogin.h"

#include "core/uRoutines.h"
#include "links/uMQTT_IOAccounts.h"
#include "platform/gui/uDialogRunner.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool tMqttLogin::Execute(tMqttAccounts &accounts, QWidget *parent)
{
    tMqttLogin dialog(accounts, parent);
    return RunDialog(dialog) == QDialog::Accepted;
}

tMqttLogin::tMqttLogin(tMqttAccounts &accounts, QWidget *parent)
    : tMqttDialog(accounts, parent, "tMqttLogin", "Internet bejelentkezés")
{
    auto *form = new QFormLayout;
    m_userEd = AddEdit(*form, "UserEd", "&Név:", 0, false);
    m_pswEd = AddEdit(*form, "PswEd", "&Jelszó:", 0, true);
    m_showPswCk = AddShowPsw("Jelszó &megjelenítése", {m_pswEd});
    form->addRow(QString(), m_showPswCk);

    const tDialogButtons buttons = CreateDialogButtons(*this, "Még&sem");
    m_loginBtn = buttons.OkBtn;
    m_loginBtn->setObjectName("LoginBtn");
    m_loginBtn->setText("&Login");
    connect(m_loginBtn, &QPushButton::clicked, this, &tMqttLogin::LoginBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.Row);
}

void tMqttLogin::LoginBtnClick()
{
    // The name is trimmed but the password is taken as typed, so leading or trailing spaces stay
    // part of it.
    const std::string name = Trim(StdStr(m_userEd->text()));
    const std::string password = StdStr(m_pswEd->text());
    if (const std::string error = tMQTT_IO::CheckUserName(name); !error.empty())
        return Refuse(m_userEd, "Felhasználónév hiba: " + error);
    if (const std::string error = tMqttAccounts::CheckPassword(password); !error.empty())
        return Refuse(m_pswEd, "Jelszó hiba: " + error);
    // These are set before the operation starts, because RunOperation gets only a mode and the
    // controls, nothing that carries the login.
    Io().UserName = name;
    Io().Password = password;
    RunOperation(tMqttMode::TestLogin, {m_userEd, m_pswEd, m_showPswCk, m_loginBtn});
}

void tMqttLogin::OperationEnded(bool ok)
{
    if (ok) {
        accept();
        return;
    }
    // Both are cleared so that a login the broker refused does not stay the client's.
    Io().UserName.clear();
    Io().Password.clear();
    Refuse(m_userEd, "Bejelentkezés nem sikerült! Jól adta meg a nevet/jelszót?\r" + Io().LastError());
}
