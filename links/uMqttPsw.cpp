/*
 * Sets a new password for the broker client's user name. With checkOld, the typed current password
 * must match the stored one; without it, the old field is disabled and masked. The new password is
 * checked, typed twice, stored in the broker client and sent by a SetPassword operation. On
 * success the dialog accepts and Execute returns the stored password cut to 255 bytes; on failure
 * the whole login is cleared.
 */
#include "links/uMqttPsw.h"

#include "core/uRoutines.h"
#include "links/uMQTT_IOAccounts.h"
#include "platform/gui/uDialogRunner.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::string tMqttPsw::Execute(tMqttAccounts &accounts, QWidget *parent, bool checkOld)
{
    tMqttPsw dialog(accounts, parent, checkOld);
    if (RunDialog(dialog) != QDialog::Accepted)
        return {};
    // This is read after the dialog closes: it is the password OkBtnClick stored, which stays only
    // when the operation succeeded.
    return CutUtf8(accounts.Io().Password, 255);
}

tMqttPsw::tMqttPsw(tMqttAccounts &accounts, QWidget *parent, bool checkOld)
    : tMqttDialog(accounts, parent, "tMqttPsw", "Jelszó módosítás")
{
    auto *form = new QFormLayout;
    m_pswOldEd = AddEdit(*form, "PswOldEd", "Régi jelszó:", 0, true);
    m_pswNew1Ed = AddEdit(*form, "PswNew1Ed", "Új jelszó:", 30, true);
    m_pswNew2Ed = AddEdit(*form, "PswNew2Ed", "Jelszó újra:", 30, true);
    m_showPswCk = AddShowPsw("Jelszó megjelenítése", {m_pswOldEd, m_pswNew1Ed, m_pswNew2Ed});
    form->addRow(QString(), m_showPswCk);
    if (!checkOld) {
        m_pswOldEd->setEnabled(false);
        // The asterisks only fill the disabled field; OkBtnClick skips the old-password check
        // because the field is disabled, not because of its text.
        m_pswOldEd->setText("******");
    }

    const tDialogButtons buttons = CreateDialogButtons(*this, "Mégsem");
    m_okBtn = buttons.OkBtn;
    connect(m_okBtn, &QPushButton::clicked, this, &tMqttPsw::OkBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.Row);
}

void tMqttPsw::OkBtnClick()
{
    if (m_pswOldEd->isEnabled() && StdStr(m_pswOldEd->text()) != Io().Password) {
        // The pause before and after the refusal slows down repeated tries at the old password.
        Accounts().Pause(tMqttAccounts::kPauseMs);
        Refuse(m_pswOldEd, "A régi jelszó nem egyezik!");
        Accounts().Pause(tMqttAccounts::kPauseMs);
        return;
    }
    const std::string password = StdStr(m_pswNew1Ed->text());
    if (const std::string error = tMqttAccounts::CheckPassword(password); !error.empty())
        return Refuse(m_pswNew1Ed, "Jelszó hiba: " + error);
    if (m_pswNew2Ed->text() != m_pswNew1Ed->text())
        return Refuse(m_pswNew2Ed, "A két jelszó nem egyezik!");
    // The new password is stored before the operation starts, because RunOperation gets only the
    // mode and the controls.
    Io().Password = password;
    // The old-password edit stays as it was: disabled without the check.
    std::vector<QWidget *> inputs{m_pswNew1Ed, m_pswNew2Ed, m_showPswCk, m_okBtn};
    if (m_pswOldEd->isEnabled())
        inputs.push_back(m_pswOldEd);
    RunOperation(tMqttMode::SetPassword, inputs);
}

void tMqttPsw::OperationEnded(bool ok)
{
    if (ok) {
        InfoBox("Jelszó sikeresen megváltoztatva.");
        accept();
        return;
    }
    Io().UserName.clear();
    Io().Password.clear();
    ErrorBox("Jelszóváltás nem sikerült!\r" + Io().LastError());
}
