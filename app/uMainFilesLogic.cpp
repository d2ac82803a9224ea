/*
 * Loads, saves and finds song-order files for the main window's tabs through a tFilesHost, which
 * supplies the tabs, the visible order list, the progress bar, the lock and the write options.
 * Loading empties the target tab's record, reads the file or an accepted leftover copy into it,
 * and then updates the caption and the recent list. Saving asks for a name when needed, writes
 * through the injected file operations and then updates the tab's name and modified flag. The
 * recent list is nine slots in tGlobals, rewritten from RecentFilesWith. The free functions build
 * today's dated names and search a folder for them.
 */
#include "app/uMainFilesLogic.h"

#include "app/uCommandLine.h"
#include "app/uMainServicesLogic.h"
#include "app/uMainTabs.h"
#include "core/uGlobals.h"
#include "core/uPaths.h"
#include "core/uRoutines.h"
#include "platform/uUiServices.h"
#include "store/uTxTarSave.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr const char *kFilter = "Énekrend (*.dia)|*.dia|Minden fájl (*.*)|*.*";

// An empty path counts as no folder, so an unset profile folder is skipped.
bool IsFolder(const std::string &path) { return !path.empty() && QFileInfo(QStr(path)).isDir(); }

} // namespace

tMainFiles::tMainFiles(tFilesHost &host, tGlobals &globals, tSaveFileOps &fileOps)
    : m_host(host)
    , m_globals(globals)
    , m_fileOps(fileOps)
{
}

std::string tMainFiles::DiaFolder() const
{
    const tProfil &p = m_globals.Profil();
    // Tried in this order: the profile's first folder, its second, then the ini's folder; the
    // first one that exists as a directory wins.
    for (const std::string *folder : {&p.DiaDir, &p.DiaDir2, &m_globals.IniDiaDir()})
        if (IsFolder(*folder))
            return *folder;
    return StdStr(QDir::currentPath()); // where a dialog with no folder of its own opens
}

void tMainFiles::LoadDia(const std::string &name, int tab)
{
    // Held and remembered by its absolute path: the current folder may change before it is saved or reopened.
    const std::string file = name.empty() ? name : ExpandFileName(name, {});
    tMainTabs &tabs = m_host.Tabs();
    // Tab numbers count from 1; 0 or a negative number picks the current tab. Above kMaxTabs
    // nothing is loaded and no progress is shown.
    if (tab < 1)
        tab = tabs.CurrentTab();
    if (tab > tMainTabs::kMaxTabs)
        return;
    tProgressBar &progress = m_host.Progress();
    progress.SetProgressText("Betöltés...");
    progress.ShowProgress(5);
    // Only for the current tab is the visible list emptied too, and LoadTabState at the end shows
    // the new rows; any other tab's record is filled without touching what is shown.
    const bool current = tab == tabs.CurrentTab();
    if (current) {
        tabs.SaveTabState(); // the record then owns every object the visible list shows
        tabs.ClearTab(0);
    }
    tabs.ClearTab(tab);
    progress.ShowProgress(10);
    tDLRec &rec = tabs.Tab(tab);
    // Stands in when no stores are loaded, so LoadDia always gets a store list; being static, it
    // outlives the call.
    static const tKotetList noStores;
    const tKotetList *stores = m_globals.KotetList();
    const tProfil &p = m_globals.Profil();
    // Reading uses either file or the leftover copy the operator accepted, but the record keeps
    // file as its name.
    const std::string source = RecoveredSource(file);
    const tDiaLoadResult loaded = ::LoadDia(source, rec.List, stores ? *stores : noStores,
                                            {p.UseTxHiba, p.UseTxHibaMsg}, IncludeTrailingDelimiter(m_globals.ExeDir()));
    rec.Properties = loaded.Props;
    progress.ShowProgress(95);
    // The error report is shown, but the tab still takes the file's name and whatever LoadDia put
    // into rec.List.
    if (!loaded.ErrorReport.empty())
        ErrorBox(loaded.ErrorReport);
    progress.ShowProgress(100);
    rec.FileName = file;
    rec.Modified = source != file; // saving puts the recovered copy back under its name
    rec.TopRow = 0;
    rec.CurrentRow = 0;
    tabs.UpdateTabCaption(tab);
    if (current)
        tabs.LoadTabState(); // shows row 0
    AddRecentFile(file);
    progress.SetProgressText({});
}

