/*
 * Carries out the song-order editor's actions on two tDiaLstLogic lists. It inserts the store
 * list's selected verses after the order's current row, and it removes, moves, edits and inserts
 * pictures, text files, free texts, separators and jumps. Every question to the user goes through
 * tAddHost. When auto-forward is on, sound-forward flags are kept in step with the rows: a verse
 * forwards only into a following verse of the same song, and only while its pair has a sound mode.
 * Inserts and moves that split a stored double slide end it. Each action that changes the order
 * sets Modified.
 */
#include "app/uAddLogic.h"

#include "app/uMainCommandsLogic.h"
#include "display/uDiaLstLogic.h"
#include "store/uTxList.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// Yields null when the row's item is not a tVersszak.
tVersszak *VerseAt(const tDiaLstLogic &list, int row)
{
    return dynamic_cast<tVersszak *>(list.Items().GetTx(row));
}

// Clears every row's selection mark; the current row stays.
void ClearSelection(tDiaLstLogic &list)
{
    for (int i = 0; i < list.Items().GetCount(); ++i)
        list.Items().SetSelected(i, false);
}

} // namespace

tAddLogic::tAddLogic(tDiaLstLogic &store, tDiaLstLogic &order, tAddHost &host, const tKotetList *stores,
                     std::function<bool()> autoSndFwd)
    : m_store(store)
    , m_order(order)
    , m_host(host)
    , m_stores(stores)
    , m_autoSndFwd(std::move(autoSndFwd))
{
}

// The new rows go right after the current unit. Example: current row 3 heads a double slide, so
// they go at 5, clamped to the row count. With no current row they go at the top.
int tAddLogic::InsertionPoint() const
{
    const int current = m_order.ItemIndex();
    if (current < 0)
        return 0;
    // Only a row that really heads a double slide takes its second half along: with double slides switched off a
    // stored flag means nothing.
    const int after = current + (m_order.IsDoubleSlide(current) ? 2 : 1);
    return std::min(after, m_order.Items().GetCount());
}

// True only when both rows hold verses pointing to the same song object.
bool tAddLogic::SameSongVerses(int a, int b) const
{
    const tVersszak *first = VerseAt(m_order, a);
    const tVersszak *second = VerseAt(m_order, b);
    return first && second && first->Song == second->Song;
}

// Row r forwards only into a verse of its own song that follows it, and only if r's pair has a
// sound mode.
bool tAddLogic::ForwardsInto(int r) const
{
    return SameSongVerses(r, r + 1) && m_order.GetPairSoundMode(r) != tSoundMode::None;
}

// The forward flag of row r's pair (r > 0 only): whether r forwards into the row "into" after it.
void tAddLogic::UpdatePairForward(int r, bool into)
{
    // Does nothing for r < 0 or with auto-forward off. Forwarding is also switched off when the
    // pair has no sound mode.
    if (r >= 0 && m_autoSndFwd())
        m_order.SetPairSoundForward(r, into && m_order.GetPairSoundMode(r) != tSoundMode::None);
}

// A row put between the two halves of a stored pair (possible while double slides are switched off) ends the
// pair, so that the new row is not taken for its second half.
void tAddLogic::InsertRow(int row, tTxBase *tx)
{
    // Example: rows 4 and 5 form a pair flagged on row 4; inserting at row 5 clears row 4's flag.
    // Inserting at row 0 or at the end cannot split a pair.
    if (row > 0 && row < m_order.Items().GetCount() && m_order.Items().GetDblDia(row - 1))
        m_order.SetDoubleSlide(row - 1, false);
    m_order.Items().Insert(row, tx);
}

void tAddLogic::InsertVerse(int row, tVersszak *verse)
{
    // The order row takes the verse's sound file, forward time and photo; a non-empty sound file
    // also switches the row to Play.
    InsertRow(row, verse);
    m_order.SetSelected(row, true);
    const std::string sound = verse->GetSoundFile();
    m_order.SetSoundFile(row, sound);
    if (!sound.empty())
        m_order.SetSoundMode(row, tSoundMode::Play);
    m_order.SetForwardMsec(row, verse->ForwardMSec);
    m_order.SetFotoFile(row, verse->GetFotoFile());
}

