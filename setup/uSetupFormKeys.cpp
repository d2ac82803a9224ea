/*
 * Builds the hot-key settings page: a scrolled panel of rows, one per command alternative, each
 * holding three tristate modifier boxes, an editable key box and a capture button. LoadKeyPage
 * copies a tHotKeyTable into the rows, and StoreKeyPage writes them back, skipping rows whose text
 * names no key. A key box's typed text is checked when the box loses the focus (caught in
 * eventFilter). A rejected text brings back the last accepted one, which SetKeyText keeps in
 * m_keyTexts on every change. The two restore buttons reload the rows from a default table or from
 * the current one after a confirmation, and wheel turns over any row element scroll the box
 * instead of changing the element.
 */
#include "setup/uSetupFormKeys.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "editors/uKeyInputForm.h"
#include "platform/uUiServices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Column positions of the heading labels; the rows take theirs from them.
constexpr int kFuncLeft = 8;
// The row widgets in BuildKeyPage use the same constants, so moving a heading here moves its
// column of boxes with it.
constexpr int kShLeft = 190;
constexpr int kCtlLeft = 240;
constexpr int kAltLeft = 290;
constexpr int kKeyLeft = 340;
constexpr int kRowHeight = 26; // the heading's height is one row's

constexpr char kBadKey[] = "Hibás érték! Csak a listából választhat, vagy #XXXX hexadecimális kódot írhat be!";
constexpr char kAskRestore[] = "A visszaállítással elvész minden eddigi módosítás! Biztos benne?";
// Four hexadecimal digits reach at most FFFF, the largest uint16_t, so the cast in KeyCode cannot
// lose digits.
constexpr int kMaxCodeDigits = 4;

// Up gives unchecked, Down gives checked, and any other value gives partially checked. BindingOf
// maps the three states back, with partially checked becoming Either.
Qt::CheckState StateOf(int32_t binding)
{
    return binding == KeyMod::Up ? Qt::Unchecked : binding == KeyMod::Down ? Qt::Checked : Qt::PartiallyChecked;
}

int32_t BindingOf(Qt::CheckState state)
{
    return state == Qt::Unchecked ? KeyMod::Up : state == Qt::Checked ? KeyMod::Down : KeyMod::Either;
}

std::string Upper(std::string text)
{
    // The cast to unsigned char keeps std::toupper defined for bytes above 127; the folding is
    // byte by byte.
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

const std::vector<std::string> &KeyListNames()
{
    // Built once, on the first call, from KeyName of codes 0..255 in code order; names beginning
    // with '#' are left out, so the combo list offers only named keys.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int code = 0; code <= 255; ++code)
            if (std::string name = KeyName(code); name[0] != '#')
                list.push_back(std::move(name));
        return list;
    }();
    return names;
}

namespace {

// The value of a "#" code of one to four hexadecimal digits.
std::optional<uint16_t> KeyCode(const std::string &text)
{
    // digits is everything after the first character. For example, "#1B" gives digits "1B" and the
    // value 0x1B, while "#" alone fails the size check and "#12345" fails the digit count.
    const std::string digits = text.empty() ? std::string() : text.substr(1);
    const bool code = text.size() > 1 && text[0] == '#' && digits.size() <= size_t(kMaxCodeDigits) &&
                      std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigit(c) >= 0; });
    return code ? std::optional<uint16_t>(uint16_t(HexToInt(digits))) : std::nullopt;
}

} // namespace

std::optional<uint16_t> KeyFromText(const std::string &text)
{
    // The name must match exactly, case included; only when no name matches is the text tried as a
    // "#" code, so "#0100" still yields 256.
    for (int code = 0; code <= 255; ++code)
        if (KeyName(code) == text)
            return uint16_t(code);
    return KeyCode(text);
}

std::optional<std::string> CheckTypedKey(const std::string &text)
{
    // A case-insensitive match returns the list's own spelling, so a name typed in another case is
    // stored as the list writes it.
    for (const std::string &name : KeyListNames())
        if (Upper(name) == Upper(text))
            return name;
    const std::optional<uint16_t> code = KeyCode(text);
    if (!code)
        return std::nullopt;
    // A valid code other than 0 is returned as typed (for example "#1b"), and KeyFromText decodes
    // it when the page is stored.
    return *code == 0 ? KeyName(0) : text;
}

