#pragma once
// The main window's song-order files apart from the window: loading into tabs, saving, exporting, the open dialog
// with several files, the recent files, today's song order and the file named on the command line.

#include "store/uDiaWriter.h"

#include <QDate>
#include <array>
#include <string>
#include <vector>

class tCommandLine;
class tGlobals;
class tMainTabs;
class tOrderListView;
class tProgressBar;
class tSaveFileOps;

// What the file operations need from the main window around them.
class tFilesHost {
public:
    virtual ~tFilesHost() = default;
    virtual tMainTabs &Tabs() = 0;
    virtual tOrderListView &OrderView() = 0;
    virtual tCommonProperties &OrderProperties() = 0;
    // Shows the song-order list instead of the song-store browser.
    virtual void ShowOrderList() = 0;
    virtual void ShowDia(int row) = 0;
    // Makes the tab control hold n song orders.
    virtual void SetTabCount(int n) = 0;
    virtual bool IsLocked() = 0;
    virtual void SetLock(bool locked) = 0;
    virtual tProgressBar &Progress() = 0;
    // How the song-order list shows double slides and sound columns, which the file follows.
    virtual tDiaWriteOptions WriteOptions() = 0;
};

class tMainFiles {
public:
    static constexpr const char *kExt = ".dia";

    // The file dialogs are the UI services'.
    tMainFiles(tFilesHost &host, tGlobals &globals, tSaveFileOps &fileOps);

    // Loads the file into tab (below 1: the current tab); a missing file gives an empty song order, unless a save
    // left a copy of it and the operator chooses to load that (the song order then counts as modified). A relative
    // name is taken against the current folder and made absolute.
    void LoadDia(const std::string &name, int tab);
    // overwrite: keep the name the song order has (asked for when it has none); exportFlag: verses as free texts.
    // The old file stays whole when writing fails; the song order then keeps its name and modified flag.
    bool SaveDia(bool overwrite, bool exportFlag);
    void OpenDiaDialog();
    // Recent file k = 1..9 into the current tab, after asking to save a changed song order; Cancel does nothing.
    void LoadRecentFile(int k);
    // A recent file named by the menu, likewise.
    void LoadRecentDia(const std::string &file);
    void AddRecentFile(const std::string &file);
    // The song order saved under today's date, looked for in the song-order folders.
    void LoadDatedDia(const QDate &today);
    // The song order named on the command line, when it exists.
    void LoadCommandLineDia(const tCommandLine &commandLine);
    // The first song-order folder that exists, else the current folder.
    std::string DiaFolder() const;

private:
    // The file to read for file: a copy a save left, when file is missing and the operator takes it.
    std::string RecoveredSource(const std::string &file);
    // Asks whether to save the changed visible song order; false when the operator cancels.
    bool MayReplaceCurrent();

    tFilesHost &m_host;
    tGlobals &m_globals;
    tSaveFileOps &m_fileOps;
};

// The recent list after using file: it first, then the others in their order without empty entries and file.
std::array<std::string, 9> RecentFilesWith(const std::array<std::string, 9> &recent, const std::string &file);
// The names today's song order may have, in the order they are tried ("2025-03-05", "25-03-05", "2025-3-5", ...).
std::vector<std::string> DatedDiaNames(const QDate &today);
// The first of the names in folder: name.dia, else the first name*.dia; empty when none is there.
std::string FindDatedDia(const std::string &folder, const std::vector<std::string> &names);
