/*
 * Reports monitors from QGuiApplication's screen list, read anew on each call; out-of-range
 * indexes give an empty rectangle.
 */
#include "platform/gui/uScreenMonitors.h"

#include <QGuiApplication>
#include <QScreen>

int tScreenMonitors::Count() const
{
    return int(QGuiApplication::screens().size());
}

QRect tScreenMonitors::Bounds(int index) const
{
    const auto screens = QGuiApplication::screens();
    return index >= 0 && index < screens.size() ? screens[index]->geometry() : QRect();
}