// ---- tKeysPage

tKeysPage::tKeysPage(tGlobals &globals) : m_globals(globals)
{
    auto *layout = new QVBoxLayout(this);
    auto *kbHdrPanel = new QWidget(this);
    kbHdrPanel->setObjectName("KbHdrPanel");
    kbHdrPanel->setFixedHeight(kRowHeight);
    // Name, caption and x position of each heading label, all laid on one fixed-height panel.
    const std::array<std::tuple<const char *, const char *, int>, 5> headings{{
        {"KbFuncLbl", "Funkció", kFuncLeft},
        {"KbShLbl", "Shift", kShLeft},
        {"KbCtlLbl", "Ctrl", kCtlLeft},
        {"KbAltLbl", "Alt", kAltLeft},
        {"KbKeyLbl", "Billentyű", kKeyLeft},
    }};
    for (const auto &[name, caption, left] : headings) {
        auto *label = new QLabel(caption, kbHdrPanel);
        label->setObjectName(name);
        label->move(left, 4);
    }
    layout->addWidget(kbHdrPanel);

    m_kbScrollBox = new QScrollArea(this);
    m_kbScrollBox->setObjectName("KbScrollBox");
    m_kbScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the rows have a fixed width
    // The filter sits on the viewport too, so a wheel turn over the empty part of the box also
    // goes through eventFilter.
    m_kbScrollBox->viewport()->installEventFilter(this);
    layout->addWidget(m_kbScrollBox, 1);

    auto *bottom = new QHBoxLayout;
    auto *kbResetBtn = new QPushButton("Alapértelmezett vissza", this);
    kbResetBtn->setObjectName("KbResetBtn");
    auto *kbNoModBtn = new QPushButton("Módosítás előtti vissza", this);
    kbNoModBtn->setObjectName("KbNoModBtn");
    bottom->addWidget(kbResetBtn);
    bottom->addWidget(kbNoModBtn);
    bottom->addStretch(1);
    layout->addLayout(bottom);
    connect(kbResetBtn, &QPushButton::clicked, this, &tKeysPage::KbResetBtnClick);
    connect(kbNoModBtn, &QPushButton::clicked, this, &tKeysPage::KbNoModBtnClick);

    QStringList names;
    for (const std::string &name : KeyListNames())
        names << QStr(name);
    // A single model is shared by every key box; it must exist before BuildKeyPage hands it to the
    // boxes.
    m_keyNames = new QStringListModel(names, this);
    // The header panel is passed so that every row takes its height from the heading's height.
    BuildKeyPage(kbHdrPanel);
}

