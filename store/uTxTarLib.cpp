#include "store/uTxTarLib.h"

#include "core/uPaths.h"
#include "platform/uUiServices.h"
#include "store/uTxTarSave.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sched.h>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace {

const char *const kCorrectionsName = "_javitasok_.lmr";
const char *const kCorrectionsComment = "Publikus Lumoraak módosításai";

std::string g_correctionsDir;
// The corrections store's file as this run read or last wrote it, with the path it belongs to.
std::string g_correctionsStampPath;
tFileStamp g_correctionsStamp;

template <typename Fn> void ForEachVerse(const tKotetList &list, Fn fn)
{
    for (const auto &store : list)
        for (int s = 0; s < store->VersCount(); ++s) {
            tVers &song = *store->GetVers(s);
            for (int v = 0; v < song.VersszakCount(); ++v)
                fn(*store, *song.GetVersszak(v));
        }
}

// The copy a save left of the store file path when that file is missing: its backup or else its temporary copy
// (the store's name with the extension replaced), only when its text is a song store. A song order saved beside
// the stores keeps its backup as "<order>.bak", which is no store's copy. Empty when there is none.
std::string LostStoreCopy(const std::string &path)
{
    if (QFileInfo::exists(QStr(path)))
        return {};
    const auto storeCopy = [](const std::string &copy) { return IsStoreText(copy) ? copy : std::string(); };
    return LeftoverCopy(path, storeCopy(ChangeFileExt(path, ".$$$")), storeCopy(ChangeFileExt(path, ".bak")));
}

// The store files of the folders in the order they are taken: a name (ignoring case) seen in an earlier folder
// is skipped. The corrections store is not among them; its path (last folder wins) goes to correctionsFile.
std::vector<std::string> StoreFiles(const std::vector<std::string> &folders, std::string &correctionsFile)
{
    std::vector<std::string> files;
    QSet<QString> taken;
    for (const std::string &folder : folders) {
        const std::string dir = IncludeTrailingDelimiter(folder);
        // Linux lists a folder in no fixed order, so names are taken in name order. A store whose file is missing
        // while a save left its temporary or backup copy is listed too, so that loading can offer the copy; other
        // files of those extensions (a song order's backup) are passed over.
        QStringList names = QDir(QStr(dir)).entryList({"*.lmr"}, QDir::Files, QDir::Name);
        for (const QString &copy : QDir(QStr(dir)).entryList({"*.bak", "*.$$$"}, QDir::Files, QDir::Name)) {
            const QString name = QStr(ChangeFileExt(StdStr(copy), ".lmr"));
            if (!names.contains(name, Qt::CaseInsensitive) && !LostStoreCopy(dir + StdStr(name)).empty())
                names.append(name);
        }
        names.sort();
        for (const QString &name : names) {
            if (name == kCorrectionsName) {
                correctionsFile = dir + StdStr(name);
                continue;
            }
            const QString key = name.toCaseFolded();
            if (taken.contains(key))
                continue;
            taken.insert(key);
            files.push_back(dir + StdStr(name));
        }
    }
    return files;
}

// A store file that is missing while a save left a copy of it (a save of an earlier version cut off between its
// renames, or the file deleted by hand) is not passed over in silence: the operator is offered the copy, which is
// loaded under the store's own name and written back there at once, so that the next start finds the store and
// asks nothing. The write-back leaves the copies as they are until the store is whole at its name, so a crash
// meanwhile brings the same question again. A write that fails is reported by the save and keeps the copy; the
// store stays unsaved, so the next save of the store writes it.
bool LoadLeftover(tKotet &store, const std::string &file)
{
    const std::string copy = LostStoreCopy(file);
    if (copy.empty())
        return false;
    const std::string question = "Az énektár fájlja hiányzik: \"" + file + "\"\n" + LeftoverCopyText(copy) +
                                 "\nBetöltsük a másolatot?";
    if (QuestionBox(question, MsgButtons::YesNo) != MsgResult::Yes || !store.Load(copy))
        return false;
    store.FileName = file;
    store.DiskStamp = FileStampOf(file);
    store.Modified = true;
    store.Save();
    return true;
}

