/*
 * Drives slide display from the active list through the tNavHost and tNavProjection interfaces.
 * ShowDia handles an arrival: it clamps and sets the row, turns a jump row into a delayed show,
 * and hands the row or a joined pair to the projection with its resolved properties and next line.
 * It then passes the neighbouring slides to draw ahead and starts the row's forwarding deadline,
 * sound and photo. The step methods compute a target index and reach ShowDia through MoveTo. Tick
 * fires the forwarding deadline and the delayed jump show, and the m_arrived fields let
 * RepresentDia redraw without restarting sound and timer.
 */
#include "app/uMainNavLogic.h"

#include "display/uSound.h"
#include "store/uTxTar.h"

#include <memory>

namespace {

bool IsSeparator(const tTxBase *tx) { return dynamic_cast<const tTxSeparator *>(tx) != nullptr; }
const tLiteralBase *AsText(const tTxBase *tx) { return dynamic_cast<const tLiteralBase *>(tx); }
const tVersszak *AsVerse(const tTxBase *tx) { return dynamic_cast<const tVersszak *>(tx); }

std::string StoreShortName(const tVersszak &verse) { return verse.Store() ? verse.Store()->ShortName : std::string(); }

// The first line of row i when it is a text with lines; empty otherwise.
std::string FirstLineOf(const tTxBase *tx);

// The next line a text row is shown with: the first line of the text row after it.
std::string NextLineOf(const tNavList &list, int n)
{
    // Only a text row followed by another text row gets a next line. The last row, and any row
    // beside a row that is not text, gets an empty one.
    const bool text = n < list.Count() - 1 && AsText(list.Tx(n)) && AsText(list.Tx(n + 1));
    return text ? FirstLineOf(list.Tx(n + 1)) : std::string();
}

std::string FirstLineOf(const tTxBase *tx)
{
    const tLiteralBase *text = AsText(tx);
    return text && !text->Lines.empty() ? std::string(text->Lines.front()) : std::string();
}

// The name of a pair's joined slide: the first half's, then what tells the second half apart from it.
std::string JoinedName(const tTxBase *a, const tTxBase *b)
{
    std::string name;
    // Two verses of one song from one store give "store: title, " plus the second verse's name. A
    // different song adds the second song's title, and a different store also adds its short name.
    if (const tVersszak *va = AsVerse(a))
        name = StoreShortName(*va) + ": " + va->Title();
    else if (AsText(a))
        name = a->Name;
    const tVersszak *vb = AsVerse(b);
    if (!vb)
        return AsText(b) ? name + ", " + b->Name : name;
    // The comma is added only when the first half produced a name.
    if (!name.empty())
        name += ", ";
    const tVersszak *va = AsVerse(a);
    if (!va)
        return name + StoreShortName(*vb) + ": " + vb->Title();
    if (vb->Store() != va->Store())
        name += StoreShortName(*vb) + ": ";
    return name + (vb->Song != va->Song ? vb->Title() : vb->Name);
}

} // namespace

tMainNavigation::tMainNavigation(tNavHost &host, tDiaSound &sound, tSettingsSource settings, const tTickClock &clock)
    : m_host(host)
    , m_sound(sound)
    , m_settings(std::move(settings))
    , m_clock(clock)
{
}

tNavProjection *tMainNavigation::Driven()
{
    return m_host.ProjectorPc() ? nullptr : m_host.Projection();
}

bool tMainNavigation::Projecting()
{
    const tNavProjection *projection = Driven();
    return projection && projection->Projecting();
}

void tMainNavigation::ShowDia(int n)
{
    // Before the projection window exists, nothing happens, not even making the row current.
    if (!m_host.Projection())
        return;
    tNavList &list = m_host.ActiveList();
    // A row past the end is pulled back to the last one. SetItemIndex may move it again, for a
    // separator or a pair's second half, so n is read back.
    if (n >= list.Count())
        n = list.Count() - 1;
    list.SetItemIndex(n);
    n = list.ItemIndex();
    tNavProjection *projection = Driven();
    // On a projector PC, the row is only made current.
    if (!projection)
        return;
    // A jump row whose target is queued for the timer ends the arrival here. If no target is
    // queued, the jump row itself is presented. Any other row resets the budget, so only
    // consecutive jumps use it up.
    if (dynamic_cast<const tTxGoto *>(list.Tx(n))) {
        if (ResolveJump(n))
            return;
    } else {
        m_jumpBudget = 0;
    }
    Present(*projection, list, n);
    DrawAhead(*projection, list, n);
    // Only the first arrival at a real row ends the start-up picture.
    if (n >= 0 && StartupFlag) {
        StartupFlag = false;
        m_host.StartupEnded();
    }
    // RepresentDia compares against these: the same list, row and item mean a re-show rather than
    // an arrival.
    m_arrivedList = &list;
    m_arrivedRow = n;
    m_arrivedTx = list.Tx(n);
    // A new arrival plays sound from the row itself, not from a pair's second half.
    m_soundRowOffset = 0;
    ArmForward();
    PlayRowSound();
    m_host.QueuePreviewRepaint();
    KeepCurrentRowInBand();
    const std::string foto = list.Items().GetFotoFile(n);
    // While the projection is locked, the photo waits in m_pendingFoto instead of reaching the
    // photo window.
    if (projection->Locked())
        m_pendingFoto = foto;
    else
        m_host.SetFotoFile(foto);
}

