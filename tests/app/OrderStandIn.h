#pragma once
// A song-order list and tab host for tests of the main window's logic: plain rows, a current row and real tabs.

#include "app/uMainTabs.h"

#include <functional>

class OrderStandIn : public tTabsHost, public tOrderListView {
public:
    tTxList rows;
    tCommonProperties props;
    int index = -1;
    tMainTabs tabs{*this};
    // What a save does; by default it succeeds.
    std::function<bool()> onSave;

    tOrderListView &OrderList() override { return *this; }
    tCommonProperties &OrderProperties() override { return props; }
    void ShowOrderList() override {}
    void ShowDia(int row) override { index = row; }
    bool SaveDia() override
    {
        const bool ok = !onSave || onSave();
        if (ok)
            tabs.SetModified(false);
        return ok;
    }
    void LoadDia(const std::string &, int) override {}
    void TabsChanged() override {}
    void CaptionChanged() override {}
    tTxList &Rows() override { return rows; }
    int ItemIndex() const override { return index; }
    void SetItemIndex(int n) override { index = n; }
    int TopIndex() const override { return 0; }
    void SetTopIndex(int) override {}
};