// Lays the local variants of the corrections store over the verses they belong to.
void ApplyCorrections(tKotetList &list, const tKotet &corrections)
{
    for (int s = 0; s < corrections.VersCount(); ++s) {
        const tVers &corrSong = *corrections.GetVers(s);
        for (int v = 0; v < corrSong.VersszakCount(); ++v) {
            const tVersszak &variant = *corrSong.GetVersszak(v);
            tVersszak *target = variant.HasId ? FindVerseById(list, variant.Id) : nullptr;
            if (!target)
                continue; // the verse is gone
            target->SaveOriginal();
            target->Name = variant.Name;
            target->Lines = variant.Lines;
            target->Comments = variant.Comments;
            tVers &song = *target->Song;
            if (song.Name != corrSong.Name || song.Comments.Text() != corrSong.Comments.Text()) {
                song.SaveOriginal();
                song.Name = corrSong.Name;
                song.Comments = corrSong.Comments;
            }
        }
    }
}

// Where the corrections store is saved: in CorrectionsDir, the program's folder while none is set.
std::string CorrectionsFile()
{
    return IncludeTrailingDelimiter(g_correctionsDir.empty() ? ProgramDir() : g_correctionsDir) + kCorrectionsName;
}

// The corrections store is built anew for every save; what its file was when this run read or wrote it is kept
// here, so that its save, too, asks before it overwrites a change made meanwhile.
void RememberCorrectionsStamp(const std::string &file)
{
    g_correctionsStampPath = file;
    g_correctionsStamp = FileStampOf(file);
}

tResult SaveCorrections(tKotet &corrections)
{
    tResult result = corrections.Save();
    if (result) {
        g_correctionsStampPath = corrections.FileName;
        g_correctionsStamp = corrections.DiskStamp;
    }
    return result;
}

void MixBytes(uint32_t &h, std::string_view bytes)
{
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 0x01000193u;
    }
}

// One store file read on a worker: the store, or why it could not be read. A missing file is left to the
// calling thread, which may ask the operator about a leftover copy.
struct tStoreRead {
    std::unique_ptr<tKotet> Store;
    tResult Result = tResult::Success();
    bool Missing = false;
};

// Reads the store files on worker threads, each file apart, while the calling thread takes them in file order.
// The readers share nothing but the folder listings; the destructor stops and joins every worker, also when the
// caller leaves early by an exception.
class tStoreReads {
public:
    tStoreReads(const std::vector<std::string> &files, const tFolderListings &listings, unsigned workers)
        : m_files(files), m_listings(listings), m_reads(files.size()), m_errors(files.size()),
          m_done(files.size(), false)
    {
        if (QCoreApplication::instance())
            ProgramDir(); // Qt caches the program's path on its first use: that write stays on this thread
        const size_t count = std::min<size_t>(std::max(workers, 1u), files.size());
        for (size_t i = 0; i < count; ++i)
            m_workers.emplace_back([this](std::stop_token stop) { Work(stop); });
    }

    ~tStoreReads()
    {
        for (std::jthread &worker : m_workers)
            worker.request_stop();
    }

    // Waits for the file at index; an exception of its reader comes out here.
    tStoreRead Take(size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [&] { return m_done[index]; });
        if (m_errors[index])
            std::rethrow_exception(m_errors[index]);
        return std::move(m_reads[index]);
    }

private:
    void Work(const std::stop_token &stop)
    {
        const tFolderListings listings(&m_listings);
        while (!stop.stop_requested()) {
            size_t index = 0;
            {
                const std::lock_guard lock(m_mutex);
                if (m_next == m_files.size())
                    return;
                index = m_next++;
            }
            tStoreRead read;
            std::exception_ptr error;
            try {
                read.Store = std::make_unique<tKotet>();
                const std::string &file = m_files[index];
                read.Missing = !QFileInfo::exists(QStr(file));
                if (!read.Missing)
                    read.Result = read.Store->Load(file);
            } catch (...) {
                error = std::current_exception();
            }
            {
                const std::lock_guard lock(m_mutex);
                m_reads[index] = std::move(read);
                m_errors[index] = error;
                m_done[index] = true;
            }
            m_ready.notify_all();
        }
    }

    const std::vector<std::string> &m_files;
    const tFolderListings &m_listings;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    size_t m_next = 0;
    std::vector<tStoreRead> m_reads;
    std::vector<std::exception_ptr> m_errors;
    std::vector<bool> m_done;
    std::vector<std::jthread> m_workers; // last: they start when everything above exists
};

} // namespace