void tMainNavigation::RepresentDia()
{
    tNavProjection *projection = Driven();
    if (!projection)
        return;
    tNavList &list = m_host.ActiveList();
    const int n = list.ItemIndex();
    // A change of list, of row, or of the item at that row counts as a new arrival, which restarts
    // sound, deadline and photo.
    if (&list != m_arrivedList || n != m_arrivedRow || list.Tx(n) != m_arrivedTx) {
        ShowDia(n);
        return;
    }
    Present(*projection, list, n);
    DrawAhead(*projection, list, n);
    m_host.QueuePreviewRepaint();
}

void tMainNavigation::ArmForward()
{
    // Cleared first, so a row without a forward time, or a stopped projection, leaves no old
    // deadline running. A row with 4000 ms armed at clock 10000 fires at 14000.
    m_forwardDeadline = 0;
    if (!Projecting())
        return;
    const tNavList &list = m_host.ActiveList();
    const int32_t ms = list.Items().GetForwardMSec(list.ItemIndex());
    if (ms > 0)
        m_forwardDeadline = m_clock.NowMs() + uint64_t(ms);
}

tCommonProperties tMainNavigation::ResolveProps(const tNavList &list, int n) const
{
    const tTxListItemProperties row = list.Items().GetProperties(n);
    // A negative row resolves from the profile and the song-order properties alone.
    return ResolveDisplayProperties(m_settings().Profile, SongOrderProps, n >= 0 ? &row : nullptr);
}

void tMainNavigation::Present(tNavProjection &projection, tNavList &list, int n)
{
    // The properties and an empty next line are set before any item, so an empty or paired slide
    // never keeps the previous row's next line.
    projection.CurrentProps() = ResolveProps(list, n);
    projection.SetNextLine({});
    if (n < 0) {
        projection.SetCurrentItem(nullptr);
        return;
    }
    const int count = list.Count();
    // A pair needs a row after its head; a head on the last row is shown alone.
    if (n < count - 1 && list.IsDoubleSlide(n)) {
        PresentDouble(projection, list, n);
        return;
    }
    projection.SetNextLine(NextLineOf(list, n));
    projection.SetCurrentItem(list.Tx(n));
}

void tMainNavigation::DrawAhead(tNavProjection &projection, const tNavList &list, int n) const
{
    if (n < 0 || projection.Locked())
        return;
    std::vector<tNavComing> coming;
    // Two candidates: the row a forward step reaches, which is two ahead after a pair head, and
    // the previous row. Pair heads and rows that are not text are left out.
    for (const int m : {n + StepWidth(list, n), n - 1})
        if (m >= 0 && m < list.Count() && !list.IsDoubleSlide(m) && AsText(list.Tx(m)))
            coming.push_back({list.Tx(m), ResolveProps(list, m), NextLineOf(list, m)});
    projection.DrawAhead(coming);
}

void tMainNavigation::PresentDouble(tNavProjection &projection, tNavList &list, int n)
{
    const tTxBase *a = list.Tx(n);
    const tTxBase *b = list.Tx(n + 1);
    // joined is a local, and the projection keeps its own copy of the item it is given.
    tLiteral joined;
    joined.Name = JoinedName(a, b);
    if (const tLiteralBase *text = AsText(a))
        joined.Lines = text->Lines;
    if (const tLiteralBase *text = AsText(b)) {
        // An empty line separates the two halves, but only when the first half had lines.
        if (!joined.Lines.empty())
            joined.Lines.push_back({});
        for (const std::string_view line : text->Lines)
            joined.Lines.push_back(line);
    }
    // The next line comes from the row after the pair when that row has lines; otherwise it stays
    // empty, as Present set it.
    if (n < list.Count() - 2 && !FirstLineOf(list.Tx(n + 2)).empty())
        projection.SetNextLine(FirstLineOf(list.Tx(n + 2)));
    projection.SetCurrentItem(&joined);
}

