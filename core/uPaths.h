#pragma once
// Paths as the program's files carry them (written on Windows): "\" and "/" both separate, drive-letter paths are
// kept as foreign absolute paths, a missing file is looked up case-insensitively, and relative paths are written with "\".

#include <memory>
#include <string>

// "\" turned into "/" (the form paths have in memory) and back (the form relative paths take in files).
std::string UnixSeparators(const std::string &path);
std::string WindowsSeparators(const std::string &path);

// A Windows drive-letter ("C:\x") or network ("\\server\x") path: absolute, but on no disk of this machine.
bool IsForeignPath(const std::string &path);
bool IsAbsolutePath(const std::string &path);
bool EndsWithDelimiter(const std::string &path);
std::string IncludeTrailingDelimiter(const std::string &path);

// The folder part with its trailing "/" (empty when there is none), the name part, and the path with its
// extension replaced (ext with its dot, e.g. ".bak").
std::string ExtractFilePath(const std::string &path);
std::string ExtractFileName(const std::string &path);
std::string ChangeFileExt(const std::string &path, const std::string &ext);

// name made absolute against baseDir (the current folder when empty) and cleaned of "." and ".." ("/" separators;
// a trailing delimiter is kept).
// An absolute name is only cleaned; a foreign one is kept as it is.
std::string ExpandFileName(const std::string &name, const std::string &baseDir);

// The existing file or folder that path names: path itself, else the first match found case-insensitively one
// component at a time; empty when there is none. path must be absolute.
std::string ExistingPath(const std::string &path);

// While one lives, ExistingPath on this thread lists each folder once and reuses the listing, so that resolving
// many missing paths (a damaged song order) does not list the same folders again for every path. Made for one load;
// files created meanwhile are not seen. Scopes nest; the innermost one is used.
class tFolderListings {
public:
    tFolderListings();
    // A scope on another thread that uses the listings of *shared (which outlives it), so that the worker threads
    // of one load list each folder once between them.
    explicit tFolderListings(const tFolderListings *shared);
    ~tFolderListings();
    tFolderListings(const tFolderListings &) = delete;
    tFolderListings &operator=(const tFolderListings &) = delete;

    struct tImpl;

private:
    std::unique_ptr<tImpl> m_own;
    tImpl *m_used;
    tImpl *m_outer;
};

// The program's folder with a trailing "/".
std::string ProgramDir();

// An absolute path for name: against the folder of baseFile when the file is there, else against the program's
// folder, else against the current folder, else the first form. Never changes the current folder.
std::string ResolveFilePath(const std::string &baseFile, const std::string &name,
                            const std::string &programDir = ProgramDir());

// path as written into a file beside baseDir: relative to baseDir where it is on this machine, with "\"
// separators; a foreign path or one held in relative form is written as it is.
std::string RelativePath(const std::string &path, const std::string &baseDir);
