/*
 * Implements the slide list's row records, its flag and option accessors, and how display
 * properties are layered. Rows live as heap records in a vector. Insert, Delete, Clear, PutTx and
 * Exchange each report through Fire with the matching event. Flag setters go through SetBit and
 * ChangeFlags, which fire OnItemChanged only when the flag word really changes, while SetField and
 * SetProperties change options without any event. ResolveDisplayProperties starts from
 * ProfileDisplayProperties and lays the song order and then the row over it with Overlay, each
 * layer replacing only the fields it has set.
 */
#include "store/uTxList.h"

#include "core/uProfil.h"
#include "store/uTxTar.h"

#include <algorithm>

namespace {

// A shared default record that Props returns for an index outside the list, so getters give the
// not-set values without needing a row.
const tTxListItemProperties &ResetProps()
{
    static const tTxListItemProperties reset;
    return reset;
}

} // namespace

void ResetItemProperties(tTxListItemProperties &p) { p = tTxListItemProperties(); }

void ClearCommonProperties(tCommonProperties &p) { p = tCommonProperties(); }

// For example, a font size of 8 becomes 12 and 200 becomes 128. A stored indent of 15 becomes 11,
// which is indent 10. A spacing of 50 becomes 100. Values of 0 or -3 stay 0. The final return is
// reached only for a kind outside the enum.
int32_t ClampDisplayNumber(tDisplayNumber kind, int32_t value)
{
    if (value <= 0)
        return 0;
    switch (kind) {
    case tDisplayNumber::FontSize:
    case tDisplayNumber::TitleSize: return std::clamp(value, 12, 128);
    case tDisplayNumber::Indent: return std::min(value, 11);
    case tDisplayNumber::Spacing: return std::clamp(value, 100, 200);
    }
    return 0;
}

namespace {

// The fields a song order and a row share, laid over target where they are set.
template <typename T> void Overlay(tCommonProperties &target, const T &layer)
{
    if (layer.BkColor != ColorNotSet)
        target.BkColor = layer.BkColor;
    if (layer.TxColor != ColorNotSet)
        target.TxColor = layer.TxColor;
    if (layer.HiColor != ColorNotSet)
        target.HiColor = layer.HiColor;
    if (!layer.FontName.empty())
        target.FontName = layer.FontName;
    if (layer.FontSize > 0)
        target.FontSize = layer.FontSize;
    if (layer.TitleSize > 0)
        target.TitleSize = layer.TitleSize;
    // Because the indent is stored plus one, a layer holding 1 sets the resolved indent to 0, and
    // that still overrides the profile's indent.
    if (layer.Indent > 0)
        target.Indent = layer.Indent - 1; // stored plus one, so that 0 can mean "not set"
    if (layer.Spacing > 0)
        target.Spacing = layer.Spacing;
    // The tri-states count as set only when they are 1 (Off) or 2 (On); 0 inherits from the layer
    // below.
    if (layer.FontBold != 0)
        target.FontBold = layer.FontBold;
    if (layer.HCenter != 0)
        target.HCenter = layer.HCenter;
    if (layer.VCenter != 0)
        target.VCenter = layer.VCenter;
}

} // namespace

tCommonProperties ResolveDisplayProperties(const tCommonProperties &profile, const tCommonProperties &songOrder,
                                           const tTxListItemProperties *row)
{
    // The profile copy starts fully set. The row is laid on last, so where both set a field, the
    // row's value wins over the song order's.
    tCommonProperties resolved = profile;
    Overlay(resolved, songOrder);
    if (songOrder.OffColor != ColorNotSet) // rows have no off colour
        resolved.OffColor = songOrder.OffColor;
    if (row)
        Overlay(resolved, *row);
    return resolved;
}

