/*
 * Profile actions are split between tProfilPageLogic, which changes the setup logic's working
 * profile list and reports refusals in message boxes, and tProfilPage, which keeps the form's
 * profile combo and the start-profile combo in step with that list. Every combo item i stands for
 * working profile i, and the handlers rely on this. A button handler first has the form store the
 * shown profile, then calls the logic, and updates the combos and reloads a profile only on
 * success. Attach must run before any handler or load, because it creates the logic object and the
 * editor closure it uses.
 */
#include "setup/uSetupFormProfil.h"

#include "core/uRoutines.h"
#include "platform/uUiServices.h"
#include "setup/uSetupProfil.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr char kEmptyName[] = "Nem lehet üres a név!";
constexpr char kSameName[] = "Ez a profilnév már létezik, nem lehet két azonos név!";
constexpr char kLastManager[] =
    "Ne szüntesse meg a profil-módosítási jogot!\rMivel ez az egyetlen profil, amelyből profilokat lehet "
    "létrehozni, módosítani és törölni, nem maradna lehetőség a profilok kezelésére.";
// The texts that begin with a space or a comma are appended to the quoted profile name in
// DelProfil.
constexpr char kDelGeneral[] = " a mindenki számára elérhető általános profil, ne törölje!";
constexpr char kDelLastManager[] = "Ez az egyetlen profil, amelyből profilokat lehet létrehozni, módosítani, törölni! "
                                   "Mielőtt törli, valamelyik másik profilnak adjon profil-beállítási jogot!";
constexpr char kDelActive[] = ", nem törölheti! Váltson át másik profilra.";
constexpr char kDelAsk[] = " a törlésre kijelölt profil. Biztosan törli?";
constexpr char kNoStart[] = "Adja meg az induló profilt!";
constexpr char kLockedStart[] =
    "Olyan induló profilt adott meg, amelyből nem lehet profilt váltani, se jogokat módosítani!\rÍgy a többi "
    "profil nem lesz elérhető.\rAdjon több jogot az induló profilnak, vagy törölje az összes többit!";

std::string Quoted(const std::string &name) { return "\"" + name + "\""; }

} // namespace

bool WarnOwnRights(uint32_t oldRights, uint32_t newRights)
{
    // A right counts as lost only when oldRights has it and newRights does not, and each lost
    // right adds one line. For example, old SwitchProfile|Hardware and new Hardware add only the
    // first line and bring up the question. With nothing lost, no box is shown. The question's
    // default button is No.
    const std::pair<uint32_t, const char *> lost[] = {
        {ProfilRight::SwitchProfile, "\r\t– profilt váltani"},
        {ProfilRight::ManageProfiles, "\r\t– profilt létrehozni/módosítani/törölni"},
        {ProfilRight::Hardware, "\r\t– a hardver-beállításokon változtatni"},
        {ProfilRight::OtherProfiles, "\r\t– mások beállításain módosítani"},
        {ProfilRight::OwnSettings, "\r\t– saját beállításain módosítani"},
    };
    std::string lines;
    for (const auto &[right, line] : lost)
        if ((oldRights & right) && !(newRights & right))
            lines += line;
    if (lines.empty())
        return true;
    return VerifyBox("Korlátozta a saját lehetőségeit!\r\rHa rögzíti a beállításokat, többé nem tud" + lines +
                         ".\r\rFolytassuk?",
                     MsgButtons::YesNo | MsgButtons::DefButton2) == MsgResult::Yes;
}

// ---- tProfilPageLogic

bool tProfilPageLogic::OtherHas(int index, uint32_t right) const
{
    // Returns true when some profile other than the one at index shares a bit with right. With
    // index −1, used for a new profile, every existing profile is tested.
    const tProfiles &working = m_setup.Working();
    for (int i = 0; i < int(working.size()); ++i)
        if (i != index && (working[size_t(i)].Flags & right))
            return true;
    return false;
}

bool tProfilPageLogic::EditProfil(tProfil &p, int index) const
{
    const tProfiles &working = m_setup.Working();
    // The editor is reopened on the profile as last edited, so the operator keeps their input
    // after each refusal. Only the editor's cancel returns false.
    for (;;) {
        if (!m_editor(p))
            return false;
        // The name is trimmed before the checks, so " A " and "A" count as the same name.
        p.Name = Trim(p.Name);
        if (p.Name.empty()) {
            StopBox(kEmptyName);
            continue;
        }
        bool taken = false;
        // The names are compared exactly, skipping the profile's own place. With index −1 every
        // existing name counts.
        for (int i = 0; i < int(working.size()); ++i)
            taken = taken || (i != index && working[size_t(i)].Name == p.Name);
        if (taken) {
            StopBox(kSameName);
            continue;
        }
        // A profile without ManageProfiles passes only when another profile has that right, which
        // keeps at least one managing profile. A new profile passes whenever any existing profile
        // has it.
        if (!(p.Flags & ProfilRight::ManageProfiles) && !OtherHas(index, ProfilRight::ManageProfiles)) {
            StopBox(kLastManager);
            continue;
        }
        // This applies only to the profile the dialog works in. A No reopens the editor and does
        // not cancel.
        if (index == m_setup.ActiveIndex() && !WarnOwnRights(working[size_t(index)].Flags, p.Flags))
            continue;
        return true;
    }
}