bool tMainFiles::SaveDia(bool overwrite, bool exportFlag)
{
    m_host.ShowOrderList();
    tMainTabs &tabs = m_host.Tabs();
    std::string path = tabs.FileName();
    // A name is asked for when there is none or overwrite is off. The dialog opens in the file's
    // own folder with its bare name when that folder exists, e.g. "C:/x/a.dia" gives folder "C:/x"
    // and name "a.dia"; otherwise it opens in DiaFolder.
    if (path.empty() || !overwrite) {
        std::string folder = DiaFolder();
        std::string name = path;
        if (IsFolder(ExtractFilePath(path))) {
            folder = ExtractFilePath(path);
            name = ExtractFileName(path);
        }
        path = UiServices().SaveFileDialog({"Énekrend mentése", folder, name, kFilter, "dia"});
        // Cancel writes nothing and leaves the tab as it was.
        if (path.empty())
            return false;
        // The extension is added only when the chosen name has no dot: "vasarnap" becomes
        // "vasarnap.dia", but "v.1" stays as it is.
        if (ExtractFileName(path).find('.') == std::string::npos)
            path += kExt;
    }
    tDiaWriteOptions options = m_host.WriteOptions();
    options.Export = exportFlag;
    tProgressBar &progress = m_host.Progress();
    progress.SetProgressText("Mentés...");
    progress.ShowProgress(50);
    // The new text goes beside the old file and replaces it only once it is whole on the disk.
    const tResult saved = ::SaveDia(path, m_host.OrderView().Rows(), m_host.OrderProperties(), options, m_fileOps);
    progress.SetProgressText({});
    if (!saved) {
        ErrorBox(saved.Message);
        return false;
    }
    // An export keeps the tab's existing name and takes the export path only when the song order
    // had none; either way the modified flag is cleared.
    if (!exportFlag || tabs.FileName().empty())
        tabs.SetFileName(path);
    tabs.SetModified(false);
    AddRecentFile(tabs.FileName());
    // The visible list's state goes back into the current tab's record, and the caption is redrawn
    // with the new name and flag.
    tabs.SaveTabState();
    tabs.UpdateTabCaption(tabs.CurrentTab());
    return true;
}

std::string tMainFiles::RecoveredSource(const std::string &file)
{
    // A save cut off by an earlier version of the program, or a file deleted by hand, can leave the song order
    // only in its temporary or backup copy: it must not open silently as an empty one.
    const std::string copy = LeftoverCopy(file, file + ".$$$", file + ".bak");
    if (copy.empty())
        return file;
    const std::string question =
        "Az énekrend fájlja hiányzik: \"" + file + "\"\r" + LeftoverCopyText(copy) + "\rBetöltsük a másolatot?";
    return QuestionBox(question, MsgButtons::YesNo) == MsgResult::Yes ? copy : file;
}

bool tMainFiles::MayReplaceCurrent()
{
    tMainTabs &tabs = m_host.Tabs();
    // Evaluated left to right: no question when nothing changed or the profile turns questions
    // off; otherwise AskSaveDia(0) asks about the visible song order.
    return !tabs.Modified() || m_globals.Profil().NoQuerySave || tabs.AskSaveDia(0);
}

void tMainFiles::OpenDiaDialog()
{
    // Remembered so that the lock is released at the end only when this method was the one to set
    // it.
    const bool wasLocked = m_host.IsLocked();
    m_host.SetLock(true); // the projection keeps its slide while song orders change under it
    m_host.ShowOrderList();
    tMainTabs &tabs = m_host.Tabs();
    tabs.SaveTabState();
    tProgressBar &progress = m_host.Progress();
    if (MayReplaceCurrent()) {
        progress.SetProgressText("Megnyitás...");
        progress.ShowProgress(25);
        const std::vector<std::string> files =
            UiServices().OpenFileDialog({"Énekrend megnyitása", DiaFolder(), {}, kFilter, "dia"}, true);
        progress.ShowProgress(75);
        // One file goes into the current tab. Several fill consecutive tabs from the current one,
        // capped at kMaxTabs: from tab 3, four files fill tabs 3 to 6, but from tab 98 only two
        // are loaded and the rest are ignored.
        if (files.size() == 1) {
            LoadDia(files.front(), 0);
        } else if (!files.empty()) {
            const int first = tabs.CurrentTab();
            const int last = std::min(tMainTabs::kMaxTabs, first + int(files.size()) - 1);
            if (last > tabs.TabCount())
                m_host.SetTabCount(last);
            // The TabCount check stops the loop if SetTabCount did not reach last.
            for (int tab = first; tab <= last && tab <= tabs.TabCount(); ++tab) {
                tabs.SelectTab(tab);
                // The first tab was already asked about; each later tab is selected and then asked
                // about its own changes, and Cancel leaves the remaining files unloaded while the
                // earlier ones stay.
                if (tab > first && !MayReplaceCurrent())
                    break;
                LoadDia(files[size_t(tab - first)], tab);
            }
            tabs.SelectTab(first);
            m_host.ShowOrderList();
        }
    }
    if (!wasLocked)
        m_host.SetLock(false);
    progress.SetProgressText({});
}

