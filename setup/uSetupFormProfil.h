#pragma once
// "Profilok": the settings page that creates, modifies and deletes profiles in the dialog's working copy and
// chooses the profile used at start-up. Its rules keep a profile that may manage profiles, keep the general
// profile, and tell the operator before they take rights away from the profile they work in.

#include "setup/uSetupForm.h"

class QRadioButton;

// Asks before rights are taken from the profile one works in: true when nothing is lost or the operator
// answers Yes.
bool WarnOwnRights(uint32_t oldRights, uint32_t newRights);

// The page's decisions on the working profiles, without a window. Refusals are told in message boxes.
class tProfilPageLogic {
public:
    // Edits a profile in the profile dialog; false when it was cancelled.
    using tEditor = std::function<bool(tProfil &)>;

    tProfilPageLogic(tSetupLogic &setup, tEditor editor) : m_setup(setup), m_editor(std::move(editor)) {}

    // Runs the profile dialog on p until its result is acceptable for working place index (−1: a new profile);
    // false when cancelled.
    bool EditProfil(tProfil &p, int index) const;
    // A new profile copied from the shown one, edited and appended; false when the dialog was cancelled.
    bool NewProfil();
    // The shown profile edited in place; false when cancelled.
    bool ModProfil();
    // Deletes the shown profile (name as the list shows it) unless a rule refuses or the operator says No.
    bool DelProfil(const std::string &name);
    // The checks of OK on the active and the start profile; startIndex −1 means none chosen.
    bool CheckOk(bool startWithChosen, int startIndex) const;

private:
    // Whether a working profile other than the one at index has every bit of right.
    bool OtherHas(int index, uint32_t right) const;

    tSetupLogic &m_setup;
    tEditor m_editor;
};

class tProfilPage : public tSetupPage {
    Q_OBJECT
public:
    tProfilPage();

    void Attach(tSetupForm &form) override;
    bool OkCheck() override;
    void LoadSettings(const tGlobals &) override;
    void StoreSettings(tGlobals &) const override;

    void NewProfilBtnClick();
    void ModProfilBtnClick();
    void DelProfilBtnClick();
    void ThisProfilLstChange();

private:
    tSetupForm *m_form = nullptr;
    std::unique_ptr<tProfilPageLogic> m_logic;
    QRadioButton *m_askProfilBtn;
    QRadioButton *m_thisProfilBtn;
    QComboBox *m_thisProfilLst;
};
