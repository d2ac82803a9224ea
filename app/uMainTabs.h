#pragma once
// The main window's song-order tabs apart from the window: up to 99 song orders with their records, the tab
// captions, switching, adding and removing tabs, and the window caption with the visible song order's name.

#include "store/uTxList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One song-order tab. The record owns the slide objects of its list (verses stay with their songs); the visible
// list shows the same objects while the tab is current.
struct tDLRec {
    tTxList List;
    tCommonProperties Properties;
    std::string FileName; // empty when never saved
    int32_t TopRow = 0;
    int32_t CurrentRow = 0;
    bool Modified = false;

    // Frees the slide objects and resets everything.
    void Clear();
};

// The song-order list as the tabs see it.
class tOrderListView {
public:
    virtual ~tOrderListView() = default;
    virtual tTxList &Rows() = 0;
    virtual int ItemIndex() const = 0;
    virtual void SetItemIndex(int n) = 0;
    virtual int TopIndex() const = 0;
    virtual void SetTopIndex(int n) = 0;
};

// What the tabs need from the main window around them.
class tTabsHost {
public:
    virtual ~tTabsHost() = default;
    virtual tOrderListView &OrderList() = 0;
    // The display properties of the visible song order.
    virtual tCommonProperties &OrderProperties() = 0;
    // Shows the song-order list instead of the song-store browser.
    virtual void ShowOrderList() = 0;
    virtual void ShowDia(int row) = 0;
    // The visible rows are being replaced: a jump target still waiting to be shown belongs to the old ones.
    virtual void CancelDelayedShow() {}
    // Saves the visible song order (asking for a name); false when it was not written.
    virtual bool SaveDia() = 0;
    virtual void LoadDia(const std::string &file, int tab) = 0;
    // The tab captions, the selected tab or the window caption changed.
    virtual void TabsChanged() = 0;
    virtual void CaptionChanged() = 0;
};

// "Lumora ", "* " or the en dash and a space, then the file's base name, or the version text without a file.
std::string MainCaption(bool modified, const std::string &fileName, const std::string &versionText);

class tMainTabs {
public:
    static constexpr int kMaxTabs = 99;
    static constexpr const char *kNewTab = "+ (új)";

    explicit tMainTabs(tTabsHost &host);
    ~tMainTabs();
    tMainTabs(const tMainTabs &) = delete;
    tMainTabs &operator=(const tMainTabs &) = delete;

    // "&" for tabs 1 to 9, the number and ".".
    static std::string TabCaption(int n);

    // Tab n = 1..99.
    tDLRec &Tab(int n) { return *m_tabs[size_t(n - 1)]; }
    int CurrentTab() const { return m_current; }
    // The real tabs; the tab control also has "+ (új)" after them.
    int TabCount() const { return int(m_captions.size()) - 1; }
    const std::vector<std::string> &Captions() const { return m_captions; }
    int AppliedTabCount() const { return m_applied; }

    // The visible song order.
    const std::string &FileName() const { return m_fileName; }
    void SetFileName(const std::string &name);
    bool Modified() const { return m_modified; }
    void SetModified(bool on);

    void SelectTab(int n);
    // Only while the tab control is shown with at least two real tabs; wraps around.
    void StepTab(bool forward, bool tabsShown);
    // n <= 0: the visible song order; 1..99: that tab's record and caption.
    void ClearTab(int n);
    // Asks whether to save the changed song order of tab n (0: the current one), showing that tab first.
    // False when the operator cancels or the save fails.
    bool AskSaveDia(int n);
    // Makes the tab control hold exactly n real tabs. A tab to be removed whose changed song order the operator
    // does not let go (Cancel, or a failed save) is kept, and so are the tabs before it.
    void SetTabCount(int n, bool noQuerySave);
    // The profile's tab count and per-tab start-up files (files[i-1] for tab i), when the count changed.
    void ApplyTabSettings(int n, const std::vector<std::string> &files, bool noQuerySave);
    // The tab control is shown with the song-order list when the profile always wants it or there are two tabs.
    bool TabsShown(bool orderListVisible, bool alwaysDiaTabs) const;

    void SaveTabState();
    void LoadTabState();

    // The caption of tab n with its song order's file name, when it has one.
    void UpdateTabCaption(int n);

private:
    tTabsHost &m_host;
    std::array<std::unique_ptr<tDLRec>, kMaxTabs> m_tabs;
    std::vector<std::string> m_captions{kNewTab};
    int m_current = 1;
    int m_applied = 0;
    std::string m_fileName;
    bool m_modified = false;
};
