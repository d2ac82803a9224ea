/*
 * Path string helpers that work in "/" form internally, plus lookup of existing files whose names
 * may differ in case from those on disk. ExpandFileName makes a clean absolute path, ExistingPath
 * corrects its case against the disk, ResolveFilePath tries both over several base folders, and
 * RelativePath turns a path back into backslash form for storing. A tFolderListings object on the
 * stack makes ExistingPath on its thread use cached folder listings through a thread-local
 * pointer; threads given the same object share one cache, and objects can nest.
 */
#include "core/uPaths.h"

#include "core/uRoutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <mutex>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsDriveLetterPath(const std::string &path)
{
    const auto c = static_cast<unsigned char>(path.empty() ? 0 : path[0]);
    // c | 0x20 turns an ASCII capital into lower case, so "C:" and "c:" both pass.
    return path.size() >= 2 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && path[1] == ':';
}

// dir + "/" + name. QDir::filePath would take a name beginning with ":" for a Qt resource path and return it alone.
QString ChildPath(const QString &dir, const QString &name)
{
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

QStringList FolderEntries(const QString &dir)
{
    // Hidden and system entries are included so their names can be matched too.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Finds name among the entries of the existing folder dir, ignoring case; empty when none.
QString MatchEntry(const QString &dir, const QString &name)
{
    for (const QString &e : FolderEntries(dir))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

// The innermost live tFolderListings of this thread.
thread_local tFolderListings::tImpl *t_listings = nullptr;

} // namespace

// Shared by the threads of one load: a lookup holds the lock, as a listing can be made meanwhile.
struct tFolderListings::tImpl {
    // The entry of dir that is name, else one that is name in another case; empty when none.
    QString Match(const QString &dir, const QString &name)
    {
        // The lock also covers building a listing, so two threads never insert into m_folders at
        // once.
        const std::lock_guard lock(m_mutex);
        const tListing &listing = Listing(dir);
        // An exact name wins over a case-folded one, so with "Songs" and "songs" both present each
        // finds itself.
        if (listing.Exact.contains(name))
            return name;
        const auto it = listing.Folded.constFind(name.toCaseFolded());
        return it == listing.Folded.cend() ? QString() : *it;
    }

private:
    struct tListing {
        QSet<QString> Exact;
        QHash<QString, QString> Folded; // case-folded name -> the first entry of that name
    };

    const tListing &Listing(const QString &dir)
    {
        // Each folder is listed once for the life of the cache, so entries made or removed later
        // are not seen, and a missing folder is cached as empty. Called only under m_mutex.
        auto it = m_folders.find(dir);
        if (it == m_folders.end()) {
            tListing listing;
            for (const QString &e : FolderEntries(dir)) {
                listing.Exact.insert(e);
                const QString folded = e.toCaseFolded();
                if (!listing.Folded.contains(folded)) // the first in name order, as a search of the listing finds
                    listing.Folded.insert(folded, e);
            }
            it = m_folders.insert(dir, std::move(listing));
        }
        return *it;
    }

    std::mutex m_mutex;
    QHash<QString, tListing> m_folders;
};

// Owns a fresh cache and makes it this thread's current one, remembering the one it hides.
tFolderListings::tFolderListings() : m_own(std::make_unique<tImpl>()), m_used(m_own.get()), m_outer(t_listings)
{
    t_listings = m_used;
}

// Uses the cache of shared, as on another thread; shared must outlive this object, since only the
// owner frees the cache.
tFolderListings::tFolderListings(const tFolderListings *shared) : m_used(shared->m_used), m_outer(t_listings)
{
    t_listings = m_used;
}

tFolderListings::~tFolderListings()
{
    // Restores the hidden cache, so objects on one thread must be destroyed in reverse order of
    // creation.
    t_listings = m_outer;
}

std::string UnixSeparators(const std::string &path)
{
    std::string out = path;
    for (char &c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string WindowsSeparators(const std::string &path)
{
    std::string out = path;
    for (char &c : out)
        if (c == '/')
            c = '\\';
    return out;
}

bool IsForeignPath(const std::string &path)
{
    // Drive-letter paths, or paths starting with two backslashes; forward slashes do not count for
    // the latter.
    return IsDriveLetterPath(path) || (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

bool IsAbsolutePath(const std::string &path)
{
    return IsForeignPath(path) || (!path.empty() && IsSeparator(path[0]));
}

bool EndsWithDelimiter(const std::string &path)
{
    return !path.empty() && IsSeparator(path.back());
}

std::string IncludeTrailingDelimiter(const std::string &path)
{
    return EndsWithDelimiter(path) ? path : path + "/";
}

std::string ExtractFilePath(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ChangeFileExt(const std::string &path, const std::string &ext)
{
    const size_t nameStart = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder, so "a.b/c" with ".txt" gives
    // "a.b/c.txt"; otherwise ext replaces the old extension including its dot.
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart))
        return path + ext;
    return path.substr(0, dot) + ext;
}

std::string ExpandFileName(const std::string &name, const std::string &baseDir)
{
    // Foreign paths only get their separators changed; they are neither joined nor cleaned.
    if (IsForeignPath(name))
        return UnixSeparators(name);
    const std::string unixName = UnixSeparators(name);
    // An empty baseDir means the current working folder.
    const std::string base = baseDir.empty() ? StdStr(QDir::currentPath()) : UnixSeparators(baseDir);
    const QString joined = IsAbsolutePath(unixName) ? QStr(unixName) : QStr(IncludeTrailingDelimiter(base) + unixName);
    std::string out = StdStr(QDir::cleanPath(joined));
    // cleanPath drops a trailing "/", so it is put back when name had one: "../x/" with base
    // "/opt/app" gives "/opt/x/".
    if (EndsWithDelimiter(name) && !EndsWithDelimiter(out))
        out += '/';
    return out;
}

std::string ExistingPath(const std::string &path)
{
    if (path.empty() || IsForeignPath(path))
        return {};
    // A path that exists as given is returned unchanged, with no case lookup.
    if (QFileInfo::exists(QStr(path)))
        return path;
    // Otherwise the path is rebuilt from the root one component at a time with the on-disk
    // spelling of each; the first component that matches nothing makes the result empty.
    QString current = "/";
    const QStringList parts = QStr(path).split('/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (t_listings) {
            const QString match = t_listings->Match(current, part);
            if (match.isEmpty())
                return {};
            current = ChildPath(current, match);
            continue;
        }
        const QString exact = ChildPath(current, part);
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QString match = MatchEntry(current, part);
        if (match.isEmpty())
            return {};
        current = ChildPath(current, match);
    }
    std::string out = StdStr(current);
    if (EndsWithDelimiter(path) && !EndsWithDelimiter(out))
        out += '/';
    return out;
}

std::string ProgramDir()
{
    return IncludeTrailingDelimiter(StdStr(QCoreApplication::applicationDirPath()));
}

std::string ResolveFilePath(const std::string &baseFile, const std::string &name, const std::string &programDir)
{
    // An empty name resolves to an empty path.
    if (name.empty())
        return {};
    if (IsAbsolutePath(name)) {
        const std::string expanded = ExpandFileName(name, {});
        const std::string found = ExistingPath(expanded);
        return found.empty() ? expanded : found;
    }
    const std::string first = ExpandFileName(name, ExtractFilePath(UnixSeparators(baseFile)));
    // Relative names are tried beside baseFile, then in programDir, then in the current folder; if
    // none exists, the first candidate is returned unchecked.
    for (const std::string &candidate : {first, ExpandFileName(name, programDir),
                                         ExpandFileName(name, StdStr(QDir::currentPath()))}) {
        const std::string found = ExistingPath(candidate);
        if (!found.empty())
            return found;
    }
    return first;
}

std::string RelativePath(const std::string &path, const std::string &baseDir)
{
    // Relative and foreign paths are returned as they are, with backslashes.
    if (!IsAbsolutePath(path) || IsForeignPath(path))
        return WindowsSeparators(path);
    // Path "/a/b/c.lmr" with base "/a/" gives "b\c.lmr"; a path outside the base gets ".." steps.
    QString rel = QDir(QStr(UnixSeparators(baseDir))).relativeFilePath(QStr(UnixSeparators(path)));
    if (rel.isEmpty())
        rel = "."; // the folder itself; a bare delimiter would read back as the root
    if (EndsWithDelimiter(path) && !rel.endsWith('/'))
        rel += '/';
    return WindowsSeparators(StdStr(rel));
}