void tMainFiles::LoadRecentFile(int k)
{
    LoadRecentDia(m_globals.GetLastFile(k));
}

void tMainFiles::LoadRecentDia(const std::string &file)
{
    // An empty entry, an unused recent slot, does nothing.
    if (!file.empty() && MayReplaceCurrent())
        LoadDia(file, 0);
}

void tMainFiles::AddRecentFile(const std::string &file)
{
    std::array<std::string, 9> recent;
    // Slots 1 to 9 map to array indexes 0 to 8.
    for (int k = 1; k <= 9; ++k)
        recent[size_t(k - 1)] = m_globals.GetLastFile(k);
    recent = RecentFilesWith(recent, file);
    m_globals.BeginUpdate();
    for (int k = 1; k <= 9; ++k)
        m_globals.SetLastFile(k, recent[size_t(k - 1)]);
    m_globals.EndUpdate();
}

void tMainFiles::LoadDatedDia(const QDate &today)
{
    const std::vector<std::string> names = DatedDiaNames(today);
    const tProfil &p = m_globals.Profil();
    // The same folders as DiaFolder, but here only empty ones are skipped; a folder that does not
    // exist simply yields no match.
    for (const std::string *folder : {&p.DiaDir, &p.DiaDir2, &m_globals.IniDiaDir()}) {
        if (folder->empty())
            continue;
        const std::string file = FindDatedDia(IncludeTrailingDelimiter(*folder), names);
        // The first folder with a match wins; when none matches, the current tab is left
        // untouched.
        if (!file.empty()) {
            LoadDia(file, 0);
            return;
        }
    }
}

void tMainFiles::LoadCommandLineDia(const tCommandLine &commandLine)
{
    const std::string file = commandLine.DiaFileToLoad();
    if (!file.empty())
        LoadDia(file, 0);
}

std::array<std::string, 9> RecentFilesWith(const std::array<std::string, 9> &recent, const std::string &file)
{
    std::array<std::string, 9> result;
    // The new file always takes slot 0. With recent [a, b, c, ...] and file b, the result is [b,
    // a, c, ...]; when eight other entries are kept, the ninth one drops off.
    result[0] = file;
    size_t n = 1;
    for (const std::string &entry : recent)
        if (!entry.empty() && entry != file && n < result.size())
            result[n++] = entry;
    return result;
}

std::vector<std::string> DatedDiaNames(const QDate &today)
{
    const std::vector<std::string> years = {StdStr(today.toString("yyyy")), StdStr(today.toString("yy"))};
    const std::vector<std::string> padded = {StdStr(today.toString("MM")), StdStr(today.toString("dd"))};
    const std::vector<std::string> plain = {std::to_string(today.month()), std::to_string(today.day())};
    std::vector<std::string> names;
    // For each separator, padded then plain month and day, each with the four-digit then the
    // two-digit year: 2 × 2 × 2 = 8 names, then the two compact forms, 10 names in all.
    for (const std::string separator : {"-", "."})
        for (const auto *monthDay : {&padded, &plain})
            for (const std::string &year : years)
                names.push_back(year + separator + (*monthDay)[0] + separator + (*monthDay)[1]);
    // The compact forms have no separator and always use the padded month and day, e.g. "20250305"
    // and "250305".
    for (const std::string &year : years)
        names.push_back(year + padded[0] + padded[1]);
    return names;
}

std::string FindDatedDia(const std::string &folder, const std::vector<std::string> &names)
{
    const QDir dir(QStr(folder));
    for (const std::string &name : names) {
        const std::string exact = folder + name + tMainFiles::kExt;
        // An exact name.dia wins over prefixed matches; among those, the first in name order is
        // taken, e.g. "2025-03-05 reggel.dia".
        if (QFileInfo(QStr(exact)).isFile())
            return exact;
        const QStringList found =
            dir.entryList({QStr(name + "*" + tMainFiles::kExt)}, QDir::Files | QDir::Readable, QDir::Name);
        if (!found.isEmpty())
            return folder + StdStr(found.first());
    }
    return {};
}