tCommonProperties ProfileDisplayProperties(const tProfil &profil)
{
    // The lambda yields only 2 or 1, never 0, so the profile layer never leaves a tri-state at
    // inherit. Bold comes from bit 0 of DefCharAttribs.
    const auto onOff = [](bool on) { return static_cast<uint8_t>(on ? tTriState::On : tTriState::Off); };
    tCommonProperties p;
    p.BkColor = profil.BkColor;
    p.TxColor = profil.TxtColor;
    p.HiColor = profil.HiColor;
    p.OffColor = profil.BlankColor;
    p.FontName = profil.FontName;
    p.FontSize = profil.FontSize;
    p.TitleSize = profil.TitleSize;
    p.Indent = profil.LeftIndent;
    p.Spacing = profil.Spacing100;
    p.FontBold = onOff(profil.DefCharAttribs & 1);
    p.HCenter = onOff(profil.HCenter);
    p.VCenter = onOff(profil.VCenter);
    return p;
}

// ---- tTxList: rows ----------------------------------------------------------------------------------------

tTxList::~tTxList()
{
    // Destroying the list clears it; the holder hears of it like any other clear.
    Clear();
}

// An unset event is skipped, so the holder may leave any of the four unassigned.
void tTxList::Fire(const tEvent &event, int index)
{
    if (event)
        event(*this, index);
}

tTxBase *tTxList::GetTx(int i) const { return Valid(i) ? m_items[static_cast<size_t>(i)]->Tx : nullptr; }

void tTxList::PutTx(int i, tTxBase *tx)
{
    if (!Valid(i))
        return;
    m_items[static_cast<size_t>(i)]->Tx = tx;
    Fire(OnChanged, i);
}

int tTxList::Add(tTxBase *tx)
{
    // Inserting at the count is accepted by Insert as an append, so the new row's index is the old
    // count.
    const int i = GetCount();
    Insert(i, tx);
    return i;
}

void tTxList::Insert(int i, tTxBase *tx)
{
    // The index may equal the count, which appends. The list records tx but does not own it.
    // OnAdded fires only after the row is in place.
    if (i < 0 || i > GetCount())
        return;
    auto item = std::make_unique<tTxListItem>();
    item->Tx = tx;
    m_items.insert(m_items.begin() + i, std::move(item));
    Fire(OnAdded, i);
}

void tTxList::Delete(int i)
{
    if (!Valid(i))
        return;
    // Only the row record is destroyed; the slide object is left for the holder to release, for
    // example through FreeItem.
    m_items.erase(m_items.begin() + i);
    Fire(OnDeleted, i);
}

void tTxList::Clear()
{
    m_items.clear();
    // The -1 is fired even when the list was already empty, and during destruction too.
    Fire(OnDeleted, -1);
}

void tTxList::Exchange(int i, int j)
{
    if (!Valid(i) || !Valid(j))
        return;
    // Swapping the record pointers moves the slide, its flags and its options together.
    std::swap(m_items[static_cast<size_t>(i)], m_items[static_cast<size_t>(j)]);
    // With i equal to j, OnChanged fires twice for the same row.
    Fire(OnChanged, i);
    Fire(OnChanged, j);
}

int tTxList::IndexOfTx(const tTxBase *tx) const
{
    // Searching from the end makes the last matching row the one returned.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (m_items[static_cast<size_t>(i)]->Tx == tx)
            return i;
    return 0;
}

bool tTxList::IsSkippable(int i) const
{
    const tTxBase *tx = GetTx(i);
    // An invalid index gives a null tx, and both casts of a null pointer yield null, so the result
    // is false.
    return dynamic_cast<const tLiteralBase *>(tx) || dynamic_cast<const tTxFileBase *>(tx);
}

// ---- tTxList: flags -----------------------------------------------------------------------------------------

const tTxListItemProperties &tTxList::Props(int i) const
{
    return Valid(i) ? m_items[static_cast<size_t>(i)]->Props : ResetProps();
}

void tTxList::ChangeFlags(int i, uint16_t flags)
{
    // Setting the word it already holds returns early, so no event fires.
    if (!Valid(i) || m_items[static_cast<size_t>(i)]->Props.Flags == flags)
        return;
    m_items[static_cast<size_t>(i)]->Props.Flags = flags;
    Fire(OnItemChanged, i);
}

void tTxList::SetBit(int i, uint16_t bit, bool on)
{
    const uint16_t flags = GetFlags(i);
    // For an invalid index GetFlags reads 0, and ChangeFlags then returns without doing anything.
    ChangeFlags(i, on ? static_cast<uint16_t>(flags | bit) : static_cast<uint16_t>(flags & ~bit));
}