// Walks the store list top to bottom and inserts each selected verse at consecutive rows; selected
// rows that are not verses are skipped. Example: with single row 2 current, two selected verses go
// to rows 3 and 4, and row 4 becomes current.
void tAddLogic::AddSelected()
{
    int row = InsertionPoint();
    ClearSelection(m_order);
    int last = -1;
    for (int i = 0; i < m_store.Items().GetCount(); ++i) {
        tVersszak *verse = m_store.IsSelected(i) ? VerseAt(m_store, i) : nullptr;
        if (!verse)
            continue;
        InsertVerse(row, verse);
        // The row just before the new verse forwards only if the two are verses of the same song.
        UpdatePairForward(row - 1, SameSongVerses(row - 1, row));
        // The new verse forwards only when the row now after it continues the same song, for
        // example a verse that stood after the insertion point.
        if (m_autoSndFwd() && ForwardsInto(row))
            m_order.SetSoundForward(row, true);
        last = row++;
    }
    // If no verse was inserted, the order's selection stays cleared and Modified is left
    // untouched.
    if (last < 0)
        return;
    m_order.SetItemIndex(last);
    m_order.SetSelected(last, true);
    Modified = true;
}

void tAddLogic::AddAll()
{
    // Takes the song of the store list's current row and inserts all of its verses in order; a row
    // with no song or an empty song does nothing.
    const tVersszak *current = VerseAt(m_store, m_store.ItemIndex());
    if (!current || !current->Song || current->Song->VersszakCount() == 0)
        return;
    const tVers &song = *current->Song;
    const int first = InsertionPoint();
    ClearSelection(m_order);
    const int n = song.VersszakCount();
    for (int k = 0; k < n; ++k)
        InsertVerse(first + k, song.GetVersszak(k));
    const int last = first + n - 1;
    // Inside the song each verse forwards if it has a sound mode; the last one forwards only into
    // a same-song verse that follows it.
    if (m_autoSndFwd()) {
        UpdatePairForward(first - 1, SameSongVerses(first - 1, first));
        for (int r = first; r < last; ++r)
            m_order.SetSoundForward(r, m_order.GetSoundMode(r) != tSoundMode::None);
        m_order.SetSoundForward(last, ForwardsInto(last));
    }
    m_order.SelectSingle(last);
    Modified = true;
}

void tAddLogic::RemoveRow(int row)
{
    // The row is removed from the list first and its item freed afterwards.
    tTxBase *tx = m_order.Items().GetTx(row);
    m_order.Items().Delete(row);
    FreeItem(tx);
}

void tAddLogic::RemoveSelected()
{
    bool removed = false;
    // Walks backwards, so deleting a row does not shift the rows still to be visited.
    for (int r = m_order.Items().GetCount() - 1; r >= 0; --r) {
        if (!m_order.IsSelected(r))
            continue;
        // Row r - 1 is checked against r + 1, which becomes its neighbour once r is gone.
        UpdatePairForward(r - 1, SameSongVerses(r - 1, r + 1));
        RemoveRow(r);
        removed = true;
    }
    const int count = m_order.Items().GetCount();
    // Keeps the current row in range; on an emptied list count - 1 is -1 and std::max turns it
    // into 0.
    m_order.SelectSingle(std::max(0, std::min(m_order.ItemIndex(), count - 1)));
    Modified = Modified || removed;
}

// A selected verse takes out the whole run of adjacent verses of its song. Example: rows 2–4 are
// verses of one song and row 3 is selected, so rows 2–4 go and scanning resumes at row 2. Other
// selected rows are freed one at a time.
void tAddLogic::RemoveSongs()
{
    int i = 0;
    while (i < m_order.Items().GetCount()) {
        if (!m_order.IsSelected(i)) {
            ++i;
            continue;
        }
        int first = i;
        if (VerseAt(m_order, i)) {
            int last = i;
            while (SameSongVerses(first - 1, first))
                --first;
            while (SameSongVerses(last, last + 1))
                ++last;
            for (int r = last; r >= first; --r)
                m_order.Items().Delete(r); // verses stay with their song
        } else {
            RemoveRow(i);
        }
        UpdatePairForward(first - 1, SameSongVerses(first - 1, first));
        i = first; // the row that moved up is looked at next
        Modified = true;
    }
}

void tAddLogic::ClearAll()
{
    // An empty order or a declined confirmation leaves everything unchanged.
    if (m_order.Items().GetCount() == 0 || !m_host.ConfirmClear())
        return;
    // The items are freed before the list is cleared.
    FreeEditorRows(m_order.Items());
    m_order.Clear();
    Modified = true;
}

void tAddLogic::MoveUp() { MoveUnits(true); }
void tAddLogic::MoveDown() { MoveUnits(false); }