// ---- kept unedited copies --------------------------------------------------------------------------------

void tVersszak::SaveOriginal()
{
    if (Store() && Store()->Private)
        return;
    tFields &kept = EditFields();
    if (!kept.OrigLines)
        kept.OrigLines = Lines;
    if (!kept.OrigComments)
        kept.OrigComments = Comments;
    if (kept.OrigName.empty())
        kept.OrigName = Name;
}

void tVersszak::RestoreOriginal()
{
    tFields *kept = Fields();
    if (!kept)
        return;
    if (kept->OrigLines) {
        Lines = std::move(*kept->OrigLines);
        kept->OrigLines.reset();
        Name = kept->OrigName;
        kept->OrigName.clear();
    }
    if (kept->OrigComments) {
        Comments = *kept->OrigComments;
        kept->OrigComments.reset();
    }
    DropEmptyFields();
}

void tVersszak::DropOriginal()
{
    if (tFields *kept = Fields()) {
        kept->OrigLines.reset();
        kept->OrigComments.reset();
        kept->OrigName.clear();
        DropEmptyFields();
    }
}

void tVers::SaveOriginal()
{
    if (Store && Store->Private)
        return;
    tFields &kept = EditFields();
    if (!kept.OrigComments)
        kept.OrigComments = Comments;
    if (kept.OrigName.empty())
        kept.OrigName = Name;
}

void tVers::DropOriginal()
{
    if (tFields *kept = Fields()) {
        kept->OrigComments.reset();
        kept->OrigName.clear();
        DropEmptyFields();
    }
}

void tKotet::SetPrivate(bool flag)
{
    if (Private == flag)
        return;
    Private = flag;
    if (!flag)
        return;
    for (const auto &song : m_songs) {
        song->DropOriginal();
        for (int v = 0; v < song->VersszakCount(); ++v)
            song->GetVersszak(v)->DropOriginal();
    }
}

std::unique_ptr<tKotet> tKotet::CreateEmpty()
{
    auto store = std::make_unique<tKotet>();
    store->Name = "Lumora program";
    store->ShortName = "Lumora";
    tVers *song = store->AddVers(std::make_unique<tVers>("Információ"));
    auto verse = std::make_unique<tVersszak>();
    verse->Lines = {"Nincsenek énektárak, így a program csak korlátozottan használható.",
                    "Szerezzen be .LMR fájlokat és másolja azokat a program könyvtárába!"};
    song->AddVersszak(std::move(verse));
    return store;
}

// ---- loading ---------------------------------------------------------------------------------------------

void tLoadedStores::ReportFailures() const
{
    if (Failures.empty())
        return;
    std::string text = "Az alábbi énektárak nem tölthetők be:";
    for (const tResult &failure : Failures)
        text += "\n\n" + failure.Message;
    ErrorBox(text);
}

tLoadedStores LoadAllStores(const std::vector<std::string> &folders, const tLoadProgress &progress, unsigned workers)
{
    tLoadedStores out;
    std::string correctionsFile;
    const std::vector<std::string> files = StoreFiles(folders, correctionsFile);
    const int n = static_cast<int>(files.size());
    {
        const tFolderListings listings; // the side-file lookups list each folder once, shared by the workers
        tStoreReads reads(files, listings, workers);
        // Taken in file order, so the splash, the questions and the failures come as a serial load gives them.
        for (int i = 0; i < n; ++i) {
            const std::string &file = files[static_cast<size_t>(i)];
            if (progress)
                progress(i * 60 / (n + 1) + 20, ExtractFileName(file));
            tStoreRead read = reads.Take(static_cast<size_t>(i));
            if (read.Missing) {
                if (LoadLeftover(*read.Store, file))
                    out.List.push_back(std::move(read.Store));
            } else if (read.Result) {
                out.List.push_back(std::move(read.Store));
            } else {
                out.Failures.push_back(std::move(read.Result)); // one bad file never stops the others
            }
        }
    }
    if (out.List.empty())
        out.List.push_back(tKotet::CreateEmpty());
    SortKotets(out.List);
    EnsureVerseIds(out.List);

    RememberCorrectionsStamp(CorrectionsFile());
    if (!correctionsFile.empty() && QFileInfo::exists(QStr(correctionsFile))) {
        tKotet corrections;
        tResult result = corrections.Load(correctionsFile);
        if (result) {
            ApplyCorrections(out.List, corrections);
            out.CorrectionsFile = correctionsFile;
        } else {
            out.Failures.push_back(std::move(result));
        }
    }
    return out;
}

