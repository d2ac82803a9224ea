/*
 * Implements the key preview as a QApplication event filter. Each input event is first checked
 * against the window's Blocked state. Only the key event at its first receiver inside the main
 * window is then handed on. Qt usually offers a key press twice, at its ShortcutOverride check and
 * as the press itself; m_offeredKey and m_offeredUsed make sure KeyDown sees it only once.
 */
#include "app/uMainCommandsKeyFilter.h"

#include "core/uRoutines.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

tKeyPress TranslateKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    return TranslateKeyEvent(QKeyEvent(QEvent::KeyPress, qtKey, modifiers));
}

tMainKeyFilter::tMainKeyFilter(QWidget *window, tKeyHandlers handlers)
    : QObject(window), m_window(window), m_handlers(std::move(handlers))
{
    // Installed on the whole application rather than on the window, so it sees events sent to
    // every child widget. The QObject parent ties its lifetime to the window.
    qApp->installEventFilter(this);
}

tMainKeyFilter::~tMainKeyFilter()
{
    qApp->removeEventFilter(this);
}

bool tMainKeyFilter::IsFirstReceiver(QObject *watched) const
{
    if (!m_window || !watched->isWidgetType())
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == m_window)
        return watched == focus;
    // With no focus, or the focus in another window, only events sent to the window itself count.
    return watched == m_window;
}

bool tMainKeyFilter::Swallowed(QObject *watched, QEvent *event) const
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    if (!m_window || !watched->isWidgetType() || static_cast<QWidget *>(watched)->window() != m_window)
        return false;
    if (!m_handlers.Blocked || !m_handlers.Blocked())
        return false;
    // Swallows the event only when the Blocked handler exists and currently returns true.
    event->accept(); // a claimed shortcut check keeps mnemonics and shortcuts from firing
    return true;
}

bool tMainKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (Swallowed(watched, event))
        return true;
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    if (!IsFirstReceiver(watched))
        return false;
    auto &key = static_cast<QKeyEvent &>(*event);
    if (type == QEvent::ShortcutOverride)
        return ShortcutOverride(key);
    if (type == QEvent::KeyPress)
        return KeyPress(key);
    // Key releases are reported to KeyUp but never consumed.
    if (m_handlers.KeyUp)
        m_handlers.KeyUp(TranslateKeyEvent(key).Key);
    return false;
}

bool tMainKeyFilter::ShortcutOverride(QKeyEvent &event)
{
    // Handled here, before the shortcut map gets it: a used key is claimed, so no mnemonic or shortcut fires, and
    // its key press that follows is swallowed.
    m_offeredKey = event.key();
    // A false result lets the shortcut map and mnemonics handle the key as usual.
    m_offeredUsed = m_handlers.KeyDown && m_handlers.KeyDown(TranslateKeyEvent(event));
    if (!m_offeredUsed)
        return false;
    event.accept();
    return true;
}

bool tMainKeyFilter::KeyPress(QKeyEvent &event)
{
    const bool offered = m_offeredKey == event.key();
    // Cleared at once, so a later press of the same key that comes without its own shortcut check
    // is offered to KeyDown again.
    m_offeredKey = 0;
    if (offered && m_offeredUsed)
        return true;
    // A key that was offered but not used is not offered again; it may still count as typed text
    // below.
    if (!offered && m_handlers.KeyDown && m_handlers.KeyDown(TranslateKeyEvent(event)))
        return true;
    const QString text = event.text();
    // Only printable text typed without Ctrl or Alt counts as typing; key combinations are left to
    // the hot keys and the widgets.
    const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                       !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    return typed && m_handlers.Text && m_handlers.Text(StdStr(text));
}