bool tProfilPageLogic::NewProfil()
{
    // The new profile starts as a copy of the shown one, so it inherits that profile's settings.
    // The name, rights and password are then reset.
    tProfil p = m_setup.Working()[size_t(m_setup.ShownIndex())];
    p.Name = "Új profil";
    p.Flags = ProfilRight::NewProfile;
    p.Psw.clear(); // the check value of the empty password
    if (!EditProfil(p, -1))
        return false;
    // Each function-key item is replaced by CloneFxxItem's result. This happens only after the
    // edit was accepted.
    for (tFxxItem &item : p.Fxx)
        item = CloneFxxItem(item);
    // The profile is appended, so its index is size − 1, which NewProfilBtnClick relies on.
    m_setup.Working().push_back(std::move(p));
    return true;
}

bool tProfilPageLogic::ModProfil()
{
    const int shown = m_setup.ShownIndex();
    // A copy is edited, and the working list changes only on success, so a cancel leaves the list
    // as it was.
    tProfil p = m_setup.Working()[size_t(shown)];
    if (!EditProfil(p, shown))
        return false;
    m_setup.Working()[size_t(shown)] = std::move(p);
    return true;
}

bool tProfilPageLogic::DelProfil(const std::string &name)
{
    const int shown = m_setup.ShownIndex();
    tProfiles &working = m_setup.Working();
    // The checks run in this order: general profile, last managing profile, active profile, then
    // the operator's confirmation.
    if (working[size_t(shown)].Flags & ProfilRight::General) {
        StopBox(Quoted(name) + kDelGeneral);
        return false;
    }
    if (!OtherHas(shown, ProfilRight::ManageProfiles)) {
        StopBox(kDelLastManager);
        return false;
    }
    if (shown == m_setup.ActiveIndex()) {
        // The profile the program runs in is found by the index the dialog started with, which follows the
        // deletions made meanwhile.
        const bool own = shown == m_setup.StartActiveIndex();
        StopBox(Quoted(name) + " " + (own ? "a saját profilja" : "az aktívnak kiválasztott profil") + kDelActive);
        return false;
    }
    if (VerifyBox(Quoted(name) + kDelAsk, MsgButtons::YesNo | MsgButtons::DefButton2) != MsgResult::Yes)
        return false;
    working.erase(working.begin() + shown); // releases the profile's function-key items
    // Indices above the deleted one shift down. For example, active 3 with shown 1 deleted becomes
    // 2. The active profile itself can't be the deleted one, because that case was refused above.
    if (m_setup.ActiveIndex() > shown)
        m_setup.SetActiveIndex(m_setup.ActiveIndex() - 1);
    if (m_setup.StartActiveIndex() > shown)
        m_setup.SetStartActiveIndex(m_setup.StartActiveIndex() - 1);
    return true;
}

// The active profile is checked against the rights the program runs with now, but only when it
// lost ManageProfiles. The start profile is then checked only when "always start with" is chosen.
bool tProfilPageLogic::CheckOk(bool startWithChosen, int startIndex) const
{
    const tProfiles &working = m_setup.Working();
    const tProfil &active = working[size_t(m_setup.ActiveIndex())];
    if (!(active.Flags & ProfilRight::ManageProfiles) && !WarnOwnRights(m_setup.CurrentRights(), active.Flags))
        return false;
    if (!startWithChosen)
        return true;
    if (startIndex < 0 || startIndex >= int(working.size())) {
        StopBox(kNoStart);
        return false;
    }
    const uint32_t startRights = working[size_t(startIndex)].Flags;
    // A start profile that can neither switch nor manage profiles is refused while other profiles
    // exist. For example, two profiles with start rights 0 are refused, while a single profile
    // passes.
    if (!(startRights & (ProfilRight::SwitchProfile | ProfilRight::ManageProfiles)) && working.size() > 1) {
        StopBox(kLockedStart);
        return false;
    }
    return true;
}

// ---- tProfilPage