uint16_t tTxList::GetFlags(int i) const { return Props(i).Flags; }
void tTxList::SetFlags(int i, uint16_t flags) { ChangeFlags(i, flags); }
void tTxList::SetSelected(int i, bool on) { SetBit(i, lfSelected, on); }
bool tTxList::GetDblDia(int i) const { return GetFlags(i) & lfDblDia; }
void tTxList::SetDblDia(int i, bool on) { SetBit(i, lfDblDia, on); }
bool tTxList::GetSoundForward(int i) const { return GetFlags(i) & lfSoundForward; }
void tTxList::SetSoundForward(int i, bool on) { SetBit(i, lfSoundForward, on); }
bool tTxList::GetSkipped(int i) const { return GetFlags(i) & lfSkipped; }
// On a row that cannot be skipped, on is forced to false, so the call clears the bit.
void tTxList::SetSkipped(int i, bool on) { SetBit(i, lfSkipped, on && IsSkippable(i)); }

tSoundMode tTxList::GetSoundMode(int i) const
{
    // The sound mode lives in bits 2 and 3: 0x4 means Play, 0xC means Off, and 0x0 or 0x8 mean
    // None.
    switch (GetFlags(i) & lfSoundMask) {
    case lfSoundPlay: return tSoundMode::Play;
    case lfSoundMask: return tSoundMode::Off;
    default: return tSoundMode::None; // the pattern 10 too
    }
}

void tTxList::SetSoundMode(int i, tSoundMode mode)
{
    // Both sound bits are cleared before the new pattern is ORed in. For example, flags 0x0D with
    // None become 0x01.
    const uint16_t bits = mode == tSoundMode::Play ? lfSoundPlay : mode == tSoundMode::Off ? lfSoundMask : 0;
    ChangeFlags(i, static_cast<uint16_t>((GetFlags(i) & ~lfSoundMask) | bits));
}

// ---- tTxList: other options ---------------------------------------------------------------------------------

template <typename T> void tTxList::SetField(int i, T tTxListItemProperties::*field, const T &v)
{
    // No event fires here, and an index outside the list is ignored.
    if (Valid(i))
        m_items[static_cast<size_t>(i)]->Props.*field = v;
}

// Defines a getter and setter pair per field; the setter takes class types by const reference and
// scalars by value.
#define LUMORA_TXLIST_FIELD(Type, Field)                                                                         \
    Type tTxList::Get##Field(int i) const { return Props(i).Field; }                                             \
    void tTxList::Set##Field(int i, std::conditional_t<std::is_class_v<Type>, const Type &, Type> v)             \
    {                                                                                                            \
        SetField<Type>(i, &tTxListItemProperties::Field, v);                                                     \
    }

LUMORA_TXLIST_FIELD(uint16_t, RowHeight)
LUMORA_TXLIST_FIELD(std::string, SoundFile)
LUMORA_TXLIST_FIELD(std::string, FotoFile)
LUMORA_TXLIST_FIELD(int32_t, ForwardMSec)
LUMORA_TXLIST_FIELD(int32_t, BkColor)
LUMORA_TXLIST_FIELD(int32_t, TxColor)
LUMORA_TXLIST_FIELD(int32_t, HiColor)
LUMORA_TXLIST_FIELD(std::string, FontName)
LUMORA_TXLIST_FIELD(int32_t, FontSize)
LUMORA_TXLIST_FIELD(int32_t, TitleSize)
LUMORA_TXLIST_FIELD(int32_t, Indent)
LUMORA_TXLIST_FIELD(int32_t, Spacing)
LUMORA_TXLIST_FIELD(uint8_t, FontBold)
LUMORA_TXLIST_FIELD(uint8_t, HCenter)
LUMORA_TXLIST_FIELD(uint8_t, VCenter)
#undef LUMORA_TXLIST_FIELD

tTxListItemProperties tTxList::GetProperties(int i) const { return Props(i); }

// Replaces the whole record, the flag word included, without firing OnItemChanged.
void tTxList::SetProperties(int i, const tTxListItemProperties &p)
{
    if (Valid(i))
        m_items[static_cast<size_t>(i)]->Props = p;
}
