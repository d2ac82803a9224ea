#pragma once
// The main window's key preview: an application-wide filter that hands every key of the main window to the
// command handling before any widget, mnemonic or shortcut sees it, so the hot keys work wherever the focus is.

#include "platform/gui/uKeyMap.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

class QKeyEvent;
class QWidget;

// What the filter hands keys to. KeyDown and Text return true when they used the key. While Blocked says so, every
// key, click and wheel turn of the window is swallowed.
struct tKeyHandlers {
    std::function<bool(const tKeyPress &)> KeyDown;
    std::function<void(uint16_t key)> KeyUp;
    std::function<bool(const std::string &utf8)> Text;
    std::function<bool()> Blocked;
};

// Translates a key as the projection window reports it (no native scan code).
tKeyPress TranslateKey(int qtKey, Qt::KeyboardModifiers modifiers);

class tMainKeyFilter : public QObject {
public:
    // Watches the keys of window and its children; installs itself on the application until destroyed.
    tMainKeyFilter(QWidget *window, tKeyHandlers handlers);
    ~tMainKeyFilter() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A key event travels from the focus widget up to its window; only its first receiver counts.
    bool IsFirstReceiver(QObject *watched) const;
    bool Swallowed(QObject *watched, QEvent *event) const;
    bool ShortcutOverride(QKeyEvent &event);
    bool KeyPress(QKeyEvent &event);

    QPointer<QWidget> m_window;
    tKeyHandlers m_handlers;
    // The key already offered at its shortcut check, and whether it was used there.
    int m_offeredKey = 0;
    bool m_offeredUsed = false;
};
