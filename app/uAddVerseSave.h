#pragma once
// Where an edited verse of a song order goes: into its store file, into the corrections store as a local variant
// of a public store, over the public store file, into the store after making it private, or into the song order
// only as a free text. The verse is the store's own object, so every song order and the browser see the change.

#include "core/uResult.h"
#include "store/uTxTar.h"

#include <string>
#include <vector>

class tTxList;

// The operator's choice in the how-to-save dialog.
enum class tSaveMode : int {
    Cancel = 0,
    PrivateStore = 1, // "Mentsük az énektárba"
    LocalVariant = 2, // "Mentsük az énektárba helyi variánsként"
    OverPublic = 3,   // "Írjuk felül a publikus énektárat"
    MakePrivate = 4,  // "Legyen az énektár inkább privát"
    FreeText = 5,     // "Mentsük egyedi szövegként"
};

// What the verse editor handed back: the verse's name and lines and the song's title.
struct tEditedVerse {
    std::string Name;
    tTxtBuf Lines;
    std::string SongTitle;
};

// The copy the verse editor works on: owned by the verse's song without being one of its verses.
std::unique_ptr<tVersszak> EditCopyOf(const tVersszak &verse);

// Puts edit where mode says. row is the verse's row in rows (FreeText replaces the row's object there); stores
// is the whole store list, for the corrections store. A failed write has been reported and is returned; the
// edit then stays in memory and no file loses what it held (the corrections store is rewritten only after the
// store file took the edit, so a local variant is never dropped from disk before its replacement is there).
tResult SaveEditedVerse(tTxList &rows, int row, tVersszak &verse, const tEditedVerse &edit, tSaveMode mode,
                        const tKotetList &stores);
