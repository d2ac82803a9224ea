#pragma once
// The song-store library: loading every store of the store folders in their order, distinct verse ids, the
// corrections store that holds the local variants of public stores, and lookups by name and by id.

#include "store/uTxTar.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Start-up progress while the stores load: a percentage and the file being read.
using tLoadProgress = std::function<void(int percent, const std::string &text)>;

struct tLoadedStores {
    tKotetList List;
    // The store files that could not be read, each with its reason; they were skipped.
    std::vector<tResult> Failures;
    // The corrections store that was applied; empty when there was none.
    std::string CorrectionsFile;

    // One error box listing every skipped file; nothing when none was skipped.
    void ReportFailures() const;
};

// The cores this process may run on: a process kept to some of them (as by taskset) counts only those.
unsigned UsableCores();
// The number of threads that read store files at once: the usable cores, at most 4 (more readers mostly wait
// on one another growing their heaps).
unsigned DefaultLoadWorkers();
// Loads every store file of folders (program folder first, song-store folder second), sorted, with distinct
// verse ids (stores that got new ids are saved at once) and the corrections store laid over them. A store whose
// file is missing is loaded from the copy a save left when the operator agrees, and written back under its own
// name at once. The files are read by up to workers threads at once; progress, questions and failures come in
// file order on this thread.
tLoadedStores LoadAllStores(const std::vector<std::string> &folders, const tLoadProgress &progress = {},
                            unsigned workers = DefaultLoadWorkers());

// Sort number first (0 last), then the name in Hungarian order, ignoring case.
void SortKotets(tKotetList &list);
// Gives every verse a distinct id (a repeated id goes to the first holder) and saves the stores that changed.
void EnsureVerseIds(tKotetList &list);
// Saves the stores marked Modified and, when a public one was among them, the corrections store.
void SaveModifiedStores(tKotetList &list);

// The folder of the corrections store; the song-store folder at start-up, else the program's folder.
const std::string &CorrectionsDir();
void SetCorrectionsDir(const std::string &dir);
// A store holding the local variants of every public store (the caller owns it).
std::unique_ptr<tKotet> BuildCorrectionsStore(const tKotetList &list);
// Rebuilds and saves the corrections store, also when no local variant is left (after an edit changed them).
tResult SaveCorrectionsStore(const tKotetList &list);

// A keyed 32-bit checksum of the text's bytes: verse ids come from it, so it must never change.
uint32_t VerseChecksum(const std::string &text);

// Lookups by exact name search from the end; nullptr when there is none.
tKotet *FindKotet(const tKotetList &list, const std::string &name);
tVers *FindEnek(const tKotet *store, const std::string &name);
tVersszak *FindVersszak(const tVers *song, const std::string &name);
// The first verse with this id, stores in list order.
tVersszak *FindVerseById(const tKotetList &list, uint32_t id);

// The store's position in the list, -1 when it is not there.
int KotetIndex(const tKotetList &list, const tKotet *store);
// Bit 0 (shown) and bit 1 (offered in the song-order list) of the profile's flag word for the store; a store
// not in the list counts as both, and a store beyond the flag words has the default word 3.
bool IsKotetVisible(const tKotetList &list, const tKotet *store, const std::vector<int32_t> &lmrFlags);
bool IsKotetInSongLst(const tKotetList &list, const tKotet *store, const std::vector<int32_t> &lmrFlags);
