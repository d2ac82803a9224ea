#pragma once
// The monitor source of the running program: the screens the GUI reports, in its order.

#include "platform/uMonitorSource.h"

class tScreenMonitors final : public tMonitorSource {
public:
    int Count() const override;
    QRect Bounds(int index) const override;
};
