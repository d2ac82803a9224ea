/*
 * Implements the slide items and the song-store model. This covers verse title formatting, ids
 * kept in a lazily rebuilt index per store, the rarely used fields held behind one pointer, and
 * ownership wiring when songs and verses are added. It also covers how a slide list copies and
 * releases items, and the stripping of verse markup to plain text. AddVersszak and AddVers set the
 * Song and Store back-pointers that the verse titles, file fallbacks and id handling follow.
 * Adding a verse or song, or changing a verse's id, marks the store's index stale, and
 * FindVerseById rebuilds it on its next call.
 */
#include "store/uTxTar.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// n spaces, then what follows the first n bytes of title, at most 9999 bytes of it.
std::string Spaced(const std::string &title, size_t n)
{
    // For example, title "Hymn/2" with n 4 gives four spaces followed by "/2".
    const std::string rest = title.size() > n ? title.substr(n) : std::string();
    return std::string(n, ' ') + CutUtf8(rest, 9999);
}

// Inserts item at index of list; an index outside 0..count appends.
template <typename T> T *InsertAt(std::vector<std::unique_ptr<T>> &list, std::unique_ptr<T> item, int index)
{
    T *added = item.get();
    // The raw pointer is taken before the move; moving the unique_ptr into the vector leaves the
    // object where it is.
    if (index < 0 || index > static_cast<int>(list.size()))
        list.push_back(std::move(item));
    else
        list.insert(list.begin() + index, std::move(item));
    return added;
}

} // namespace

// ---- tTxBase ---------------------------------------------------------------------------------------------

tTxBase::tTxBase(std::string name) : Name(std::move(name)) {}
tTxBase::~tTxBase() = default;

std::string tTxBase::Title() const { return Name; }
std::string tTxBase::LongTitle() const { return Name; }
std::string tTxBase::SpacedTitle() const { return Name; }
std::string tTxBase::SpacedLongTitle() const { return Name; }
std::string tTxBase::FullTitle() const { return Name; }
std::string tTxBase::SpacedFullTitle() const { return Name; }
std::string tTxBase::CaptionTitle() const { return Name; }

void tTxBase::SetId(uint32_t id)
{
    Id = id;
    HasId = true;
}

void tTxBase::ClearId()
{
    Id = 0;
    HasId = false;
}

// ---- tLiteralBase ----------------------------------------------------------------------------------------

tLiteralBase::~tLiteralBase() = default;

std::string tLiteralBase::PlainLine(int i) const
{
    return StripEscapes(Lines.at(static_cast<size_t>(i)));
}

void tLiteralBase::DropTrailingEmptyLines()
{
    const auto blank = [](std::string_view line) {
        // A byte below 33 is a control character or a space. Bytes of UTF-8 sequences are 128 or
        // above as unsigned, so they are never blank. An empty line counts as blank.
        return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 33; });
    };
    while (!Lines.empty() && blank(Lines.back()))
        Lines.pop_back();
}

// ---- tVersszak -------------------------------------------------------------------------------------------

tVersszak::~tVersszak() = default;

tKotet *tVersszak::Store() const { return Song ? Song->Store : nullptr; }
std::string tVersszak::SongName() const { return Song ? Song->Name : std::string(); }
std::string tVersszak::StoreShortName() const { return Store() ? Store()->ShortName : std::string(); }

std::string tVersszak::Title() const
{
    // For example, song "Hymn" with verse "1." gives "Hymn/1.", and an unnamed verse gives just
    // "Hymn". Without a song, the song name is empty.
    return Name.empty() ? SongName() : SongName() + "/" + Name;
}

std::string tVersszak::LongTitle() const
{
    return Lines.empty() ? Title() : Title() + " (" + PlainLine(0) + ")";
}