// 176 rows of fixed geometry on one panel in the scroll box: a label per command, then for each alternative the
// three modifier boxes, the key box and the capture button.
void tKeysPage::BuildKeyPage(QWidget *kbHdrPanel)
{
    // 290 − 190 = 100 pixels; the capture button sits 4 pixels right of the key box.
    const int keyWidth = kAltLeft - kShLeft;
    auto *scrPanel = new QWidget;
    scrPanel->setObjectName("ScrPanel");
    // The width is 2 × 340 − 190 = 490. The height is 4 × 26 + 4 = 108 pixels per command, which
    // matches the loop's 4-pixel gap plus one 26-pixel row per alternative only while there are
    // four alternatives.
    scrPanel->setFixedSize(2 * kKeyLeft - kShLeft, (4 * kbHdrPanel->height() + 4) * (HotKeyCommands - 1));
    scrPanel->installEventFilter(this);
    int top = 0;
    for (int command = 1; command < HotKeyCommands; ++command) {
        top += 4;
        auto *label = new QLabel(QStr(HotKeyFuncName(command)), scrPanel);
        label->move(kFuncLeft, top + 4);
        label->installEventFilter(this);
        for (int alternative = 1; alternative <= HotKeyAlternatives; ++alternative) {
            // For example, command 2 with alternative 3 gives row 7, stored at index 6 in the row
            // arrays.
            const int row = (command - 1) * HotKeyAlternatives + alternative;
            std::array<QCheckBox *, 3> &boxes = m_modBoxes[size_t(row - 1)];
            const int lefts[] = {kShLeft, kCtlLeft, kAltLeft};
            for (size_t m = 0; m < boxes.size(); ++m) {
                boxes[m] = new QCheckBox(scrPanel);
                boxes[m]->setTristate(true);
                boxes[m]->move(lefts[m], top + 4);
                boxes[m]->installEventFilter(this);
            }
            auto *keyBox = new QComboBox(scrPanel);
            keyBox->setEditable(true);
            keyBox->setInsertPolicy(QComboBox::NoInsert);
            keyBox->setCompleter(nullptr); // a typed text is checked as a whole when the box is left
            keyBox->setModel(m_keyNames);
            keyBox->setGeometry(kKeyLeft, top + 1, keyWidth, kbHdrPanel->height() - 2);
            keyBox->installEventFilter(this);
            m_keyBoxes[size_t(row - 1)] = keyBox;
            auto *capture = new QToolButton(scrPanel);
            capture->setText("?");
            capture->setBackgroundRole(QPalette::Base);
            capture->setGeometry(kKeyLeft + keyWidth + 4, top + 1, 22, kbHdrPanel->height() - 2);
            capture->installEventFilter(this);
            // The lambda captures row by value, so each capture button fills its own row.
            connect(capture, &QToolButton::clicked, this, [this, row] { KeyInputBtnClick(row); });
            m_captureBtns[size_t(row - 1)] = capture;
            top += kbHdrPanel->height();
        }
    }
    m_kbScrollBox->setWidget(scrPanel);
}

QCheckBox *tKeysPage::ModBox(int row, int modifier) const
{
    return m_modBoxes[size_t(row - 1)][size_t(modifier)];
}

void tKeysPage::LoadSettings(const tGlobals &globals)
{
    LoadKeyPage(globals.HotKeys());
}

void tKeysPage::StoreSettings(tGlobals &globals) const
{
    StoreKeyPage(globals.HotKeys());
}

// SetKeyText also records each loaded text as the row's last accepted text, so a later bad entry
// falls back to what was loaded.
void tKeysPage::LoadKeyPage(const tHotKeyTable &table)
{
    for (int command = 1; command < HotKeyCommands; ++command)
        for (int alternative = 1; alternative <= HotKeyAlternatives; ++alternative) {
            const int row = (command - 1) * HotKeyAlternatives + alternative;
            const tHotKey b = table.GetHotKey(command, alternative);
            ModBox(row, 0)->setCheckState(StateOf(b.Shift));
            ModBox(row, 1)->setCheckState(StateOf(b.Ctrl));
            ModBox(row, 2)->setCheckState(StateOf(b.Alt));
            SetKeyText(row, KeyName(b.Key));
        }
}

void tKeysPage::StoreKeyPage(tHotKeyTable &table) const
{
    for (int command = 1; command < HotKeyCommands; ++command)
        for (int alternative = 1; alternative <= HotKeyAlternatives; ++alternative) {
            const int row = (command - 1) * HotKeyAlternatives + alternative;
            const std::optional<uint16_t> key = KeyFromText(StdStr(KeyBox(row)->currentText()));
            if (!key) // a text left unchecked (OK pressed with Enter) that is no key keeps the old binding
                continue;
            // Each tristate box goes back through BindingOf, so a partially checked box stores
            // Either.
            table.SetHotKey(command, alternative, BindingOf(ModBox(row, 0)->checkState()),
                            BindingOf(ModBox(row, 1)->checkState()), BindingOf(ModBox(row, 2)->checkState()), *key);
        }
}

