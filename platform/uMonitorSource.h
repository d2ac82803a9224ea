#pragma once
// What the settings need to know about the monitors: how many there are and where each lies. The program
// installs one backed by the screens of the GUI; tests install a fixed list.

#include <QRect>

class tMonitorSource {
public:
    virtual ~tMonitorSource() = default;
    virtual int Count() const = 0;
    // Bounds of monitor index (0-based); an empty rectangle for an index that is not present.
    virtual QRect Bounds(int index) const = 0;
};
