#pragma once
// Choosing the profile to work with: the list offered at start-up, and the password check that guards a protected
// profile there and when the settings dialog switches to one.

#include "core/uProfil.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QListWidget;
class tGlobals;

// The typed password of the named profile; no value when the prompt was cancelled.
using tAskPsw = std::function<std::optional<std::string>(const std::string &profileName)>;

// Whether the profile may be entered: at once when it is not protected, else once its password is typed correctly
// ("Hibás jelszó!" and another try after a wrong one); false when the prompt is cancelled.
bool CheckProfilPsw(const tProfil &profil, const tAskPsw &askPsw);
bool CheckProfilPsw(const tProfil &profil);

// What the selection does with the start profile: offer the list (two or more profiles and no start profile), or
// enter one profile directly (the start profile, or profile 0 when it lies outside the list).
struct tStartChoice {
    bool ShowList = false;
    int Index = 0;
};
tStartChoice ChooseStart(int profilCount, int startIndex);

// "Válasszon profilt!": the names of all profiles; OK, a double-click or Enter enters the selected one after its
// password check, and a failed check keeps the list open.
class tSelectProfilForm : public QDialog {
    Q_OBJECT
public:
    explicit tSelectProfilForm(const tProfiles &profiles, QWidget *parent = nullptr);

    // The chosen profile's index, or -1 when cancelled.
    int Execute(int startIndex);

    void OkBtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const tProfiles &m_profiles;
    QListWidget *m_profilLst;
};

// The profile to work with, chosen from the settings' profiles; -1 when the operator cancelled.
int SelectProfil(const tGlobals &globals, int startIndex);