// The song name is replaced by spaces of the same byte length, so the verse's part lines up under
// its song's title.
std::string tVersszak::SpacedTitle() const { return Spaced(Title(), SongName().size()); }
std::string tVersszak::SpacedLongTitle() const { return Spaced(LongTitle(), SongName().size()); }
std::string tVersszak::FullTitle() const { return StoreShortName() + ": " + LongTitle(); }

std::string tVersszak::SpacedFullTitle() const
{
    // The 2 covers the ": " that FullTitle puts after the store's short name.
    return std::string(StoreShortName().size() + 2, ' ') + SpacedLongTitle();
}

std::string tVersszak::CaptionTitle() const { return StoreShortName() + ": " + Title(); }

void tVersszak::SetId(uint32_t id)
{
    // The store's index is keyed by id, so any id change must mark it for rebuilding.
    tLiteralBase::SetId(id);
    if (Store())
        Store()->InvalidateIdIndex();
}

void tVersszak::ClearId()
{
    tLiteralBase::ClearId();
    if (Store())
        Store()->InvalidateIdIndex();
}

std::string tVersszak::GetSoundFile() const
{
    // The verse's own file is used when set or when there is no song; otherwise the song's file is
    // used.
    return !SoundFile().empty() || !Song ? SoundFile() : Song->SoundFile();
}

std::string tVersszak::GetFotoFile() const
{
    return !FotoFile().empty() || !Song ? FotoFile() : Song->FotoFile();
}

// ---- tRareFields -----------------------------------------------------------------------------------------

const std::string &tRareFields::NoText()
{
    static const std::string none;
    return none;
}

tRareFields::tFields &tRareFields::EditFields()
{
    // The block is created on first write, so songs and verses that never use these fields stay
    // without it.
    if (!m_fields)
        m_fields = std::make_unique<tFields>();
    return *m_fields;
}

void tRareFields::DropEmptyFields()
{
    if (!m_fields)
        return;
    const tFields &f = *m_fields;
    // The block is freed only when every field in it is absent or empty.
    if (!f.OrigLines && !f.OrigComments && f.OrigName.empty() && f.SoundFile.empty() && f.FotoFile.empty())
        m_fields.reset();
}

void tRareFields::SetFile(std::string tFields::*field, const std::string &file)
{
    // Clearing a file on an object without a block returns early, so no block is made just to be
    // dropped again.
    if (file.empty() && !m_fields)
        return;
    EditFields().*field = file;
    DropEmptyFields();
}

// ---- tVers -----------------------------------------------------------------------------------------------

tVers::tVers(std::string name) : tTxBase(std::move(name)) {}
tVers::~tVers() = default;

tVersszak *tVers::AddVersszak(std::unique_ptr<tVersszak> verse, int index)
{
    // The back-pointer is set before the verse moves in, so the verse's Store() reaches this
    // song's store at once.
    verse->Song = this;
    tVersszak *added = InsertAt(m_verses, std::move(verse), index);
    if (Store)
        Store->InvalidateIdIndex();
    return added;
}

// ---- tKotet ----------------------------------------------------------------------------------------------

tKotet::tKotet() = default;
tKotet::~tKotet() = default;

tVers *tKotet::AddVers(std::unique_ptr<tVers> song, int index)
{
    song->Store = this;
    tVers *added = InsertAt(m_songs, std::move(song), index);
    InvalidateIdIndex();
    return added;
}

tVersszak *tKotet::FindVerseById(uint32_t id) const
{
    // Every verse is indexed, including one without an id, which goes in under Id 0. For example,
    // if two verses hold id 7, try_emplace keeps the one met first.
    if (!m_idIndexValid) {
        m_idIndex.clear();
        for (const auto &song : m_songs)
            for (int v = 0; v < song->VersszakCount(); ++v)
                m_idIndex.try_emplace(song->GetVersszak(v)->Id, song->GetVersszak(v)); // the first one wins
        m_idIndexValid = true;
    }
    const auto it = m_idIndex.find(id);
    return it == m_idIndex.end() ? nullptr : it->second;
}

