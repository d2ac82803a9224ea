#pragma once
// Where the monitors are: their count, work areas and a one-line description, for placing the projection and
// photo windows, for pulling saved window rectangles onto a monitor and for the monitor choices in the settings.

#include <QPoint>
#include <QSize>
#include <string>

// Indexes count from 0 in the order the platform lists the screens.
int MonitorCount();
// Top-left corner and size of monitor i's work area (the area without panels); (0, 0) for an invalid index.
QPoint MonitorTopLeft(int i);
QSize MonitorSize(int i);
// "#2 "NAME" ( 1024 ; 0 ) / ( 800 x 600 )" from the full bounds, or "Monitor #i" for an invalid index.
std::string MonitorDescription(int i);
