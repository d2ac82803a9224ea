/*
 * Two adapters that forward each call unchanged to the logic they reference. Neither owns that
 * logic, so the logic must outlive the view. tDiaLstView serves both as the navigation's list and
 * as the tabs' order list, so Items and Rows reach the same tTxList.
 */
#pragma once
// The main window's lists and projection window as its navigation and tabs see them: thin adapters over the
// slide-list control's logic and the projection's logic, so the same logic runs with or without windows.

#include "app/uMainNavLogic.h"
#include "app/uMainTabs.h"
#include "display/uDiaLstLogic.h"
#include "display/uProjektedForm.h"

class tDiaLstView final : public tNavList, public tOrderListView {
public:
    explicit tDiaLstView(tDiaLstLogic &logic) : m_logic(logic) {}
    tDiaLstLogic &Logic() { return m_logic; }

    const tTxList &Items() const override { return m_logic.Items(); }
    // Mutable access, used by the tabs to replace the visible rows.
    tTxList &Rows() override { return m_logic.Items(); }
    int ItemIndex() const override { return m_logic.ItemIndex(); }
    void SetItemIndex(int n) override { m_logic.SetItemIndex(n); }
    bool IsDoubleSlide(int i) const override { return m_logic.IsDoubleSlide(i); }
    bool IsSkipped(int i) const override { return m_logic.IsSkipped(i); }
    bool SoundColumns() const override { return m_logic.SoundColumns(); }
    tSoundMode GetSoundMode(int i) const override { return m_logic.GetSoundMode(i); }
    bool IsSoundForward(int i) const override { return m_logic.IsSoundForward(i); }
    // Clearing the search means setting an empty search text.
    void ClearSearchText() override { m_logic.SetSearchText({}); }
    int ViewHeight() const override { return m_logic.ViewHeight(); }
    int RowHeight(int i) override { return m_logic.RowHeight(i); }
    int TopIndex() const override { return m_logic.TopIndex(); }
    void SetTopIndex(int n) override { m_logic.SetTopIndex(n); }
    int LstLimit1() const override { return m_logic.LstLimit1(); }
    int LstLimit2() const override { return m_logic.LstLimit2(); }

private:
    tDiaLstLogic &m_logic;
};

class tProjektionView final : public tNavProjection {
public:
    explicit tProjektionView(tProjektion &logic) : m_logic(logic) {}

    tCommonProperties &CurrentProps() override { return m_logic.CurrentProps(); }
    void SetNextLine(const std::string &text) override { m_logic.SetNextLine(text); }
    void SetCurrentItem(const tTxBase *item) override { m_logic.SetCurrentItem(item); }
    bool Projecting() const override { return m_logic.Projecting(); }
    bool Locked() const override { return m_logic.Locked(); }
    int GetHighlightPos() const override { return m_logic.GetHighlightPos(); }
    void SetHighlightPos(int pos) override { m_logic.SetHighlightPos(pos); }
    // Each slide is copied field by field into tProjektion::tComing, keeping the order of the
    // list.
    void DrawAhead(const std::vector<tNavComing> &slides) override
    {
        std::vector<tProjektion::tComing> coming;
        for (const tNavComing &s : slides)
            coming.push_back({s.Item, s.Props, s.NextLine});
        m_logic.DrawAhead(coming);
    }

private:
    tProjektion &m_logic;
};
