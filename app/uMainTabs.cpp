/*
 * Keeps up to 99 tDLRec records and a caption list whose last entry is always the "+ (új)"
 * pseudo-tab, so the real tab count is one less than the number of captions. The visible list
 * belongs to the current tab. SaveTabState copies the rows, file name, modified flag, scroll
 * position and properties into the tab's record; LoadTabState copies them back; SelectTab does
 * both only when the tab actually changes. The record and the visible list hold the same slide
 * pointers, so every clear must free each object exactly once. The host is told of changes through
 * TabsChanged and CaptionChanged.
 */
#include "app/uMainTabs.h"

#include "core/uRoutines.h"
#include "platform/uUiServices.h"
#include "store/uTxTar.h"

#include <algorithm>

namespace {

// The file's name without folder and extension; both "\" and "/" separate folders.
std::string BaseName(const std::string &path)
{
    // Example: "C:\a/b.x.dia" gives "b.x". A name starting with its only dot, such as ".cfg", is
    // kept whole.
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

void tDLRec::Clear()
{
    // Each slide object is freed before the list forgets the pointers.
    for (int i = 0; i < List.GetCount(); ++i)
        FreeItem(List.GetTx(i));
    List.Clear();
    ClearCommonProperties(Properties);
    FileName.clear();
    TopRow = 0;
    CurrentRow = 0;
    Modified = false;
}

std::string MainCaption(bool modified, const std::string &fileName, const std::string &versionText)
{
    // Example: modified with "D:/s/Easter.txt" gives "Lumora * Easter"; unmodified with no file
    // gives "Lumora – " followed by versionText.
    return std::string("Lumora ") + (modified ? "* " : "\u2013 ") + (fileName.empty() ? versionText : BaseName(fileName));
}

tMainTabs::tMainTabs(tTabsHost &host)
    : m_host(host)
{
    // All 99 records are created up front, so Tab(n) is valid for every n from 1 to 99 whatever
    // the tab count.
    for (auto &tab : m_tabs)
        tab = std::make_unique<tDLRec>();
}

tMainTabs::~tMainTabs()
{
    for (auto &tab : m_tabs)
        tab->Clear();
}

std::string tMainTabs::TabCaption(int n)
{
    // Example: 3 gives "&3." and 12 gives "12.".
    return (n <= 9 ? "&" : "") + std::to_string(n) + ".";
}

void tMainTabs::UpdateTabCaption(int n)
{
    if (n < 1 || n > TabCount())
        return;
    const std::string &file = Tab(n).FileName;
    // Tab n's caption sits at index n-1, ahead of "+ (új)".
    m_captions[size_t(n - 1)] = TabCaption(n) + (file.empty() ? "" : " " + BaseName(file));
    m_host.TabsChanged();
}

void tMainTabs::SetFileName(const std::string &name)
{
    m_fileName = name;
    m_host.CaptionChanged();
}

void tMainTabs::SetModified(bool on)
{
    // No caption update when the flag is unchanged.
    if (on == m_modified)
        return;
    m_modified = on;
    m_host.CaptionChanged();
}

void tMainTabs::SelectTab(int n)
{
    if (n < 1 || n > TabCount())
        return;
    m_host.ShowOrderList();
    // Reselecting the current tab reloads nothing, but the host is still notified.
    if (n != m_current) {
        SaveTabState();
        m_current = n;
        LoadTabState();
    }
    m_host.TabsChanged();
}

void tMainTabs::StepTab(bool forward, bool tabsShown)
{
    const int real = TabCount();
    if (!tabsShown || real < 2)
        return;
    // Example: with 3 real tabs and tab 1 current, stepping backward gives i = -1, which wraps to
    // 2, so tab 3 is selected.
    int i = m_current - 1 + (forward ? 1 : -1);
    if (i < 0)
        i = real - 1;
    else if (i >= real)
        i = 0;
    SelectTab(i + 1);
}

void tMainTabs::ClearTab(int n)
{
    if (n <= 0) {
        // The current tab's record owns what the visible list shows: both forget the rows, then they are freed
        // once. Without a current tab the record that held them frees them itself.
        tTxList &rows = m_host.OrderList().Rows();
        // Pointers are collected only when a current tab exists.
        std::vector<tTxBase *> owned;
        for (int i = 0; m_current >= 1 && i < rows.GetCount(); ++i)
            owned.push_back(rows.GetTx(i));
        if (m_current >= 1)
            Tab(m_current).List.Clear();
        rows.Clear();
        for (tTxBase *tx : owned)
            FreeItem(tx);
        ClearCommonProperties(m_host.OrderProperties());
        return;
    }
    // A record above the tab count but within 99 is cleared too; only shown tabs get their caption
    // reset.
    if (n > kMaxTabs)
        return;
    Tab(n).Clear();
    if (n <= TabCount()) {
        m_captions[size_t(n - 1)] = TabCaption(n);
        m_host.TabsChanged();
    }
}

bool tMainTabs::AskSaveDia(int n)
{
    m_host.ShowOrderList();
    if (n <= 0)
        n = m_current;
    SelectTab(n);
    // The tab number appears in the question only when there are two or more tabs.
    const std::string which = TabCount() >= 2 ? "(" + std::to_string(n) + ". énekrend) " : "";
    const int answer = VerifyBox("Az énekrend " + which + "megváltozott, nincs elmentve.\rMenti az énekrendet?",
                                 MsgButtons::YesNoCancel);
    if (answer == MsgResult::Yes)
        return m_host.SaveDia();
    // Yes returns the result of the save, No returns true, and Cancel returns false.
    return answer == MsgResult::No;
}

void tMainTabs::SetTabCount(int n, bool noQuerySave)
{
    // Example: 0 becomes 1 and 150 becomes 99. The current tab is saved first, because removing
    // tabs may clear the visible list.
    n = std::clamp(n, 1, kMaxTabs);
    SaveTabState();
    const int before = m_current;
    while (TabCount() < n) {
        const int added = TabCount() + 1;
        // Inserted before "+ (új)", which stays last.
        m_captions.insert(m_captions.end() - 1, TabCaption(added));
        Tab(added).Clear();
    }
    // From the last tab down. A changed tab is shown while it is asked about, so that Yes saves that tab.
    while (TabCount() > n) {
        const int last = TabCount();
        // Breaking keeps this tab and every tab before it, so the count can stay above n.
        if (Tab(last).Modified && !noQuerySave && !AskSaveDia(last))
            break;
        if (m_current == last) {
            m_current = 0; // its record is freed now: there is nothing to keep from the visible list
            ClearTab(0);
        }
        Tab(last).Clear();
        // Removes the last real tab's caption, the one just before "+ (új)".
        m_captions.erase(m_captions.end() - 2);
    }
    // The tab that was current before returns if it still exists, otherwise tab 1. After m_current
    // was set to 0, SelectTab loads it.
    const int target = before <= TabCount() ? before : 1;
    if (m_current != target)
        SelectTab(target);
    m_host.TabsChanged();
}

void tMainTabs::ApplyTabSettings(int n, const std::vector<std::string> &files, bool noQuerySave)
{
    // Runs only when the count differs from the last one applied, so the same count reloads no
    // files.
    if (n == m_applied)
        return;
    m_applied = n;
    SetTabCount(n, noQuerySave);
    const int current = m_current;
    for (int i = 1; i <= std::min(n, TabCount()); ++i) {
        const std::string file = size_t(i - 1) < files.size() ? files[size_t(i - 1)] : std::string();
        // A file already loaded in that tab is not loaded again.
        if (file.empty() || file == Tab(i).FileName)
            continue;
        if (Tab(i).Modified && !noQuerySave && !AskSaveDia(i))
            continue;
        m_host.LoadDia(file, i);
    }
    // LoadDia may change the current tab, so the earlier one is selected again.
    if (m_current != current)
        SelectTab(current);
}

bool tMainTabs::TabsShown(bool orderListVisible, bool alwaysDiaTabs) const
{
    return orderListVisible && (alwaysDiaTabs || TabCount() > 1);
}

void tMainTabs::SaveTabState()
{
    if (m_current < 1)
        return;
    tDLRec &rec = Tab(m_current);
    tOrderListView &view = m_host.OrderList();
    // Cleared without freeing, because the visible rows hold the same objects.
    rec.List.Clear();
    const tTxList &rows = view.Rows();
    for (int i = 0; i < rows.GetCount(); ++i)
        rec.List.SetProperties(rec.List.Add(rows.GetTx(i)), rows.GetProperties(i));
    rec.Modified = m_modified;
    rec.FileName = m_fileName;
    rec.TopRow = view.TopIndex();
    rec.CurrentRow = view.ItemIndex();
    rec.Properties = m_host.OrderProperties();
}

void tMainTabs::LoadTabState()
{
    if (m_current < 1)
        return;
    m_host.CancelDelayedShow();
    const tDLRec &rec = Tab(m_current);
    tOrderListView &view = m_host.OrderList();
    tTxList &rows = view.Rows();
    rows.Clear();
    for (int i = 0; i < rec.List.GetCount(); ++i)
        rows.SetProperties(rows.Add(rec.List.GetTx(i)), rec.List.GetProperties(i));
    m_modified = rec.Modified;
    m_fileName = rec.FileName;
    m_host.CaptionChanged();
    m_host.OrderProperties() = rec.Properties;
    view.SetItemIndex(rec.CurrentRow);
    view.SetTopIndex(rec.TopRow);
    m_host.ShowDia(rec.CurrentRow);
    // Set again after ShowDia, so the record's scroll position wins over any scrolling that
    // showing the row causes.
    view.SetTopIndex(rec.TopRow);
}
