#include "display/uMonitors.h"

#include "core/uRoutines.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QScreen *ScreenAt(int i)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return i >= 0 && i < screens.size() ? screens.at(i) : nullptr;
}

} // namespace

int MonitorCount()
{
    return static_cast<int>(QGuiApplication::screens().size());
}

QPoint MonitorTopLeft(int i)
{
    const QScreen *screen = ScreenAt(i);
    return screen ? screen->availableGeometry().topLeft() : QPoint();
}

QSize MonitorSize(int i)
{
    const QScreen *screen = ScreenAt(i);
    return screen ? screen->availableGeometry().size() : QSize(0, 0);
}

std::string MonitorDescription(int i)
{
    const QScreen *screen = ScreenAt(i);
    if (!screen)
        return "Monitor #" + std::to_string(i);
    const QRect r = screen->geometry();
    return "#" + std::to_string(i + 1) + " \"" + StdStr(screen->name()) + "\" ( " + std::to_string(r.left()) +
           " ; " + std::to_string(r.top()) + " ) / ( " + std::to_string(r.width()) + " x " +
           std::to_string(r.height()) + " )";
}