bool tMainNavigation::ResolveJump(int n)
{
    tNavList &list = m_host.ActiveList();
    auto *jump = static_cast<tTxGoto *>(list.Tx(n));
    // The budget is refilled at the first jump of a chain. With kJumpBudget 10, the tenth
    // consecutive jump reports the error instead of jumping, and the jump row is shown.
    if (m_jumpBudget <= 0)
        m_jumpBudget = kJumpBudget;
    if (--m_jumpBudget <= 0) {
        m_host.ShowError("Túl sok egymást követő ugrás!");
        return false;
    }
    // With RepeatCount 2, the jump is followed twice. The third arrival resets its counter and
    // passes on past the jump.
    if (jump->RepeatCount > 0) {
        if (jump->JumpCounter >= jump->RepeatCount) {
            jump->JumpCounter = 0;
            return DelayShow(n + StepWidth(list, n + 1));
        }
        ++jump->JumpCounter;
    }
    // The target is the first separator named like the jump. The run of separators there is
    // passed, and the row after them is shown.
    for (int i = 0; i < list.Count(); ++i) {
        if (!IsSeparator(list.Tx(i)) || list.Tx(i)->Name != jump->Name)
            continue;
        while (i < list.Count() && IsSeparator(list.Tx(i)))
            ++i;
        return DelayShow(i);
    }
    m_host.ShowError("Ugrási cél nem található: " + jump->Name);
    return false;
}

// A target past the last row would land back on the jump itself and spin out the jump budget: the jump row is
// shown instead, as an empty slide.
bool tMainNavigation::DelayShow(int row)
{
    if (row >= m_host.ActiveList().Count())
        return false;
    // Tick shows the row after kDelayTicks ticks. A later DelayShow replaces the row and restarts
    // the wait.
    m_delayRow = row;
    m_delayTicks = kDelayTicks;
    return true;
}

void tMainNavigation::MoveTo(tNavList &list, int i)
{
    // The index is read back because SetItemIndex may clamp or move it. Each move also clears the
    // list's search text.
    list.SetItemIndex(i);
    list.ClearSearchText();
    ShowDia(list.ItemIndex());
}

void tMainNavigation::StepForward(bool wholeSong)
{
    tNavList &list = m_host.ActiveList();
    int i = list.ItemIndex();
    if (i < 0)
        return;
    const int count = list.Count();
    const tVersszak *start = AsVerse(list.Tx(i));
    // A whole-song step keeps going while rows are verses of the starting song. Running off the
    // end leaves the current row as it is.
    do {
        i += StepWidth(list, i);
        if (i >= count)
            return;
    } while (wholeSong && start && AsVerse(list.Tx(i)) && AsVerse(list.Tx(i))->Song == start->Song);
    // Skipped rows and separators are passed over only while projecting.
    if (Projecting()) {
        while (list.IsSkipped(i) || IsSeparator(list.Tx(i))) {
            i += StepWidth(list, i);
            if (i >= count)
                return;
        }
    }
    MoveTo(list, i);
}

void tMainNavigation::StepBack(bool wholeSong)
{
    tNavList &list = m_host.ActiveList();
    int i = list.ItemIndex();
    do {
        // Separators just above are passed first; reaching the top leaves the current row as it
        // is.
        if (--i < 0)
            return;
    } while (IsSeparator(list.Tx(i)));
    const tVersszak *item = AsVerse(list.Tx(i));
    --i;
    if (wholeSong && item) {
        while (i >= 0 && AsVerse(list.Tx(i)) && AsVerse(list.Tx(i))->Song == item->Song)
            --i;
    }
    // i stands one above the row found. If that row above heads a pair, the found row was its
    // second half, and the head is shown. For example, with rows 5 and 6 a pair and current row 7,
    // the search finds 6, i becomes 5, and row 5 is shown.
    if (!list.IsDoubleSlide(i))
        ++i;
    if (Projecting()) {
        while (list.IsSkipped(i)) {
            // A skipped row is passed upward by one row, or by two when the row above heads a
            // pair.
            i -= list.IsDoubleSlide(i - 1) ? 2 : 1;
            if (i < 0)
                return;
        }
    }
    MoveTo(list, i);
}

