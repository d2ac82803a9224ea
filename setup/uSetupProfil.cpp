/*
 * Edits one profile's name, rights and password in a dialog. tSetupProfilLogic holds the working
 * rights word and the two typed password entries apart from any widget. The form turns each check
 * box click into SetRight through kBoxRights, and Refresh then copies the resulting rights back to
 * every box, since one click may tick or untick others. tPswEdit records whether the operator
 * touched a password field, and OkBtnClick hands only touched fields to the logic before checking
 * that they match. Execute rebuilds the logic from the profile, writes into the profile only when
 * the dialog is accepted, and wipes the typed entries and fields either way.
 */
#include "setup/uSetupProfil.h"

#include "core/uRoutines.h"
#include "platform/gui/uDialogRunner.h"
#include "setup/uGetPsw.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The rights that cannot stand without OwnSettings: setting any of them adds OwnSettings, and
// clearing OwnSettings clears all three.
constexpr uint32_t kNeedOwnSettings =
    ProfilRight::OtherProfiles | ProfilRight::ManageProfiles | ProfilRight::Hardware;

} // namespace

// ---- the logic

tSetupProfilLogic::tSetupProfilLogic(const tProfil &profil)
    : m_rights(profil.Flags)
{
    // Bit 0 changes nothing itself but runs the rules over the flags read from the profile, so a
    // stored word with Hardware and no OwnSettings gains OwnSettings, and the general profile
    // loses Password.
    SetRight(0, true);
}

void tSetupProfilLogic::SetRight(uint32_t bit, bool on)
{
    if (on) {
        m_rights |= bit;
        if (m_rights & kNeedOwnSettings)
            m_rights |= ProfilRight::OwnSettings;
    } else {
        // Example: clearing OwnSettings while OtherProfiles and Hardware are set leaves neither of
        // them; clearing Hardware alone keeps OwnSettings.
        m_rights &= ~bit;
        if (!(m_rights & ProfilRight::OwnSettings))
            m_rights &= ~kNeedOwnSettings;
    }
    // Everyone may enter the general profile: it cannot be protected, also when a file says otherwise.
    if (IsGeneral())
        m_rights &= ~ProfilRight::Password;
}

void tSetupProfilLogic::SetEntry(int index, std::string text)
{
    // The previous text goes through WipePassword before it is replaced, and the entry counts as
    // edited even when the new text equals the old one.
    WipePassword(m_entries[size_t(index)]);
    m_entries[size_t(index)] = std::move(text);
    m_edited[size_t(index)] = true;
}

bool tSetupProfilLogic::EntriesMatch() const
{
    // With neither entry edited the stored password stays, so there is nothing to compare; once
    // one is edited both are compared, and an untouched entry of a fresh logic is empty.
    return !Edited() || m_entries[0] == m_entries[1];
}

void tSetupProfilLogic::Store(tProfil &profil, const std::string &name)
{
    profil.Name = name;
    // This runs before Flags is overwritten, so profil.Flags still tells whether the profile was
    // protected before the dialog.
    if (m_rights & ProfilRight::Password) {
        // Untouched entries keep the password; a profile protected only now starts with the empty one.
        if (Edited())
            profil.Psw = MakePasswordCheck(m_entries[0]);
        else if (!(profil.Flags & ProfilRight::Password))
            profil.Psw = MakePasswordCheck({});
    }
    profil.Flags = m_rights;
    WipeEntries();
}

void tSetupProfilLogic::WipeEntries()
{
    for (std::string &entry : m_entries)
        WipePassword(entry);
    m_edited = {};
}

// ---- the password edit

tPswEdit::tPswEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    // textEdited fires only for operator edits, not for clear() or setText, so Reset never marks
    // the edit.
    connect(this, &QLineEdit::textEdited, this, &tPswEdit::MarkEdited);
    Reset();
}

void tPswEdit::Reset()
{
    clear();
    m_edited = false;
    // The placeholder makes an untouched edit look filled while its text is actually empty.
    setPlaceholderText(QString(8, QChar(0x25CF))); // the bullets a password edit shows
}

void tPswEdit::keyPressEvent(QKeyEvent *event)
{
    // Deleting in the untouched edit clears the password, though the text does not change.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        MarkEdited();
    QLineEdit::keyPressEvent(event);
}

void tPswEdit::MarkEdited()
{
    // Only the first edit changes state; later calls return at once.
    if (m_edited)
        return;
    m_edited = true;
    setPlaceholderText({});
}

// ---- the form

