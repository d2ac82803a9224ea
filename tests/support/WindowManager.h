#pragma once
// A window manager on a test's X display, for tests that need windows stacked, focused and moved as on an
// operator's desktop: openbox (EWMH-compliant). It runs on the display named by DISPLAY and is stopped by its own
// process id. Also the stacking order of the display's windows, with a window manager or without.

#include <QProcess>
#include <vector>

class tWindowManager {
public:
    // Starts openbox on the display of DISPLAY and waits until it manages the screen.
    tWindowManager();
    // SIGTERM to its own pid, SIGKILL when it does not end.
    ~tWindowManager();
    tWindowManager(const tWindowManager &) = delete;
    tWindowManager &operator=(const tWindowManager &) = delete;

    // It came up and manages the screen.
    bool Running() const { return m_running; }

private:
    QProcess m_process;
    bool m_running = false;
};

// The windows from the bottom to the top: the managed ones as the window manager keeps them
// (_NET_CLIENT_LIST_STACKING), or without one the root window's children.
std::vector<unsigned long> StackingOrder();