unsigned UsableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

unsigned DefaultLoadWorkers()
{
    return std::clamp(UsableCores(), 1u, 4u);
}

void SortKotets(tKotetList &list)
{
    QCollator collator{QLocale(QLocale::Hungarian, QLocale::Hungary)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto sortKey = [](const tKotet &k) { return k.SortNo == 0 ? int64_t(INT32_MAX) : int64_t(k.SortNo); };
    const auto less = [&](const tKotet &a, const tKotet &b) {
        if (sortKey(a) != sortKey(b))
            return sortKey(a) < sortKey(b);
        return collator.compare(QStr(a.Name), QStr(b.Name)) < 0;
    };
    // A selection sort: among equal keys the earlier store is taken first.
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        size_t smallest = i;
        for (size_t j = i + 1; j < list.size(); ++j)
            if (less(*list[j], *list[smallest]))
                smallest = j;
        if (smallest != i)
            std::swap(list[i], list[smallest]);
    }
}

namespace {

// Whether every verse holds an id that no other verse holds: what nearly every load finds, checked on the ids
// alone (a sorted copy of a few bytes per verse).
bool IdsDistinct(const tKotetList &list)
{
    size_t count = 0;
    for (const auto &store : list)
        for (int s = 0; s < store->VersCount(); ++s)
            count += static_cast<size_t>(store->GetVers(s)->VersszakCount());
    std::vector<uint32_t> ids;
    ids.reserve(count);
    bool missing = false;
    ForEachVerse(list, [&](tKotet &, tVersszak &verse) {
        if (verse.HasId)
            ids.push_back(verse.Id);
        else
            missing = true;
    });
    if (missing)
        return false;
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

} // namespace

void EnsureVerseIds(tKotetList &list)
{
    if (IdsDistinct(list))
        return;
    std::vector<std::pair<tKotet *, tVersszak *>> verses; // in list order
    ForEachVerse(list, [&](tKotet &store, tVersszak &verse) { verses.emplace_back(&store, &verse); });
    if (verses.empty())
        return;
    // Sorted (id, position) pairs put each id's first holder first; later holders lose the id.
    std::vector<std::pair<uint32_t, size_t>> held;
    held.reserve(verses.size());
    for (size_t i = 0; i < verses.size(); ++i)
        if (verses[i].second->HasId)
            held.emplace_back(verses[i].second->Id, i);
    bool missing = held.size() < verses.size();
    std::sort(held.begin(), held.end());
    std::vector<uint32_t> taken;
    taken.reserve(held.size());
    for (const auto &[id, position] : held) {
        if (!taken.empty() && taken.back() == id) {
            verses[position].second->ClearId();
            missing = true;
        } else {
            taken.push_back(id);
        }
    }
    if (!missing)
        return;
    std::unordered_set<uint32_t> added; // few: only verses that had no id
    const auto isTaken = [&](uint32_t id) {
        return std::binary_search(taken.begin(), taken.end(), id) || added.count(id) > 0;
    };
    for (auto &[store, verse] : verses) {
        if (verse->HasId)
            continue;
        uint32_t id = VerseChecksum(verse->FullTitle());
        while (isTaken(id))
            ++id; // wraps to 0 after 4294967295
        added.insert(id);
        verse->SetId(id);
        store->Modified = true;
    }
    SaveModifiedStores(list);
}

void SaveModifiedStores(tKotetList &list)
{
    bool publicSaved = false;
    for (const auto &store : list) {
        if (!store->Modified)
            continue;
        if (store->Save()) // a failure is reported by Save; the next store goes on
            store->Modified = false;
        publicSaved = publicSaved || !store->Private;
    }
    if (!publicSaved)
        return;
    const std::unique_ptr<tKotet> corrections = BuildCorrectionsStore(list);
    if (corrections->VersCount() > 0)
        SaveCorrections(*corrections);
}

// ---- corrections store -----------------------------------------------------------------------------------

const std::string &CorrectionsDir() { return g_correctionsDir; }
void SetCorrectionsDir(const std::string &dir) { g_correctionsDir = dir; }

std::unique_ptr<tKotet> BuildCorrectionsStore(const tKotetList &list)
{
    auto corrections = std::make_unique<tKotet>();
    corrections->Comments.Add(kCorrectionsComment);
    if (g_correctionsDir.empty())
        g_correctionsDir = ProgramDir();
    corrections->FileName = CorrectionsFile();
    if (corrections->FileName == g_correctionsStampPath)
        corrections->DiskStamp = g_correctionsStamp;
    for (const auto &store : list) {
        if (store->Private)
            continue;
        for (int s = 0; s < store->VersCount(); ++s) {
            const tVers &song = *store->GetVers(s);
            tVers *copy = nullptr;
            for (int v = 0; v < song.VersszakCount(); ++v) {
                const tVersszak &verse = *song.GetVersszak(v);
                if (!verse.HasLocalVariant())
                    continue;
                if (!copy) {
                    copy = corrections->AddVers(std::make_unique<tVers>(song.Name));
                    copy->Comments = song.Comments;
                }
                auto variant = std::make_unique<tVersszak>();
                variant->Name = verse.Name;
                variant->Comments = verse.Comments;
                variant->Lines = verse.Lines;
                copy->AddVersszak(std::move(variant))->SetId(verse.Id);
            }
        }
    }
    return corrections;
}

tResult SaveCorrectionsStore(const tKotetList &list)
{
    return SaveCorrections(*BuildCorrectionsStore(list));
}

// ---- checksum --------------------------------------------------------------------------------------------

uint32_t VerseChecksum(const std::string &text)
{
    // FNV-1a over two fixed texts, the text and a fixed tail, then a final avalanche. Stored ids and password
    // check values depend on every constant here.
    uint32_t h = 0x811C9DC5u;
    MixBytes(h, "Lumora:kotet");
    MixBytes(h, "Lumora:versszak");
    MixBytes(h, text);
    MixBytes(h, std::string_view("\x1E" "LMR\x00", 5));
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// ---- lookups ---------------------------------------------------------------------------------------------

tKotet *FindKotet(const tKotetList &list, const std::string &name)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->Name == name)
            return it->get();
    return nullptr;
}