tSetupProfilForm::tSetupProfilForm(QWidget *parent)
    : QDialog(parent), m_namEd(new QLineEdit(this)), m_defLbl(new QLabel(this)), m_capsLockGrp(new tCapsLockHint(this))
{
    setObjectName("SetupProfilForm");
    setWindowTitle("Profil");
    m_namEd->setObjectName("NamEd");
    m_defLbl->setObjectName("DefLbl");
    m_defLbl->setText("Ez a mindenki számára elérhető általános profil");
    m_defLbl->setStyleSheet("background: #00C000; color: white; padding: 3px;");

    // Labels and object names follow the order of kBoxRights, so box i shows right kBoxRights[i]
    // and the last box is the password box that Execute disables for the general profile.
    const std::array<std::pair<const char *, const char *>, 6> boxes{{
        {"ModCb", "&Módosíthat"},
        {"ModOtherCb", "Más profilok &beállítását is módosíthatja"},
        {"ModHwCb", "&Hardver-beállításokat is módosíthat"},
        {"ModProfilCb", "&Profilokat létrehozhat/módosíthat/törölhet"},
        {"SwitchCb", "Más profilra át&válthat"},
        {"PswCb", "&Jelszóval védve"},
    }};
    auto *layout = new QVBoxLayout(this);
    auto *name = new QFormLayout;
    name->addRow("Név:", m_namEd);
    layout->addLayout(name);
    layout->addWidget(m_defLbl);
    for (size_t i = 0; i < boxes.size(); ++i) {
        m_boxes[i] = new QCheckBox(boxes[i].second, this);
        m_boxes[i]->setObjectName(boxes[i].first);
        // The index is captured by value so each box reports its own position; clicked is emitted
        // only for user clicks, not for the setChecked calls in Refresh, so Refresh does not loop
        // back here.
        connect(m_boxes[i], &QCheckBox::clicked, this, [this, i](bool on) { RightClicked(i, on); });
        layout->addWidget(m_boxes[i]);
    }
    auto *passwords = new QFormLayout;
    for (size_t i = 0; i < m_pswEds.size(); ++i) {
        m_pswEds[i] = new tPswEdit(this);
        m_pswEds[i]->setObjectName(i == 0 ? "PswEd1" : "PswEd2");
        passwords->addRow(i == 0 ? "J&elszó:" : "Jelszó mégegys&zer:", m_pswEds[i]);
    }
    layout->addLayout(passwords);
    layout->addWidget(m_capsLockGrp);

    const tDialogButtons buttons = CreateDialogButtons(*this, "Még&sem");
    connect(buttons.OkBtn, &QPushButton::clicked, this, &tSetupProfilForm::OkBtnClick);
    layout->addLayout(buttons.Row);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_capsLockGrp->Start(); // polls while the form exists
}

bool tSetupProfilForm::Execute(tProfil &profil)
{
    // A fresh logic on every call: the rights come from this profile and both entries start empty
    // and unedited.
    m_logic = tSetupProfilLogic(profil);
    m_namEd->setText(QStr(profil.Name));
    m_defLbl->setVisible(m_logic.IsGeneral());
    m_boxes.back()->setEnabled(!m_logic.IsGeneral());
    for (tPswEdit *edit : m_pswEds)
        edit->Reset();
    Refresh();
    const bool ok = RunDialog(*this) == QDialog::Accepted;
    if (ok)
        m_logic.Store(profil, StdStr(m_namEd->text()));
    // Runs after both outcomes, so a cancelled dialog also drops the typed passwords.
    m_logic.WipeEntries();
    for (tPswEdit *edit : m_pswEds)
        edit->Reset();
    return ok;
}

void tSetupProfilForm::RightClicked(size_t box, bool on)
{
    m_logic.SetRight(kBoxRights[box], on);
    // Refresh follows because SetRight may have added or removed other rights; focus moves to the
    // first password field only when the box was ticked in a shown dialog.
    Refresh();
    if (kBoxRights[box] == ProfilRight::Password && on && isVisible())
        m_pswEds[0]->setFocus();
}

void tSetupProfilForm::Refresh()
{
    for (size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setChecked(m_logic.Rights() & kBoxRights[i]);
    for (tPswEdit *edit : m_pswEds)
        edit->setEnabled(m_logic.Rights() & ProfilRight::Password);
}

void tSetupProfilForm::OkBtnClick()
{
    // Untouched fields are not passed on, so their entries stay unedited and Store keeps the
    // stored password.
    for (size_t i = 0; i < m_pswEds.size(); ++i)
        if (m_pswEds[i]->Edited())
            m_logic.SetEntry(int(i), StdStr(m_pswEds[i]->text()));
    if (!m_logic.EntriesMatch()) {
        StopBox("A jelszó ismétlése eltér!");
        // The dialog stays open with focus on the repeat field; accept() is reached only when the
        // entries match.
        m_pswEds[1]->setFocus();
        return;
    }
    accept();
}
