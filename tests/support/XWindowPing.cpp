#include "tests/support/XWindowPing.h"

#include <X11/Xlib.h>
#include <chrono>
#include <poll.h>

namespace {

// A window gone between the search and the ping is an answer of its own (no), not the end of the test binary,
// which Xlib's default handler would bring.
int IgnoreError(Display *, XErrorEvent *) { return 0; }

bool IsAnswer(const XEvent &event, Atom ping, long stamp, unsigned long window)
{
    return event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == ping &&
           event.xclient.data.l[1] == stamp && static_cast<unsigned long>(event.xclient.data.l[2]) == window;
}

} // namespace

bool WindowAnswersPing(unsigned long window, int ms)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const auto previous = XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(display);
    // The answer goes to the root window, to whoever listens there for its structure (Qt sends it so; a window
    // manager pings too: the stamp tells ours).
    XSelectInput(display, root, StructureNotifyMask);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const long stamp = static_cast<long>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool answered = false;
    while (!answered) {
        while (!answered && XPending(display) > 0) {
            XNextEvent(display, &event);
            answered = IsAnswer(event, ping, stamp, window);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (answered || left.count() <= 0)
            break;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, int(left.count()));
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return answered;
}
