#pragma once
// The password prompt: asks for the password of one profile before it is entered, with a hint while Caps Lock
// is on. The hint panel also serves the profile editor.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QTimer;

// A warning picture and "Caps Lock be van kapcsolva!", shown exactly while Caps Lock is on. Its timer ("Tmr")
// asks the keyboard every 500 ms while it runs.
class tCapsLockHint : public QWidget {
    Q_OBJECT
public:
    explicit tCapsLockHint(QWidget *parent);
    // Where the Caps Lock state comes from: the keyboard's own unless a test sets another.
    void SetProbe(std::function<bool()> probe) { m_probe = std::move(probe); }
    // Asks at once, then on every tick.
    void Start();
    void Stop();
    // Shows the hint exactly while Caps Lock is on.
    void Poll();
    QTimer *Tmr() const { return m_tmr; }

private:
    std::function<bool()> m_probe;
    QTimer *m_tmr;
};

class TGetPswForm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Lumora jelszó";

    explicit TGetPswForm(QWidget *parent = nullptr);

    // Asks for the password of the named profile; no value when cancelled, so an empty password is told apart.
    std::optional<std::string> Execute(const std::string &profileName);
    tCapsLockHint &CapsLockGrp() const { return *m_capsLockGrp; }

private:
    QLineEdit *m_pswEd;
    tCapsLockHint *m_capsLockGrp;
};

// The typed password of the named profile, asked in a prompt made for this one question; no value when cancelled.
std::optional<std::string> GetPsw(const std::string &profileName);