// Units are a double slide's two rows or a single row. A selected unit swaps with the unselected unit next to it
// in the direction of the move; going from the leading edge, a selected block moves as one.
void tAddLogic::MoveUnits(bool up)
{
    tTxList &rows = m_order.Items();
    std::vector<int> lengths;
    std::vector<char> selected;
    // Steps by the length of the unit just recorded; a pair flag on the last row counts as a
    // single row.
    for (int i = 0; i < rows.GetCount(); i += lengths.back()) {
        lengths.push_back(m_order.IsDoubleSlide(i) && i + 1 < rows.GetCount() ? 2 : 1);
        selected.push_back(m_order.IsSelected(i));
    }
    const int n = static_cast<int>(lengths.size());
    // A unit's first row is the sum of the lengths of the units before it.
    auto startOf = [&](int unit) {
        int start = 0;
        for (int k = 0; k < unit; ++k)
            start += lengths[static_cast<size_t>(k)];
        return start;
    };
    int current = m_order.ItemIndex();
    bool moved = false;
    // Where each row stood before the moves, to find the stored pairs the moves took apart.
    std::vector<int> origin(static_cast<size_t>(rows.GetCount()));
    std::iota(origin.begin(), origin.end(), 0);
    // Puts unit k + 1 before unit k, one row at a time.
    auto swapWithNext = [&](int k) {
        const int a = startOf(k);
        const int la = lengths[static_cast<size_t>(k)];
        const int lb = lengths[static_cast<size_t>(k + 1)];
        for (int j = 0; j < lb; ++j)
            for (int r = a + la + j; r > a + j; --r)
                rows.Exchange(r - 1, r);
        std::rotate(origin.begin() + a, origin.begin() + a + la, origin.begin() + a + la + lb);
        if (current >= a && current < a + la)
            current += lb;
        else if (current >= a + la && current < a + la + lb)
            current -= la;
        std::swap(lengths[static_cast<size_t>(k)], lengths[static_cast<size_t>(k + 1)]);
        std::swap(selected[static_cast<size_t>(k)], selected[static_cast<size_t>(k + 1)]);
        moved = true;
    };
    m_order.BeginUpdate();
    if (up) {
        // Example: units A, B*, C*, D moving up. B swaps with A to give B A C D, then C swaps with
        // A to give B C A D, so the selected block moves as one.
        for (int k = 1; k < n; ++k)
            if (selected[static_cast<size_t>(k)] && !selected[static_cast<size_t>(k - 1)])
                swapWithNext(k - 1);
    } else {
        for (int k = n - 2; k >= 0; --k)
            if (selected[static_cast<size_t>(k)] && !selected[static_cast<size_t>(k + 1)])
                swapWithNext(k);
    }
    // Only when something moved are the stored pairs that a move split checked and ended.
    if (moved)
        EndMovedPairs(origin);
    m_order.EndUpdate();
    if (!moved)
        return;
    // The current row follows the row it was on before the move.
    m_order.SetItemIndex(current);
    Modified = true;
}

// With double slides switched off rows move one by one: a stored pair whose halves no longer stand together
// ends, so that a row moved next to its head is not taken for its second half.
void tAddLogic::EndMovedPairs(const std::vector<int> &origin)
{
    // Example: a pair on rows 0–1 with row 2 moved between them gives origin 0, 2, 1. Row 0's new
    // neighbour came from row 2 rather than row 1, so its flag is cleared. A flag on the last
    // original row is left alone.
    const int n = static_cast<int>(origin.size());
    for (int r = 0; r < n; ++r) {
        const int was = origin[static_cast<size_t>(r)];
        const bool partnerFollows = r + 1 < n && origin[static_cast<size_t>(r + 1)] == was + 1;
        if (m_order.Items().GetDblDia(r) && was + 1 < n && !partnerFollows)
            m_order.SetDoubleSlide(r, false);
    }
}

void tAddLogic::InsertFiles(const std::vector<std::string> &files, bool pictures)
{
    if (files.empty())
        return;
    const int first = InsertionPoint();
    ClearSelection(m_order);
    for (size_t k = 0; k < files.size(); ++k) {
        const int row = first + static_cast<int>(k);
        // A picture file becomes a tKep and any other file a tText; each gets its own row, and all
        // new rows are selected.
        tTxBase *item = pictures ? static_cast<tTxBase *>(new tKep(files[k])) : new tText(files[k]);
        InsertRow(row, item);
        m_order.SetSelected(row, true);
    }
    m_order.SetItemIndex(first);
    Modified = true;
}

void tAddLogic::AddPictures() { InsertFiles(m_host.AskPictureFiles(), true); }
void tAddLogic::AddTextFiles() { InsertFiles(m_host.AskTextFiles(), false); }

void tAddLogic::InsertSingle(tTxBase *tx)
{
    // A single item goes after the current unit and becomes the only selected and current row.
    const int row = InsertionPoint();
    ClearSelection(m_order);
    InsertRow(row, tx);
    m_order.SelectSingle(row);
    Modified = true;
}

void tAddLogic::AddFreeText()
{
    // The unique_ptr frees the text if the editor is cancelled; release hands it to the order
    // list. The title the editor returns is ignored.
    auto text = std::make_unique<tLiteral>();
    std::string unusedTitle;
    if (m_host.EditText(*text, unusedTitle))
        InsertSingle(text.release());
}

