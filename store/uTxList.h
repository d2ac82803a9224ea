#pragma once
// Slide lists: the rows of a song order or a store view, each a slide object with its own options, the change
// events the list controls follow, the display properties of a song order, and how display properties inherit.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class tTxBase;
struct tProfil;

// Colours are Windows colour values (0x00BBGGRR); this one means "not set".
constexpr int32_t ColorNotSet = 0x20000000;

// A tri-state display option.
enum class tTriState : uint8_t {
    Inherit = 0,
    Off = 1,
    On = 2,
};

// Bits of a row's flag word.
enum tTxListFlag : uint16_t {
    lfSelected = 0x0001,
    lfDblDia = 0x0002,     // this slide and the next are shown together
    lfSoundMask = 0x000C,  // sound mode: 01 plays, 11 set but switched off
    lfSoundPlay = 0x0004,
    lfSoundForward = 0x0010,
    lfSkipped = 0x0020,    // passed over while projecting
};

// Sound mode of a row.
enum class tSoundMode : int {
    None = 0,
    Play = 1,
    Off = 2,  // a sound file is set but switched off
};

// A row's own options. Numbers count as set only above 0; the indent is stored plus one.
struct tTxListItemProperties {
    uint16_t RowHeight = 0;
    uint16_t Flags = 0;
    std::string SoundFile;
    std::string FotoFile;
    int32_t ForwardMSec = 0;
    int32_t BkColor = ColorNotSet;
    int32_t TxColor = ColorNotSet;
    int32_t HiColor = ColorNotSet;
    std::string FontName;
    int32_t FontSize = 0;
    int32_t TitleSize = 0;
    int32_t Indent = 0;
    int32_t Spacing = 0;
    uint8_t FontBold = 0; // tTriState
    uint8_t HCenter = 0;
    uint8_t VCenter = 0;

    bool operator==(const tTxListItemProperties &) const = default;
};

void ResetItemProperties(tTxListItemProperties &p);

// The display properties of a song order; also the resolved properties a slide is shown with.
struct tCommonProperties {
    int32_t BkColor = ColorNotSet;
    int32_t TxColor = ColorNotSet;
    int32_t HiColor = ColorNotSet;
    int32_t OffColor = ColorNotSet;
    std::string FontName;
    int32_t FontSize = 0;
    int32_t TitleSize = 0;
    int32_t Indent = 0;
    int32_t Spacing = 0;
    uint8_t FontBold = 0; // tTriState
    uint8_t HCenter = 0;
    uint8_t VCenter = 0;

    bool operator==(const tCommonProperties &) const = default;
};

void ClearCommonProperties(tCommonProperties &p);

// A display number read from a file brought into the range the settings allow: font and title sizes 12..128,
// the indent 0..10 (stored plus one), the spacing 100..200 percent. A value of 0 or below stays unset (0).
enum class tDisplayNumber { FontSize, TitleSize, Indent, Spacing };
int32_t ClampDisplayNumber(tDisplayNumber kind, int32_t value);

// The properties a slide is shown with: the profile's, over them the song order's where set, over those the row's
// where set (row is null when no row is current). profile holds the profile's values with every field set, the
// indent as it is and the tri-states 1 or 2; so does the result.
tCommonProperties ResolveDisplayProperties(const tCommonProperties &profile, const tCommonProperties &songOrder,
                                           const tTxListItemProperties *row);
// A profile's display settings as that lowest layer.
tCommonProperties ProfileDisplayProperties(const tProfil &profil);

struct tTxListItem {
    tTxBase *Tx = nullptr; // not owned by the list
    tTxListItemProperties Props;
};

// A slide list. It owns its row records but not the slide objects: the holder makes and frees those with
// CloneItem and FreeItem. Indexes outside the list make getters return the not-set value and setters do nothing.
class tTxList {
public:
    using tEvent = std::function<void(tTxList &list, int index)>;
    tEvent OnAdded;       // Add, Insert: the new row
    tEvent OnDeleted;     // Delete: the row; Clear and destruction: -1
    tEvent OnChanged;     // PutTx; Exchange, once per row, first the first index
    tEvent OnItemChanged; // a flag setter that really changed the flag word

    tTxList() = default;
    ~tTxList();
    tTxList(const tTxList &) = delete;
    tTxList &operator=(const tTxList &) = delete;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    tTxBase *GetTx(int i) const;
    void PutTx(int i, tTxBase *tx);
    int Add(tTxBase *tx);
    // i from 0 to the count; outside that nothing happens.
    void Insert(int i, tTxBase *tx);
    void Delete(int i);
    void Clear();
    void Exchange(int i, int j);
    // The last row holding tx; 0 (not -1) when none does.
    int IndexOfTx(const tTxBase *tx) const;
    // The row holds a typed text, a verse or a file item: the kinds that can be marked skipped.
    bool IsSkippable(int i) const;

    uint16_t GetFlags(int i) const;
    void SetFlags(int i, uint16_t flags);
    void SetSelected(int i, bool on);
    bool GetDblDia(int i) const;
    void SetDblDia(int i, bool on);
    tSoundMode GetSoundMode(int i) const;
    void SetSoundMode(int i, tSoundMode mode);
    bool GetSoundForward(int i) const;
    void SetSoundForward(int i, bool on);
    bool GetSkipped(int i) const;
    // Only a skippable row can be marked; for any other the bit is cleared.
    void SetSkipped(int i, bool on);

    // Options that fire no event.
    uint16_t GetRowHeight(int i) const;
    void SetRowHeight(int i, uint16_t v);
    std::string GetSoundFile(int i) const;
    void SetSoundFile(int i, const std::string &v);
    std::string GetFotoFile(int i) const;
    void SetFotoFile(int i, const std::string &v);
    int32_t GetForwardMSec(int i) const;
    void SetForwardMSec(int i, int32_t v);
    int32_t GetBkColor(int i) const;
    void SetBkColor(int i, int32_t v);
    int32_t GetTxColor(int i) const;
    void SetTxColor(int i, int32_t v);
    int32_t GetHiColor(int i) const;
    void SetHiColor(int i, int32_t v);
    std::string GetFontName(int i) const;
    void SetFontName(int i, const std::string &v);
    int32_t GetFontSize(int i) const;
    void SetFontSize(int i, int32_t v);
    int32_t GetTitleSize(int i) const;
    void SetTitleSize(int i, int32_t v);
    int32_t GetIndent(int i) const;
    void SetIndent(int i, int32_t v);
    int32_t GetSpacing(int i) const;
    void SetSpacing(int i, int32_t v);
    uint8_t GetFontBold(int i) const;
    void SetFontBold(int i, uint8_t v);
    uint8_t GetHCenter(int i) const;
    void SetHCenter(int i, uint8_t v);
    uint8_t GetVCenter(int i) const;
    void SetVCenter(int i, uint8_t v);
    tTxListItemProperties GetProperties(int i) const;
    void SetProperties(int i, const tTxListItemProperties &p);

private:
    bool Valid(int i) const { return i >= 0 && i < GetCount(); }
    const tTxListItemProperties &Props(int i) const;
    void ChangeFlags(int i, uint16_t flags);
    void SetBit(int i, uint16_t bit, bool on);
    template <typename T> void SetField(int i, T tTxListItemProperties::*field, const T &v);
    void Fire(const tEvent &event, int index);

    std::vector<std::unique_ptr<tTxListItem>> m_items;
};
