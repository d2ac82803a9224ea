#pragma once
// "Billentyűkód input": captures one key combination for the key-binding page. Every key press is taken as the
// combination, Enter and Esc too, so the window is closed with the mouse only.

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QLabel;

// The captured combination: which modifiers are held now, and the result (modifiers and key) shown and returned.
class tKeyInputLogic {
public:
    // A key went down; false when it is passed on (the mouse-button codes 1 to 6).
    bool FormKeyDown(uint16_t key);
    // A key went up; only held modifiers are consumed.
    bool FormKeyUp(uint16_t key);
    // "Shift+", "Ctrl+", "Alt+" as captured, in that order, then the key's name.
    std::string ShowKey() const;

    bool Shift() const { return m_result[0]; }
    bool Ctrl() const { return m_result[1]; }
    bool Alt() const { return m_result[2]; }
    uint16_t Key() const { return m_key; } // 0 = none captured

private:
    std::array<bool, 3> m_held{}; // Shift, Ctrl, Alt down right now
    std::array<bool, 3> m_result{};
    uint16_t m_key = 0;
};

class tKeyInputForm : public QDialog {
    Q_OBJECT
public:
    explicit tKeyInputForm(QWidget *parent = nullptr);
    ~tKeyInputForm() override;

    // Runs the dialog; true when it was closed with OK and a key was captured.
    bool Execute();
    const tKeyInputLogic &Logic() const { return m_logic; }

protected:
    // Sees every key before the dialog's controls.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    tKeyInputLogic m_logic;
    QLabel *m_kbCodePanel;
};