void tMainNavigation::StepSeparator(bool forward)
{
    tNavList &list = m_host.ActiveList();
    int i = list.ItemIndex();
    if (forward) {
        if (i < 0)
            return;
        // With no separator below, i + 1 is past the end, and SetItemIndex clamps it.
        do
            ++i;
        while (i < list.Count() && !IsSeparator(list.Tx(i)));
        MoveTo(list, i + 1);
        return;
    }
    // Backward finds the nearest row above that is not a separator, then the start of its section.
    // From a section's first row this reaches the previous section; from a later row, the start of
    // its own section.
    do {
        if (--i < 0)
            return;
    } while (IsSeparator(list.Tx(i)));
    do
        --i;
    while (i >= 0 && !IsSeparator(list.Tx(i)));
    MoveTo(list, i + 1);
}

void tMainNavigation::StepHighlight(bool forward)
{
    tNavProjection *projection = Driven();
    if (!projection)
        return;
    projection->SetHighlightPos(projection->GetHighlightPos() + (forward ? 1 : -1));
    m_host.QueuePreviewRepaint();
}

void tMainNavigation::Tick()
{
    // The deadline is cleared before stepping; the step's ShowDia arms the next one.
    if (m_forwardDeadline != 0 && m_clock.NowMs() >= m_forwardDeadline) {
        m_forwardDeadline = 0;
        StepForward(false);
    }
    // A count of 0 means no delayed show is waiting.
    if (m_delayTicks > 0 && --m_delayTicks == 0)
        ShowDia(m_delayRow);
}

void tMainNavigation::PlayRowSound()
{
    tNavList &list = m_host.ActiveList();
    if (!m_settings().UseSound || !list.SoundColumns())
        return;
    // m_soundRowOffset is 1 while a pair's second half plays, so the sound comes from the next
    // row.
    const int r = list.ItemIndex() + m_soundRowOffset;
    if (r < 0 || r >= list.Count() || list.GetSoundMode(r) != tSoundMode::Play)
        return;
    // The file is set in every case that gets here, but it is played only while projecting.
    m_sound.FileName = list.Items().GetSoundFile(r);
    if (Projecting())
        m_sound.Play();
}

void tMainNavigation::SoundEnded()
{
    tNavList &list = m_host.ActiveList();
    if (!Projecting() || !list.SoundColumns())
        return;
    int r = list.ItemIndex() + m_soundRowOffset;
    // Only a row marked to forward when its sound ends acts, and never the last row.
    if (!list.IsSoundForward(r) || r >= list.Count() - 1)
        return;
    if (m_sound.ErrorCode() != tSoundError::None) {
        SoundError();
        return;
    }
    // A single row steps on. On a pair head, the second half's sound plays first, through the
    // offset.
    if (!list.IsDoubleSlide(r)) {
        StepForward(false);
        return;
    }
    ++r;
    ++m_soundRowOffset;
    if (r >= list.Count() - 1)
        return;
    // When the second half has neither a sound file nor a sound mode, the pair is left at once.
    if (list.Items().GetSoundFile(r).empty() && list.GetSoundMode(r) == tSoundMode::None)
        StepForward(false);
    else
        PlayRowSound();
}

void tMainNavigation::SoundError()
{
    if (m_sound.ErrorCode() != tSoundError::None)
        m_host.ShowError(m_sound.ErrorText());
}

void tMainNavigation::KeepCurrentRowInBand()
{
    if (m_settings().UseLstLimit <= 0)
        return;
    tNavList &list = m_host.ActiveList();
    const int height = list.ViewHeight();
    int top = list.TopIndex();
    std::vector<int> heights; // of the rows from top that fill the view
    int sum = 0;
    // Row heights are gathered from the top row until they fill the view.
    for (int i = top; i < list.Count() && sum < height; ++i) {
        heights.push_back(list.RowHeight(i));
        sum += heights.back();
    }
    const int current = list.ItemIndex();
    int y = 0;
    for (int i = top; i < current && i - top < int(heights.size()); ++i)
        y += heights[size_t(i - top)];
    // The limits are percentages of the view height, rounded: height 400 with LstLimit2 75 gives
    // 300.
    const int lower = (height * list.LstLimit2() + 50) / 100;
    // At or below the lower line, rows scroll off the top until the current row is above that
    // line. Above the upper line, rows scroll back in until the current row reaches it or row 0 is
    // at the top.
    if (y >= lower) {
        for (size_t k = 0; k < heights.size() && y >= lower; ++k) {
            y -= heights[k];
            ++top;
        }
    } else {
        const int upper = (height * list.LstLimit1() + 50) / 100;
        while (y < upper && top > 0) {
            --top;
            y += list.RowHeight(top);
        }
    }
    list.SetTopIndex(top);
}
