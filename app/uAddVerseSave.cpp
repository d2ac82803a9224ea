/*
 * Carries out the chosen save mode for a verse edited from a song order. The verse and its song
 * are changed in place, except in free-text mode, where a new free text built from the edit takes
 * over the verse's row. The store file, the corrections store or both are then written, as the
 * mode requires.
 */
#include "app/uAddVerseSave.h"

#include "store/uTxList.h"
#include "store/uTxTarLib.h"

namespace {

// The name joins the store's short name, the song title and the verse name: store "E", title
// "Ének" and verse "3" give "E: Ének/3"; without a verse name the "/" part is left off.
std::unique_ptr<tLiteral> FreeTextOf(const tVersszak &verse, const tEditedVerse &edit)
{
    auto text = std::make_unique<tLiteral>();
    const tKotet *store = verse.Store();
    text->Name = (store ? store->ShortName : std::string()) + ": " + edit.SongTitle;
    if (!edit.Name.empty())
        text->Name += "/" + edit.Name;
    text->Lines = edit.Lines;
    return text;
}

bool SongHasLocalVariant(const tVers &song)
{
    for (int v = 0; v < song.VersszakCount(); ++v)
        if (song.GetVersszak(v)->HasLocalVariant())
            return true;
    return false;
}

// The store file first; the corrections store follows only when the store file holds the edit.
tResult SaveStoreAndCorrections(tKotet &store, const tKotetList &stores)
{
    tResult result = store.Save();
    if (!result)
        return result;
    return SaveCorrectionsStore(stores);
}

} // namespace

std::unique_ptr<tVersszak> EditCopyOf(const tVersszak &verse)
{
    auto copy = std::make_unique<tVersszak>();
    copy->Song = verse.Song;
    copy->Name = verse.Name;
    copy->Lines = verse.Lines;
    return copy;
}

tResult SaveEditedVerse(tTxList &rows, int row, tVersszak &verse, const tEditedVerse &edit, tSaveMode mode,
                        const tKotetList &stores)
{
    if (mode == tSaveMode::Cancel)
        return tResult::Success();
    if (mode == tSaveMode::FreeText) {
        rows.PutTx(row, FreeTextOf(verse, edit).release()); // the verse stays with its song
        return tResult::Success();
    }
    // The original is saved before the name and lines change, so it holds the verse as it stood
    // before this edit.
    if (mode == tSaveMode::LocalVariant)
        verse.SaveOriginal();
    verse.Name = edit.Name;
    tVers *song = verse.Song;
    // The song's original is kept only before a title change; an unchanged title leaves the song
    // untouched.
    if (song && song->Name != edit.SongTitle) {
        song->SaveOriginal();
        song->Name = edit.SongTitle;
    }
    tKotet *store = verse.Store();
    // A verse without a store keeps the new name and title in memory only, and nothing is written.
    if (!store)
        return tResult::Success();
    switch (mode) {
    case tSaveMode::PrivateStore:
        verse.Lines = edit.Lines;
        return store->Save();
    case tSaveMode::LocalVariant:
        verse.Lines = edit.Lines;
        return SaveCorrectionsStore(stores);
    case tSaveMode::OverPublic:
        verse.RestoreOriginal();
        verse.Lines = edit.Lines;
        // The new title reaches the public file unless another verse's local variant still needs the old one.
        if (!SongHasLocalVariant(*song))
            song->DropOriginal();
        return SaveStoreAndCorrections(*store, stores);
    case tSaveMode::MakePrivate:
        store->SetPrivate(true);
        verse.Lines = edit.Lines;
        return SaveStoreAndCorrections(*store, stores);
    case tSaveMode::Cancel:
    case tSaveMode::FreeText:
        break;
    }
    return tResult::Success();
}
