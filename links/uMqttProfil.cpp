/*
 * Offers changes to the logged-in account: its password, e-mail address and name, and its
 * deletion. Each button first checks that the broker client holds a full login. The e-mail, name
 * and delete buttons then check their input against the fetched account list, confirm it with a
 * code mailed by VerifyEmail, store the new value in the broker client and start the matching
 * operation. The password change opens its own dialog instead. OperationEnded reports according to
 * m_mode, and only a successful deletion closes the dialog with kDeleted, which Execute turns into
 * true.
 */
#include "links/uMqttProfil.h"

#include "core/uRoutines.h"
#include "links/uMQTT_IOAccounts.h"
#include "links/uMqttPsw.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/uUiServices.h"

#include <QGridLayout>
#include <QPushButton>

bool tMqttProfil::Execute(tMqttAccounts &accounts, QWidget *parent)
{
    tMqttProfil dialog(accounts, parent);
    // The close button rejects, so only the done(kDeleted) after a successful deletion makes this
    // true.
    return RunDialog(dialog) == kDeleted;
}

tMqttProfil::tMqttProfil(tMqttAccounts &accounts, QWidget *parent)
    : tMqttDialog(accounts, parent, "tMqttProfil", "Profil módosítás"), m_mode(tMqttMode::ChangeEmail)
{
    // With autoDefault off, Enter does not press whichever button has focus, the deletion button
    // included.
    const auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_modPswBtn = button("ModPswBtn", "Jelszó módosítás");
    m_modEmailBtn = button("ModEmailBtn", "Email módosítás");
    m_modNameBtn = button("ModNameBtn", "Felh.név módosítás");
    m_delUserBtn = button("DelUserBtn", "FELH. TÖRLÉSE");
    QPushButton *closeBtn = button("CloseBtn", "Be&zár");
    connect(m_modPswBtn, &QPushButton::clicked, this, &tMqttProfil::ModPswBtnClick);
    connect(m_modEmailBtn, &QPushButton::clicked, this, &tMqttProfil::ModEmailBtnClick);
    connect(m_modNameBtn, &QPushButton::clicked, this, &tMqttProfil::ModNameBtnClick);
    connect(m_delUserBtn, &QPushButton::clicked, this, &tMqttProfil::DelUserBtnClick);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_modPswBtn, 0, 0);
    layout->addWidget(m_modEmailBtn, 1, 0);
    layout->addWidget(m_modNameBtn, 2, 0);
    layout->addWidget(m_delUserBtn, 0, 1);
    layout->addWidget(closeBtn, 2, 1);
}

bool tMqttProfil::LoggedIn()
{
    // Both must be set: a receiver's login, as the receiver dialog leaves it, has a user name but
    // an empty password, and that login cannot be changed here.
    if (!Io().UserName.empty() && !Io().Password.empty())
        return true;
    InfoBox("Módosításhoz először jelentkezzen be!");
    return false;
}

// The delete button is disabled too: a second operation started meanwhile would cut the running one off.
void tMqttProfil::Run(tMqttMode mode)
{
    m_mode = mode;
    RunOperation(mode, {m_modPswBtn, m_modEmailBtn, m_modNameBtn, m_delUserBtn});
}

void tMqttProfil::ModPswBtnClick()
{
    if (LoggedIn())
        tMqttPsw::Execute(Accounts(), this, true);
}

void tMqttProfil::ModEmailBtnClick()
{
    if (!LoggedIn())
        return;
    // The current address comes from the fetched account list; a name missing from that list ends
    // here with an error.
    const tMqttUserRec *account = Accounts().FindUser(Io().UserName);
    if (!account)
        return (void)ErrorBox("Felhasználó nem található!");
    const std::string current = account->Email;
    const std::string password =
        UiServices().PasswordBox("Bejelentkezési jelszó", "Biztonsági okból adja meg a jelszavát:");
    // An empty answer counts as cancelled, with no message.
    if (password.empty())
        return;
    // The typed password is compared with the stored login, not sent to the broker.
    if (password != Io().Password)
        return (void)ErrorBox("Hibás jelszó!");
    const std::string email = Trim(UiServices().InputBox("Email változtatás", "Adja meg az új email-címet:", current));
    // A blank or unchanged address means there is nothing to do.
    if (email.empty() || email == current)
        return;
    if (const std::string error = tMqttAccounts::CheckEmail(email); !error.empty())
        return (void)ErrorBox("Email hiba: " + error);
    // Addresses are compared byte for byte against every account in the list.
    for (const tMqttUserRec &user : Accounts().Users())
        if (user.Email == email)
            return (void)ErrorBox("Ez az email már a rendszerben van. Adjon meg másikat!");
    // The code goes to the new address; if the check fails, the broker client is left unchanged.
    if (!Accounts().VerifyEmail(tMqttVerify::ChangeEmail, Io().UserName, email))
        return;
    Io().Email = email;
    Run(tMqttMode::ChangeEmail);
}

void tMqttProfil::ModNameBtnClick()
{
    if (!LoggedIn())
        return;
    const tMqttUserRec *account = Accounts().FindUser(Io().UserName);
    if (!account)
        return (void)ErrorBox("A felhasználónév nem található a rendszerben!?");
    const std::string current = account->UserName;
    const std::string address = account->Email;
    const std::string name = Trim(UiServices().InputBox(
        "Felhasználónév változtatás",
        "FIGYELEM! A név megváltoztatása után a vetítést fogadókat újra be kell állítani az új névre!", current));
    if (name.empty() || name == current)
        return;
    if (const std::string error = tMQTT_IO::CheckUserName(name); !error.empty())
        return (void)ErrorBox("Névhiba: " + error);
    if (Accounts().FindUser(name))
        return (void)ErrorBox("Ez a felhasználónév már foglalt!");
    // The check uses the new name but the account's current address, the only address it has.
    if (!Accounts().VerifyEmail(tMqttVerify::Rename, name, address))
        return;
    // The new name goes into NewUserName while UserName keeps the current one.
    Io().NewUserName = name;
    Run(tMqttMode::Rename);
}

void tMqttProfil::DelUserBtnClick()
{
    if (!LoggedIn())
        return;
    const tMqttUserRec *account = Accounts().FindUser(Io().UserName);
    if (!account)
        return (void)ErrorBox("A felhasználónév \"" + Io().UserName + "\" nem található!");
    if (!Accounts().VerifyEmail(tMqttVerify::Delete, Io().UserName, std::string(account->Email)))
        return;
    Run(tMqttMode::Delete);
}

void tMqttProfil::OperationEnded(bool ok)
{
    const std::string error = Io().LastError();
    // m_mode is the mode Run last started. Any mode other than ChangeEmail and Rename is taken as
    // Delete, the only other mode Run is given.
    switch (m_mode) {
    case tMqttMode::ChangeEmail:
        ok ? InfoBox("Email sikeresen megváltoztatva.") : ErrorBox("Email módosítás sikertelen!\r" + error);
        break;
    case tMqttMode::Rename:
        ok ? InfoBox("Név sikeresen megváltoztatva.") : ErrorBox("Név módosítás sikertelen!\r" + error);
        break;
    default:
        if (!ok) {
            ErrorBox("Felhasználó törlés sikertelen!\r" + error);
            break;
        }
        InfoBox("Felhasználó törölve.");
        // The dialog closes with kDeleted so that Execute reports the deletion.
        done(kDeleted);
        break;
    }
}
