/*
 * Registers a new account. The button runs CheckInputs, which refuses at the first broken rule and
 * focuses that control. It then has a code mailed to the address by VerifyEmail. Only after that
 * are the name, password and address stored in the broker client and a Register operation started.
 * OperationEnded accepts on success; otherwise it clears the stored login and channel and shows
 * the last error. One label under the form shows the rules, and another opens the privacy notice
 * from the web service.
 */
#include "links/uMqttRegistration.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "links/uMQTT_IOAccounts.h"
#include "platform/gui/uDialogRunner.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

std::string Lower(const std::string &text)
{
    // Lowercasing goes through QString so that accented letters are folded too, not only ASCII
    // ones.
    return StdStr(QStr(text).toLower());
}

} // namespace

bool tMqttRegistration::Execute(tMqttAccounts &accounts, QWidget *parent)
{
    tMqttRegistration dialog(accounts, parent);
    return RunDialog(dialog) == QDialog::Accepted;
}

tMqttRegistration::tMqttRegistration(tMqttAccounts &accounts, QWidget *parent)
    : tMqttDialog(accounts, parent, "tMqttRegistration", "Internet regisztráció")
{
    auto *form = new QFormLayout;
    m_userEd = AddEdit(*form, "UserEd", "&Név:", 30, false);
    m_userEd->setPlaceholderText("pl. Szent.Anna-kantor");
    m_emailEd = AddEdit(*form, "EmailEd", "&Email:", 50, false);
    m_emailEd->setPlaceholderText("pl. kantor@plebania.hu");
    m_psw1Ed = AddEdit(*form, "Psw1Ed", "&Jelszó:", 30, true);
    m_psw2Ed = AddEdit(*form, "Psw2Ed", "Jelszó &újra:", 30, true);
    m_showPswCk = AddShowPsw("Jelszó &megjelenítése", {m_psw1Ed, m_psw2Ed});
    form->addRow(QString(), m_showPswCk);

    // This text is only shown to the user; CheckUserName, CheckEmail and CheckPassword decide what
    // is accepted.
    auto *rules = new QLabel(
        QString::fromUtf8("- Név 4-30 karakter hosszú, csak angol betűk, számjegyek, pont, kötőjel és aláhúzás "
                          "lehet benne.\r\n- Jelszó: 6-30 karakter, legyen benne kisbetű, nagybetű, szám.\r\n"
                          "- Email: csak a felhasználó megerősítésére kell, nem küldünk reklámot."),
        this);
    rules->setObjectName("RulesPnl");
    rules->setWordWrap(true);
    rules->setFrameShape(QFrame::StyledPanel);

    m_gdprCk = new QCheckBox(QString::fromUtf8("Elfogadom az &Adatvédelmi tájékoztatót"), this);
    m_gdprCk->setObjectName("GdprCk");
    // The privacy notice is a page of the maker's web service; the label opens it in the system's browser.
    const QString notice = QStr(Accounts().Globals().GetWebService()) + "/adatvedelem.html";
    // The address is escaped for the HTML and is also used as the link's visible text.
    m_gdprLink = new QLabel(QString("<a href=\"%1\">%1</a>").arg(notice.toHtmlEscaped()), this);
    m_gdprLink->setObjectName("GdprLink");
    m_gdprLink->setTextFormat(Qt::RichText);
    m_gdprLink->setOpenExternalLinks(true);
    m_gdprLink->setCursor(Qt::PointingHandCursor);

    const tDialogButtons buttons = CreateDialogButtons(*this, "Még&sem");
    m_regBtn = buttons.OkBtn;
    m_regBtn->setObjectName("RegBtn");
    m_regBtn->setText(QString::fromUtf8("&Regisztráció"));
    connect(m_regBtn, &QPushButton::clicked, this, &tMqttRegistration::RegBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_gdprCk);
    layout->addWidget(m_gdprLink);
    layout->addLayout(buttons.Row);
    layout->addWidget(rules);
}

bool tMqttRegistration::CheckInputs()
{
    // The name and address are trimmed while the password is taken as typed; RegBtnClick trims
    // them the same way, so what it stores matches what was checked.
    const std::string name = Trim(StdStr(m_userEd->text()));
    const std::string email = Trim(StdStr(m_emailEd->text()));
    const std::string password = StdStr(m_psw1Ed->text());
    // The format checks run first, then the lookups in the fetched account list, and the consent
    // box comes last.
    if (const std::string error = tMQTT_IO::CheckUserName(name); !error.empty())
        return Refuse(m_userEd, "Felhasználónév hiba: " + error), false;
    if (const std::string error = tMqttAccounts::CheckEmail(email); !error.empty())
        return Refuse(m_emailEd, "Email hiba: " + error), false;
    if (const std::string error = tMqttAccounts::CheckPassword(password); !error.empty())
        return Refuse(m_psw1Ed, "Jelszó hiba: " + error), false;
    if (m_psw2Ed->text() != m_psw1Ed->text())
        return Refuse(m_psw2Ed, "A két jelszó nem egyezik!"), false;
    if (Accounts().FindUser(name))
        return Refuse(m_userEd, "Ez a felhasználónév már létezik a rendszerben, adjon meg másikat!"), false;
    // Addresses are compared without regard to case, so a case variant of an address already taken
    // is refused too.
    for (const tMqttUserRec &user : Accounts().Users())
        if (Lower(user.Email) == Lower(email))
            return Refuse(m_emailEd, "Ez az email-cím már létezik a rendszerben, adjon meg másikat!"), false;
    if (!m_gdprCk->isChecked())
        return Refuse(m_gdprCk, "Kérjük, fogadja el az Adatvédelmi tájékoztatót!"), false;
    return true;
}

void tMqttRegistration::RegBtnClick()
{
    if (!CheckInputs())
        return;
    const std::string name = Trim(StdStr(m_userEd->text()));
    const std::string email = Trim(StdStr(m_emailEd->text()));
    // If the verification fails, the broker client is left untouched.
    if (!Accounts().VerifyEmail(tMqttVerify::Register, name, email))
        return;
    Io().UserName = name;
    Io().Password = StdStr(m_psw1Ed->text());
    Io().Email = email;
    // All the inputs are passed with the operation, together with the registration button.
    RunOperation(tMqttMode::Register, {m_userEd, m_emailEd, m_psw1Ed, m_psw2Ed, m_showPswCk, m_regBtn});
}

void tMqttRegistration::OperationEnded(bool ok)
{
    if (ok) {
        accept();
        return;
    }
    Io().UserName.clear();
    Io().Password.clear();
    // The channel is cleared as well, so a failed registration leaves none of the login behind.
    Io().Channel.clear();
    ErrorBox("Regisztráció nem sikerült!\r" + Io().LastError());
}