namespace {

// The last of count items (item(i)) named name; nullptr when none.
template <typename Item> auto FindLastNamed(int count, Item item, const std::string &name) -> decltype(item(0))
{
    for (int i = count - 1; i >= 0; --i)
        if (item(i)->Name == name)
            return item(i);
    return nullptr;
}

} // namespace

tVers *FindEnek(const tKotet *store, const std::string &name)
{
    return store ? FindLastNamed(store->VersCount(), [store](int i) { return store->GetVers(i); }, name) : nullptr;
}

tVersszak *FindVersszak(const tVers *song, const std::string &name)
{
    return song ? FindLastNamed(song->VersszakCount(), [song](int i) { return song->GetVersszak(i); }, name) : nullptr;
}

tVersszak *FindVerseById(const tKotetList &list, uint32_t id)
{
    for (const auto &store : list)
        if (tVersszak *verse = store->FindVerseById(id))
            return verse;
    return nullptr;
}

int KotetIndex(const tKotetList &list, const tKotet *store)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == store)
            return static_cast<int>(i);
    return -1;
}

namespace {

bool StoreFlag(const tKotetList &list, const tKotet *store, const std::vector<int32_t> &lmrFlags, int32_t bit)
{
    const int index = KotetIndex(list, store);
    if (index < 0)
        return true;
    const int32_t word = static_cast<size_t>(index) < lmrFlags.size() ? lmrFlags[static_cast<size_t>(index)] : 3;
    return (word & bit) != 0;
}

} // namespace

bool IsKotetVisible(const tKotetList &list, const tKotet *store, const std::vector<int32_t> &lmrFlags)
{
    return StoreFlag(list, store, lmrFlags, 1);
}

bool IsKotetInSongLst(const tKotetList &list, const tKotet *store, const std::vector<int32_t> &lmrFlags)
{
    return StoreFlag(list, store, lmrFlags, 2);
}
