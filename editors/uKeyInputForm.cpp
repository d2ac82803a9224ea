/*
 * Captures one key combination in a small fixed-size dialog. An event filter on the whole
 * application takes every key event aimed at the dialog or its children and hands presses and
 * releases to tKeyInputLogic. The code panel shows the logic's text after each event. The logic
 * keeps two modifier sets, the ones held now and the ones belonging to the captured result, so a
 * shown combination survives the release of its keys.
 */
#include "editors/uKeyInputForm.h"

#include "core/uHotKeys.h"
#include "core/uRoutines.h"
#include "platform/gui/uDialogRunner.h"
#include "platform/gui/uKeyMap.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shift, Ctrl and Alt as indexes of the flag arrays; -1 for any other key.
int ModifierIndex(uint16_t key)
{
    switch (key) {
    case VK::Shift: return 0;
    case VK::Control: return 1;
    case VK::Menu: return 2;
    default: return -1;
    }
}

constexpr uint16_t kLastMouseButton = 6; // codes 1 to 6 are mouse buttons, not keys

} // namespace

// ---- tKeyInputLogic

bool tKeyInputLogic::FormKeyDown(uint16_t key)
{
    if (key >= 1 && key <= kLastMouseButton)
        return false;
    // Example: Ctrl down, Shift down, then A gives held and result Shift and Ctrl with key A.
    // Releasing all three keeps "Shift+Ctrl+A", because a release clears a result flag only while
    // no key is captured.
    const int m = ModifierIndex(key);
    if (m < 0) {
        m_result = m_held;
        m_key = key;
    } else if (!m_held[size_t(m)]) {
        m_held[size_t(m)] = true;
        m_key = 0;
        m_result = m_held;
        m_result[size_t(m)] = true;
    }
    return true;
}

bool tKeyInputLogic::FormKeyUp(uint16_t key)
{
    const int m = ModifierIndex(key);
    // Releases of ordinary keys, and of modifiers not seen going down, return false and are passed
    // on.
    if (m < 0 || !m_held[size_t(m)])
        return false;
    m_held[size_t(m)] = false;
    // Only a modifier-only combination follows the keys up, so pressing and releasing Ctrl alone
    // leaves an empty text.
    if (m_key == 0)
        m_result[size_t(m)] = false;
    return true;
}

std::string tKeyInputLogic::ShowKey() const
{
    std::string text;
    if (m_result[0])
        text += "Shift+";
    if (m_result[1])
        text += "Ctrl+";
    if (m_result[2])
        text += "Alt+";
    if (m_key != 0)
        text += KeyName(m_key);
    return text;
}

// ---- tKeyInputForm

tKeyInputForm::tKeyInputForm(QWidget *parent) : QDialog(parent)
{
    setObjectName("KeyInputForm");
    setWindowTitle("Billentyűkód input");
    auto *top = new QVBoxLayout(this);
    auto *label1 = new QLabel("Figyelem! Csak üsse le a kívánt billentyűt! Az ablak bezárásához csak az egeret "
                              "használhatja, az ENTER vagy ESCAPE billentyűt nem.",
                              this);
    label1->setObjectName("Label1");
    label1->setWordWrap(true);
    label1->setAlignment(Qt::AlignCenter);
    top->addWidget(label1);

    auto *row = new QHBoxLayout;
    auto *label2 = new QLabel("Billentyűkód:", this);
    label2->setObjectName("Label2");
    row->addWidget(label2);
    m_kbCodePanel = new QLabel(this);
    m_kbCodePanel->setObjectName("KbCodePanel");
    m_kbCodePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_kbCodePanel->setAlignment(Qt::AlignCenter);
    m_kbCodePanel->setMinimumHeight(28);
    row->addWidget(m_kbCodePanel, 1);
    top->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("BitBtn1");
    auto *cancel = new QPushButton("Mégsem", this);
    cancel->setObjectName("BitBtn2");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(360, 150);
    // The filter sits on the application, so it sees key events before the focused button does;
    // the destructor removes it.
    qApp->installEventFilter(this);
}

tKeyInputForm::~tKeyInputForm()
{
    qApp->removeEventFilter(this);
}

bool tKeyInputForm::Execute()
{
    // A combination of modifiers alone leaves Key() at 0, so it counts as nothing captured even
    // after OK.
    return RunDialog(*this) == QDialog::Accepted && m_logic.Key() != 0;
}

bool tKeyInputForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    if (type == QEvent::ShortcutOverride) { // no shortcut may take a key the operator means to capture
        event->accept();
        return true;
    }
    const uint16_t key = TranslateKeyEvent(*static_cast<QKeyEvent *>(event)).Key;
    // A consumed press or release never reaches the dialog's buttons, which is why Enter and Esc
    // cannot close the window.
    const bool consumed = type == QEvent::KeyPress ? m_logic.FormKeyDown(key) : m_logic.FormKeyUp(key);
    m_kbCodePanel->setText(QStr(m_logic.ShowKey()));
    return consumed;
}