// ---- slide-list copies -----------------------------------------------------------------------------------

tTxBase *CloneItem(const tTxBase *item)
{
    if (!item)
        return nullptr;
    if (auto *verse = dynamic_cast<const tVersszak *>(item))
        return const_cast<tVersszak *>(verse); // verses are shared with their song, never copied
    // These checks test the most derived types. A tTxHiba is a tTxSeparator, so it comes out as a
    // plain tTxSeparator. These copies carry only the name, not comments or id.
    if (dynamic_cast<const tKep *>(item))
        return new tKep(item->Name);
    if (dynamic_cast<const tText *>(item))
        return new tText(item->Name);
    if (dynamic_cast<const tTxSeparator *>(item))
        return new tTxSeparator(item->Name);
    if (auto *jump = dynamic_cast<const tTxGoto *>(item)) {
        auto *copy = new tTxGoto(jump->Name);
        copy->RepeatCount = jump->RepeatCount;
        copy->JumpCounter = jump->JumpCounter;
        return copy;
    }
    // A typed text copies its name, lines and comments but not its id. Any type not listed, such
    // as a song or store, gives nullptr.
    if (auto *literal = dynamic_cast<const tLiteral *>(item)) {
        auto *copy = new tLiteral();
        copy->Name = literal->Name;
        copy->Lines = literal->Lines;
        copy->Comments = literal->Comments;
        return copy;
    }
    return nullptr;
}

void FreeItem(tTxBase *item)
{
    // Verses are skipped because CloneItem hands out the verse itself, which its song owns.
    if (!item || dynamic_cast<tVersszak *>(item))
        return;
    delete item;
}

// ---- plain text ------------------------------------------------------------------------------------------

std::string StripEscapes(std::string_view line)
{
    // The plain text is never longer than the line, so the buffer is sized to the line and then
    // shrunk to the length written.
    std::string out(line.size(), '\0');
    out.resize(StripEscapes(line, out.data()));
    return out;
}

size_t StripEscapes(std::string_view line, char *out)
{
    // Searching strips every line of every store: the text between codes is copied eight bytes a step, each
    // step writing all eight and keeping those before a backslash (out never runs ahead of the line).
    char *o = out;
    const char *p = line.data();
    const char *end = p + line.size();
    while (p < end) {
        size_t run = 0;
        // All eight bytes are written even when a backslash is among them. The output pointer
        // advances only over the bytes before it, so the rest are overwritten later. The lowest
        // matching byte in codes marks the first backslash; for a backslash at byte 3, run is 3.
        if (end - p >= 8) {
            std::memcpy(o, p, 8);
            const uint64_t codes = EqualBytes8(LoadBytes8(p), '\\');
            run = codes == 0 ? 8 : static_cast<size_t>(std::countr_zero(codes)) / 8;
        } else {
            // Fewer than eight bytes remain, so they are copied one at a time up to a backslash.
            for (; p + run < end && p[run] != '\\'; ++run)
                o[run] = p[run];
        }
        o += run;
        p += run;
        if (p == end || *p != '\\')
            continue;
        if (++p == end)
            break; // a backslash at the end of the line
        const char c = *p++;
        switch (c) {
        // Formatting codes leave nothing in the plain text.
        case '(': case ')': case 'B': case 'I': case 'S': case 'U': case 'b': case 'i': case 's': case 'u':
            break;
        case '.':
            *o++ = ' ';
            break;
        case '_':
            *o++ = '-';
            break;
        // These codes drop everything through the next ';', and drop the rest of the line when
        // there is none. The search starts at the code letter itself, which is never ';'.
        case 'G': case 'K': case '?': {
            const char *semi = std::find(p - 1, end, ';');
            p = semi == end ? end : semi + 1;
            break;
        }
        // Any other escaped character is written as itself, so a doubled backslash gives one
        // backslash.
        default:
            *o++ = c;
        }
    }
    return static_cast<size_t>(o - out);
}
