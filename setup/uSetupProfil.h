#pragma once
// The profile editor: the name, the rights and the password of one profile. Ticking a right keeps the rights
// that depend on each other consistent; a password is asked twice and only its check value is stored.

#include "core/uProfil.h"

#include <QDialog>
#include <QLineEdit>
#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class tCapsLockHint;

// What the dialog decides while it is open, without a window: the working rights word and the two password entries.
class tSetupProfilLogic {
public:
    explicit tSetupProfilLogic(const tProfil &profil);

    uint32_t Rights() const { return m_rights; }
    bool IsGeneral() const { return m_rights & ProfilRight::General; }
    // Sets or clears one right (bit 0 only enforces the rules): 0x04, 0x08 and 0x10 bring 0x02 with them, clearing
    // 0x02 takes them away; the general profile never carries the password bit.
    void SetRight(uint32_t bit, bool on);

    // An entry the operator edited (an untouched one keeps the stored password).
    void SetEntry(int index, std::string text);
    // OK: false when an entry was edited and the two differ.
    bool EntriesMatch() const;
    // Writes the name, the rights and, for a protected profile, the new password's check value into profil; the
    // typed texts are wiped.
    void Store(tProfil &profil, const std::string &name);
    // Forgets the typed texts (after Store, or when the dialog is cancelled).
    void WipeEntries();

private:
    bool Edited() const { return m_edited[0] || m_edited[1]; }

    uint32_t m_rights;
    std::array<std::string, 2> m_entries;
    std::array<bool, 2> m_edited{};
};

// A password edit that shows bullets while untouched; the first edit (a key that types or deletes, a paste)
// empties it and marks it edited.
class tPswEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit tPswEdit(QWidget *parent = nullptr);
    bool Edited() const { return m_edited; }
    void Reset();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void MarkEdited();
    bool m_edited = false;
};

// "Profil": the dialog itself.
class tSetupProfilForm : public QDialog {
    Q_OBJECT
public:
    explicit tSetupProfilForm(QWidget *parent = nullptr);

    // Edits profil; true when closed with OK (then the profile holds the result), false leaves it unchanged.
    bool Execute(tProfil &profil);

    void OkBtnClick();
    tCapsLockHint &CapsLockGrp() const { return *m_capsLockGrp; }

private:
    // The rights each check box shows, in the order of m_boxes.
    static constexpr std::array<uint32_t, 6> kBoxRights{ProfilRight::OwnSettings,    ProfilRight::OtherProfiles,
                                                        ProfilRight::Hardware,       ProfilRight::ManageProfiles,
                                                        ProfilRight::SwitchProfile,  ProfilRight::Password};
    void RightClicked(size_t box, bool on);
    void Refresh();

    tSetupProfilLogic m_logic{tProfil{}};
    QLineEdit *m_namEd;
    QLabel *m_defLbl;
    std::array<QCheckBox *, 6> m_boxes{};
    std::array<tPswEdit *, 2> m_pswEds{};
    tCapsLockHint *m_capsLockGrp;
};