void tAddLogic::AddSeparator()
{
    std::string text;
    if (m_host.AskSeparatorText(text))
        InsertSingle(new tTxSeparator(text));
}

void tAddLogic::AddGoto()
{
    int32_t count = 0;
    // A null jump asks for a new target; an empty target means cancel.
    const std::string target = m_host.AskGotoTarget(m_order.Items(), nullptr, count);
    if (target.empty())
        return;
    auto *jump = new tTxGoto(target);
    jump->RepeatCount = count;
    InsertSingle(jump);
}

void tAddLogic::ModifyCurrent()
{
    // Separators, jumps, verses and free texts each have their own editor; a row of any other type
    // is left as it is.
    const int row = m_order.ItemIndex();
    tTxBase *tx = m_order.Items().GetTx(row);
    if (dynamic_cast<tTxSeparator *>(tx)) {
        RenameSeparator(row);
    } else if (auto *jump = dynamic_cast<tTxGoto *>(tx)) {
        int32_t count = jump->RepeatCount;
        const std::string target = m_host.AskGotoTarget(m_order.Items(), jump, count);
        if (target.empty())
            return;
        jump->Name = target;
        jump->RepeatCount = count;
        m_order.Items().PutTx(row, jump);
        Modified = true;
    } else if (auto *verse = dynamic_cast<tVersszak *>(tx)) {
        EditVerseRow(row, *verse);
    } else if (auto *text = dynamic_cast<tLiteral *>(tx)) {
        std::string unusedTitle;
        if (!m_host.EditText(*text, unusedTitle))
            return;
        m_order.Items().PutTx(row, text);
        Modified = true;
    }
}

void tAddLogic::RenameSeparator(int row)
{
    // Every jump whose target is the old name is renamed too, so jumps keep pointing at this
    // separator. A cancelled question changes nothing.
    tTxBase *separator = m_order.Items().GetTx(row);
    const std::string old = separator->Name;
    std::string name = old;
    if (!m_host.AskSeparatorText(name))
        return;
    tTxList &rows = m_order.Items();
    for (int i = 0; i < rows.GetCount(); ++i)
        if (auto *jump = dynamic_cast<tTxGoto *>(rows.GetTx(i)); jump && jump->Name == old) {
            jump->Name = name;
            rows.PutTx(i, jump);
        }
    separator->Name = name;
    rows.PutTx(row, separator);
    Modified = true;
}

void tAddLogic::EditVerseRow(int row, tVersszak &verse)
{
    // The editor works on a copy, so the verse is left untouched until both the editor and the
    // save question are confirmed.
    const std::unique_ptr<tVersszak> copy = EditCopyOf(verse);
    std::string title = verse.Song ? verse.Song->Name : std::string();
    if (!m_host.EditText(*copy, title))
        return;
    const tSaveMode mode = m_host.AskHowToSave(verse);
    if (mode == tSaveMode::Cancel)
        return;
    Modified = true;
    const tKotetList none;
    // Without a store list an empty list is passed; the order's counts are recalculated after
    // saving.
    SaveEditedVerse(m_order.Items(), row, verse, {copy->Name, copy->Lines, title}, mode, m_stores ? *m_stores : none);
    m_order.Recount();
}

void tAddLogic::EditProperties()
{
    // Without a current row the property editor is not opened.
    if (m_order.ItemIndex() >= 0 && m_host.EditProperties(false))
        Modified = true;
}

bool tAddLogic::SoundIconClick(int row)
{
    // Only rows without sound open the editor; for others false leaves the click to the list.
    if (m_order.Items().GetSoundMode(row) != tSoundMode::None)
        return false;
    m_order.SetItemIndex(row); // the property editor works on the current row
    // Play is set for the editor's sake and taken back if it is cancelled; Modified is set in
    // either case.
    m_order.SetSoundMode(row, tSoundMode::Play);
    const bool confirmed = m_host.EditProperties(true);
    if (!confirmed)
        m_order.SetSoundMode(row, tSoundMode::None);
    Modified = true;
    return confirmed;
}

bool tAddLogic::ModStrEnabled() const
{
    const int row = m_order.ItemIndex();
    // Enabled only when exactly one row is selected and it is the current row. Its item must also
    // be one of the four types ModifyCurrent handles.
    if (m_order.SelCount() != 1 || row < 0 || !m_order.IsSelected(row))
        return false;
    const tTxBase *tx = m_order.Items().GetTx(row);
    return dynamic_cast<const tLiteral *>(tx) || dynamic_cast<const tVersszak *>(tx) ||
           dynamic_cast<const tTxSeparator *>(tx) || dynamic_cast<const tTxGoto *>(tx);
}

bool tAddLogic::PropEdEnabled() const { return m_order.ItemIndex() >= 0; }
