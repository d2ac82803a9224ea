#pragma once
// "Billentyűkódok": the settings page that edits the hot-key table, four key combinations for each keyboard
// command of the main window. The rows are filled from the table when the dialog opens and written back at OK.

#include "core/uHotKeys.h"
#include "setup/uSetupForm.h"

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QScrollArea;
class QStringListModel;

// The names a key box offers: every named code 0..255 in code order ("---" first), no "#" codes.
const std::vector<std::string> &KeyListNames();
// The key a row's text stands for at storing: the code of the name written exactly so, or of a "#" code of one
// to four hexadecimal digits; no value for anything else, which keeps the row's old binding.
std::optional<uint16_t> KeyFromText(const std::string &text);
// A typed key text checked when its box loses the focus: the list's name it matches ignoring case, a "#" code of
// one to four hexadecimal digits as typed (the code 0 becomes "---"); no value for anything else.
std::optional<std::string> CheckTypedKey(const std::string &text);

class tKeysPage : public tSetupPage {
    Q_OBJECT
public:
    static constexpr int Rows = (HotKeyCommands - 1) * HotKeyAlternatives; // row = (command − 1) × 4 + alternative

    explicit tKeysPage(tGlobals &globals);

    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;

    void LoadKeyPage(const tHotKeyTable &table);
    void StoreKeyPage(tHotKeyTable &table) const;
    // Row handlers, rows counted from 1.
    void KeyComboExit(int row);
    void KeyInputBtnClick(int row);
    void KbResetBtnClick();
    void KbNoModBtnClick();
    // Scrolls the rows for a wheel turn over the page; delta in eighths of a degree (one notch is 120).
    void KbScrollBoxMouseWheel(int delta);

    QComboBox *KeyBox(int row) const { return m_keyBoxes[size_t(row - 1)]; }
    QCheckBox *ModBox(int row, int modifier) const; // modifier 0 Shift, 1 Ctrl, 2 Alt
    QWidget *CaptureBtn(int row) const { return m_captureBtns[size_t(row - 1)]; }
    QScrollArea *KbScrollBox() const { return m_kbScrollBox; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildKeyPage(QWidget *kbHdrPanel);
    bool AskRestore() const;
    void SetKeyText(int row, const std::string &text);

    tGlobals &m_globals;
    QScrollArea *m_kbScrollBox;
    QStringListModel *m_keyNames;
    std::array<std::array<QCheckBox *, 3>, Rows> m_modBoxes{};
    std::array<QComboBox *, Rows> m_keyBoxes{};
    std::array<std::string, Rows> m_keyTexts{}; // the last accepted text of each key box
    std::array<QWidget *, Rows> m_captureBtns{};
};
