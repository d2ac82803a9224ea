/*
 * Guards protected profiles with their passwords and chooses the profile to start with.
 * CheckProfilPsw keeps asking through the given prompt function until the password matches or the
 * prompt is cancelled; the one-argument form asks with GetPsw. ChooseStart decides between the
 * list and entering one profile directly. The form's Execute either checks that one profile's
 * password or fills the list and runs modally. OK, a double-click and Enter (caught by the event
 * filter) all lead to OkBtnClick, which accepts only after the check passes.
 */
#include "setup/uSelectProfil.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "platform/gui/uDialogRunner.h"
#include "setup/uGetPsw.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

bool CheckProfilPsw(const tProfil &profil, const tAskPsw &askPsw)
{
    // An unprotected profile is entered with no prompt at all.
    if (!(profil.Flags & ProfilRight::Password))
        return true;
    for (;;) {
        std::optional<std::string> typed = askPsw(profil.Name);
        if (!typed)
            return false;
        const bool matches = PasswordMatches(profil.Psw, *typed);
        // The typed copy is wiped straight after the comparison, before the branch, so it is wiped
        // on a match and a mismatch alike.
        WipePassword(*typed);
        if (matches)
            return true;
        StopBox("Hibás jelszó!");
    }
}

bool CheckProfilPsw(const tProfil &profil)
{
    return CheckProfilPsw(profil, GetPsw);
}

tStartChoice ChooseStart(int profilCount, int startIndex)
{
    // Example: 3 profiles and start -1 give the list; 1 profile and start -1 give direct entry of
    // profile 0.
    if (profilCount >= 2 && startIndex < 0)
        return {true, 0};
    // Example: 3 profiles and start 5 fail InRange(5, 0, 2), so profile 0 is entered; with 0
    // profiles InRange(0, 0, -1) fails as well and the index is 0.
    return {false, InRange(startIndex, 0, profilCount - 1) ? startIndex : 0};
}

// ---- the list

tSelectProfilForm::tSelectProfilForm(const tProfiles &profiles, QWidget *parent)
    : QDialog(parent), m_profiles(profiles), m_profilLst(new QListWidget(this))
{
    setObjectName("SelectProfilForm");
    setWindowTitle("Válasszon profilt!");
    m_profilLst->setObjectName("ProfilLst");
    m_profilLst->installEventFilter(this);
    connect(m_profilLst, &QListWidget::itemDoubleClicked, this, &tSelectProfilForm::OkBtnClick);

    const tDialogButtons buttons = CreateDialogButtons(*this, "Mégsem");
    connect(buttons.OkBtn, &QPushButton::clicked, this, &tSelectProfilForm::OkBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_profilLst);
    layout->addLayout(buttons.Row);
    setFixedSize(260, 240);
}

int tSelectProfilForm::Execute(int startIndex)
{
    const tStartChoice choice = ChooseStart(int(m_profiles.size()), startIndex);
    if (!choice.ShowList) {
        if (m_profiles.empty()) // the settings always hold one profile at least
            return -1;
        // A wrong password loops inside CheckProfilPsw, so only a cancelled prompt gives -1 here.
        return CheckProfilPsw(m_profiles[size_t(choice.Index)]) ? choice.Index : -1;
    }
    m_profilLst->clear();
    for (const tProfil &profil : m_profiles)
        m_profilLst->addItem(QStr(profil.Name));
    m_profilLst->setCurrentRow(0);
    m_profilLst->setFocus();
    // accept() comes only from OkBtnClick after a passed check, so the current row is a checked
    // profile.
    return RunDialog(*this) == QDialog::Accepted ? m_profilLst->currentRow() : -1;
}

void tSelectProfilForm::OkBtnClick()
{
    const int row = m_profilLst->currentRow();
    // currentRow() is -1 when no row is selected; InRange rejects it before any indexing.
    if (InRange(row, 0, int(m_profiles.size()) - 1) && CheckProfilPsw(m_profiles[size_t(row)]))
        accept();
}

bool tSelectProfilForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the list chooses, as OK does (the list would otherwise keep the key).
    if (watched == m_profilLst && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OkBtnClick();
            // Returning true consumes the key, so the list does not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int SelectProfil(const tGlobals &globals, int startIndex)
{
    tSelectProfilForm form(globals.Profiles());
    return form.Execute(startIndex);
}