// A name of the list is selected; any other text (a "#" code) stands in the edit.
void tKeysPage::SetKeyText(int row, const std::string &text)
{
    QComboBox *box = KeyBox(row);
    // findText gives −1 for a "#" code, and index −1 clears the selection and the edit text.
    // setEditText must therefore come after it to put the text back.
    box->setCurrentIndex(box->findText(QStr(text), Qt::MatchExactly | Qt::MatchCaseSensitive));
    box->setEditText(QStr(text));
    m_keyTexts[size_t(row - 1)] = text;
}

void tKeysPage::KeyComboExit(int row)
{
    QComboBox *box = KeyBox(row);
    const std::string text = StdStr(box->currentText());
    // An accepted text may differ from the typed one, for example in letter case, and the
    // normalised form is what the box then shows.
    if (const std::optional<std::string> accepted = CheckTypedKey(text)) {
        SetKeyText(row, *accepted);
        return;
    }
    // A mistyped key loses nothing: the box shows again what it held before.
    StopBox(kBadKey);
    SetKeyText(row, m_keyTexts[size_t(row - 1)]);
    // The focus returns to the box so the entry can be corrected at once.
    box->setFocus();
}

void tKeysPage::KeyInputBtnClick(int row)
{
    // A row outside 1..Rows would index past the row arrays.
    if (row < 1 || row > Rows)
        return;
    tKeyInputForm form(this);
    // A cancelled capture leaves the row as it was.
    if (!form.Execute())
        return;
    const tKeyInputLogic &captured = form.Logic();
    // A captured combination sets each modifier to checked or unchecked, never to partially
    // checked.
    ModBox(row, 0)->setCheckState(captured.Shift() ? Qt::Checked : Qt::Unchecked);
    ModBox(row, 1)->setCheckState(captured.Ctrl() ? Qt::Checked : Qt::Unchecked);
    ModBox(row, 2)->setCheckState(captured.Alt() ? Qt::Checked : Qt::Unchecked);
    SetKeyText(row, KeyName(captured.Key()));
}

bool tKeysPage::AskRestore() const
{
    // DefButton2 makes No the default answer, so a hasty Enter keeps the edits.
    return VerifyBox(kAskRestore, MsgButtons::YesNo | MsgButtons::DefButton2) == MsgResult::Yes;
}

void tKeysPage::KbResetBtnClick()
{
    if (!AskRestore())
        return;
    // The defaults go only into the rows; the global table changes only when StoreSettings runs.
    tHotKeyTable defaults;
    defaults.SetDefaultHotKeys();
    LoadKeyPage(defaults);
}

// The table itself is written only at OK, so it still holds what the dialog opened with.
void tKeysPage::KbNoModBtnClick()
{
    if (AskRestore())
        LoadKeyPage(m_globals.HotKeys());
}

void tKeysPage::KbScrollBoxMouseWheel(int delta)
{
    const auto *focus = qobject_cast<QComboBox *>(QApplication::focusWidget());
    // While a key box's drop-down list is open, the wheel is left to it and the page does not
    // scroll.
    if (focus && focus->view()->isVisible() && std::find(m_keyBoxes.begin(), m_keyBoxes.end(), focus) != m_keyBoxes.end())
        return;
    QScrollBar *bar = m_kbScrollBox->verticalScrollBar();
    // One notch (120) moves six single steps; a positive delta, from turning the wheel away,
    // scrolls up.
    bar->setValue(bar->value() - bar->singleStep() * delta / 20);
}

// Every row element hands its wheel turns to the page, and a key box checks its text when it is left.
bool tKeysPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        KbScrollBoxMouseWheel(static_cast<QWheelEvent *>(event)->angleDelta().y());
        // Consuming the event keeps check boxes and combos from changing their values under the
        // wheel.
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const auto at = std::find(m_keyBoxes.begin(), m_keyBoxes.end(), watched);
        // Losing the focus to a popup, such as the box's own list, or to another window, such as
        // the error box, does not count as leaving the box.
        if (at != m_keyBoxes.end() && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            KeyComboExit(int(at - m_keyBoxes.begin()) + 1);
    }
    // Returning false lets every other event, focus-out included, reach the widget as usual.
    return false;
}
