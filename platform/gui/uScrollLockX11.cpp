/*
 * Reads and sets the X keyboard's Scroll Lock indicator and reads Caps Lock, through Xlib
 * functions resolved at run time. Where the application is not on X11, the library or a function
 * is missing, or a first read of the indicator fails, CreateScrollLock returns a tMemoryScrollLock
 * instead. The resolved pointers are copied into the lock and into the probe's closure.
 * tX11ScrollLock keeps m_known, the state it last set or saw, so that KeyPressed can tell whether
 * the key press already toggled the light.
 */
#include "platform/gui/uScrollLockX11.h"

#include <QGuiApplication>
#include <QLibrary>
#include <QtGui/qguiapplication_platform.h>

namespace {

// The few Xlib calls used, looked up at run time so that the program starts where Xlib is missing.
struct tXlib {
    using tAtom = unsigned long;
    tAtom (*InternAtom)(void *display, const char *name, int onlyIfExists) = nullptr;
    int (*GetNamedIndicator)(void *display, tAtom name, int *index, int *state, void *map, int *real) = nullptr;
    int (*SetNamedIndicator)(void *display, tAtom name, int changeState, int state, int createNew, void *map) = nullptr;
    int (*Flush)(void *display) = nullptr;

    bool Load()
    {
        // Resolves from the X11 library with major version 6. QLibrary does not unload on
        // destruction, so the resolved pointers stay usable after lib goes out of scope.
        QLibrary lib("X11", 6);
        InternAtom = reinterpret_cast<decltype(InternAtom)>(lib.resolve("XInternAtom"));
        GetNamedIndicator = reinterpret_cast<decltype(GetNamedIndicator)>(lib.resolve("XkbGetNamedIndicator"));
        SetNamedIndicator = reinterpret_cast<decltype(SetNamedIndicator)>(lib.resolve("XkbSetNamedIndicator"));
        Flush = reinterpret_cast<decltype(Flush)>(lib.resolve("XFlush"));
        // All four functions or none: one missing symbol makes the whole load fail.
        return InternAtom && GetNamedIndicator && SetNamedIndicator && Flush;
    }
};

// The "Scroll Lock" indicator of the X keyboard. Without a synthetic key event (no XTest here) the indicator is
// set directly; a real key press that the keyboard map does not light is lit by the program.
class tX11ScrollLock final : public tScrollLock {
public:
    tX11ScrollLock(const tXlib &xlib, void *display)
        : m_x(xlib)
        , m_display(display)
        , m_atom(xlib.InternAtom(display, "Scroll Lock", 0))
    {
        // Starts from the light's current state, so the first KeyPressed compares against it.
        m_known = State();
    }
    bool State() const override
    {
        int on = 0;
        // A failed read counts as off.
        return m_x.GetNamedIndicator(m_display, m_atom, nullptr, &on, nullptr, nullptr) && on;
    }
    void Press() override { Set(!State()); }
    // Example: m_known is off and a key press leaves the light off, so the keyboard map did not
    // light it and Set(true) does. If the light did change, the new state is only recorded.
    void KeyPressed() override
    {
        if (State() == m_known)
            Set(!m_known);
        m_known = State();
    }

private:
    void Set(bool on)
    {
        // changeState 1 applies the state; createNew 0 does not create a missing indicator.
        m_x.SetNamedIndicator(m_display, m_atom, 1, on, 0, nullptr);
        // Flushes so that the request reaches the server now, not with later traffic.
        m_x.Flush(m_display);
        m_known = on;
    }
    tXlib m_x;
    void *m_display;
    tXlib::tAtom m_atom;
    bool m_known = false;
};

} // namespace

std::unique_ptr<tScrollLock> CreateScrollLock()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    tXlib xlib;
    if (x11 && x11->display() && xlib.Load()) {
        int on = 0;
        const tXlib::tAtom atom = xlib.InternAtom(x11->display(), "Scroll Lock", 0);
        // Takes the X11 lock only when a test read of the indicator succeeds.
        if (xlib.GetNamedIndicator(x11->display(), atom, nullptr, &on, nullptr, nullptr))
            return std::make_unique<tX11ScrollLock>(xlib, x11->display());
    }
    return std::make_unique<tMemoryScrollLock>();
}

std::function<bool()> CapsLockProbe()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    tXlib xlib;
    // No X display or no Xlib: the probe always reports off.
    if (!x11 || !x11->display() || !xlib.Load())
        return [] { return false; };
    void *display = x11->display();
    const tXlib::tAtom atom = xlib.InternAtom(display, "Caps Lock", 0);
    // Each call reads the indicator anew; a failed read counts as off.
    return [xlib, display, atom] {
        int on = 0;
        return xlib.GetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
    };
}