tProfilPage::tProfilPage()
{
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    // Each row is an object name, a caption and a click handler. One button is built per row.
    const std::array<std::tuple<const char *, const char *, void (tProfilPage::*)()>, 3> defs{{
        {"NewProfilBtn", "Új", &tProfilPage::NewProfilBtnClick},
        {"ModProfilBtn", "Módosít", &tProfilPage::ModProfilBtnClick},
        {"DelProfilBtn", "Töröl", &tProfilPage::DelProfilBtnClick},
    }};
    for (const auto &[name, caption, handler] : defs) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, handler);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *startProfilGrp = new QGroupBox("Induláskor...", this);
    startProfilGrp->setObjectName("StartProfilGrp");
    auto *group = new QVBoxLayout(startProfilGrp);
    m_askProfilBtn = new QRadioButton("Rákérdez a profilra", startProfilGrp);
    m_askProfilBtn->setObjectName("AskProfilBtn");
    // "Ask for the profile" is the default start choice.
    m_askProfilBtn->setChecked(true);
    group->addWidget(m_askProfilBtn);
    auto *chosen = new QHBoxLayout;
    m_thisProfilBtn = new QRadioButton("Mindig ezzel indít:", startProfilGrp);
    m_thisProfilBtn->setObjectName("ThisProfilBtn");
    chosen->addWidget(m_thisProfilBtn);
    m_thisProfilLst = new QComboBox(startProfilGrp);
    m_thisProfilLst->setObjectName("ThisProfilLst");
    chosen->addWidget(m_thisProfilLst, 1);
    group->addLayout(chosen);
    layout->addWidget(startProfilGrp);
    layout->addStretch(1);
    // activated is emitted only on the user's choice, so picking a start profile checks the
    // "always start with" radio. The setCurrentIndex calls made in code don't do this.
    connect(m_thisProfilLst, &QComboBox::activated, this, &tProfilPage::ThisProfilLstChange);
}

void tProfilPage::Attach(tSetupForm &form)
{
    m_form = &form;
    // The editor runs a fresh tSetupProfilForm, parented to the page's window, for every edit. The
    // page owns the logic object that holds this closure.
    m_logic = std::make_unique<tProfilPageLogic>(form.Logic(), [this](tProfil &p) {
        tSetupProfilForm dialog(window());
        return dialog.Execute(p);
    });
}

void tProfilPage::LoadSettings(const tGlobals &)
{
    // The globals are ignored; the page reads the form's logic. The combo is filled in working
    // order.
    const tSetupLogic &setup = m_form->Logic();
    m_thisProfilLst->clear();
    for (const tProfil &p : setup.Working())
        m_thisProfilLst->addItem(QStr(p.Name));
    // A start index of −1 selects the ask radio and leaves the combo on item 0.
    const int start = setup.StartProfilIndex();
    (start < 0 ? m_askProfilBtn : m_thisProfilBtn)->setChecked(true);
    m_thisProfilLst->setCurrentIndex(std::max(start, 0));
}

void tProfilPage::StoreSettings(tGlobals &) const
{
    // Storing −1 means "ask at start-up", and any other value is the chosen combo index.
    m_form->Logic().SetStartProfilIndex(m_askProfilBtn->isChecked() ? -1 : m_thisProfilLst->currentIndex());
}

bool tProfilPage::OkCheck()
{
    if (m_logic->CheckOk(m_thisProfilBtn->isChecked(), m_thisProfilLst->currentIndex()))
        return true;
    // The focus moves to the start combo only when that choice could have caused the refusal.
    if (m_thisProfilBtn->isChecked())
        m_thisProfilLst->setFocus();
    return false;
}

void tProfilPage::NewProfilBtnClick()
{
    tSetupLogic &setup = m_form->Logic();
    // The shown profile is stored first, because NewProfil copies it from the working list.
    m_form->StoreProfil(setup.ShownIndex());
    if (!m_logic->NewProfil())
        return;
    const int added = int(setup.Working().size()) - 1;
    const QString name = QStr(setup.Working().back().Name);
    // The name is added at the end of both combos, matching the appended working index.
    m_form->ProfilLst()->addItem(name);
    m_thisProfilLst->addItem(name);
    m_form->ProfilLst()->setCurrentIndex(added);
    m_form->LoadProfil(added);
}

void tProfilPage::ModProfilBtnClick()
{
    tSetupLogic &setup = m_form->Logic();
    const int shown = setup.ShownIndex();
    m_form->StoreProfil(shown);
    if (!m_logic->ModProfil())
        return;
    const QString name = QStr(setup.Working()[size_t(shown)].Name);
    // Both combos are renamed at the same index, so they keep matching the working list.
    m_form->ProfilLst()->setItemText(shown, name);
    m_thisProfilLst->setItemText(shown, name);
    m_form->ProfilLst()->setCurrentIndex(shown);
    m_form->UpdateCaption();
}

void tProfilPage::DelProfilBtnClick()
{
    const int shown = m_form->Logic().ShownIndex();
    // The name comes from the form's combo and is only used in the messages.
    if (!m_logic->DelProfil(StdStr(m_form->ProfilLst()->itemText(shown))))
        return;
    // The start choice moves to item 0 when the deleted profile was the start profile or the
    // removal left nothing selected.
    const bool wasStart = m_thisProfilLst->currentIndex() == shown;
    m_thisProfilLst->removeItem(shown);
    if (wasStart || m_thisProfilLst->currentIndex() < 0)
        m_thisProfilLst->setCurrentIndex(0);
    m_form->ProfilLst()->removeItem(shown);
    // After a deletion the form shows and loads profile 0.
    m_form->ProfilLst()->setCurrentIndex(0);
    m_form->LoadProfil(0);
}

void tProfilPage::ThisProfilLstChange()
{
    m_thisProfilBtn->setChecked(true);
}
