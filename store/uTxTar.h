#pragma once
// Slide objects and the song-store model: separators, jumps, picture and text files, typed texts, verses, songs
// and song stores, their titles, the copies a slide list holds, and reading and writing song-store files.

#include "core/uResult.h"
#include "core/uRoutines.h"
#include "store/uTxTarSave.h"
#include "store/uTxtBuf.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class tVers;
class tKotet;

// Which title a slide-list row shows.
enum class tTitleFormat : int {
    tfTitle = 0,
    tfLongTitle = 1,
    tfSpacedTitle = 2,
    tfSpacedLongTitle = 3,
    tfIndentLongTitle = 4,
    tfFullTitle = 5,
    tfSpacedFullTitle = 6,
    tfIndentFullTitle = 7,
    tfFxx = 8,
};

// The base of every slide item.
class tTxBase {
public:
    explicit tTxBase(std::string name = {});
    virtual ~tTxBase();
    tTxBase(const tTxBase &) = delete;
    tTxBase &operator=(const tTxBase &) = delete;

    std::string Name;
    tTxtLines Comments;
    uint32_t Id = 0;
    bool HasId = false;

    virtual std::string Title() const;
    virtual std::string LongTitle() const;
    virtual std::string SpacedTitle() const;
    virtual std::string SpacedLongTitle() const;
    virtual std::string FullTitle() const;
    virtual std::string SpacedFullTitle() const;
    virtual std::string CaptionTitle() const;
    virtual void SetId(uint32_t id);
    // Forgets the id (a verse whose id an earlier verse already holds).
    virtual void ClearId();
};

class tTxSeparator : public tTxBase {
public:
    using tTxBase::tTxBase;
};

// A row standing for a song-order entry that could not be resolved.
class tTxHiba : public tTxSeparator {
public:
    using tTxSeparator::tTxSeparator;
};

// A jump to the separator named Name.
class tTxGoto : public tTxBase {
public:
    using tTxBase::tTxBase;
    int32_t RepeatCount = 0; // 0 = always jump
    int32_t JumpCounter = 0;
};

// An item that refers to a file; Name is its path.
class tTxFileBase : public tTxBase {
public:
    using tTxBase::tTxBase;
};

class tKep : public tTxFileBase {
public:
    using tTxFileBase::tTxFileBase;
};

class tText : public tTxFileBase {
public:
    using tTxFileBase::tTxFileBase;
};

// An item made of text lines in verse markup.
class tLiteralBase : public tTxBase {
public:
    tLiteralBase() = default;
    ~tLiteralBase() override;

    tTxtBuf Lines;

    std::string PlainLine(int i) const;
    // Deletes the trailing lines that are blank after trimming.
    void DropTrailingEmptyLines();
};

// A typed-in text; Name is its title.
class tLiteral : public tLiteralBase {
public:
    tLiteral() = default;
};
using tLiterals = std::vector<std::unique_ptr<tLiteral>>;

// What few songs and verses carry: a kept unedited copy (public stores) and their own sound and picture files.
// Behind one pointer, made at first use and freed once empty, so that the many others stay small.
class tRareFields {
public:
    // Kept unedited text, comments and name: null / empty when none is kept (only verses keep lines).
    const tTxtBuf *OrigLines() const { return m_fields && m_fields->OrigLines ? &*m_fields->OrigLines : nullptr; }
    const tTxtLines *OrigComments() const
    {
        return m_fields && m_fields->OrigComments ? &*m_fields->OrigComments : nullptr;
    }
    const std::string &OrigName() const { return m_fields ? m_fields->OrigName : NoText(); }
    // The own sound file and background picture (absolute paths; empty = none of its own).
    const std::string &SoundFile() const { return m_fields ? m_fields->SoundFile : NoText(); }
    const std::string &FotoFile() const { return m_fields ? m_fields->FotoFile : NoText(); }
    void SetSoundFile(const std::string &file) { SetFile(&tFields::SoundFile, file); }
    void SetFotoFile(const std::string &file) { SetFile(&tFields::FotoFile, file); }

protected:
    struct tFields {
        std::optional<tTxtBuf> OrigLines;
        std::optional<tTxtLines> OrigComments;
        std::string OrigName;
        std::string SoundFile;
        std::string FotoFile;
    };
    tFields *Fields() { return m_fields.get(); }
    tFields &EditFields();
    // Frees the fields once they hold nothing.
    void DropEmptyFields();

private:
    static const std::string &NoText();
    void SetFile(std::string tFields::*field, const std::string &file);

    std::unique_ptr<tFields> m_fields;
};

// One verse of a song; Name is the verse name ("1.", "R" or empty).
class tVersszak : public tLiteralBase, public tRareFields {
public:
    tVersszak() = default;
    ~tVersszak() override;

    tVers *Song = nullptr;
    int32_t ForwardMSec = 0;

    std::string Title() const override;
    std::string LongTitle() const override;
    std::string SpacedTitle() const override;
    std::string SpacedLongTitle() const override;
    std::string FullTitle() const override;
    std::string SpacedFullTitle() const override;
    std::string CaptionTitle() const override;
    void SetId(uint32_t id) override;
    void ClearId() override;

    // The verse's own sound file and picture, else the song's.
    std::string GetSoundFile() const;
    std::string GetFotoFile() const;

    tKotet *Store() const;

    // Kept unedited copies (public stores only): SaveOriginal keeps what is not kept yet, before the first change;
    // RestoreOriginal puts the kept text back; DropOriginal forgets it and keeps the current text.
    void SaveOriginal();
    void RestoreOriginal();
    void DropOriginal();
    // The verse holds a local variant: its public store's file keeps the unedited text.
    bool HasLocalVariant() const { return OrigLines() != nullptr; }

private:
    std::string StoreShortName() const;
    std::string SongName() const;
};

// One song; Name is its title. Owns its verses.
class tVers : public tTxBase, public tRareFields {
public:
    explicit tVers(std::string name = {});
    ~tVers() override;

    tKotet *Store = nullptr;

    // Kept unedited title and comments (public stores only), as for verses.
    void SaveOriginal();
    void DropOriginal();

    // Inserts verse at index (outside 0..count appends) and makes this song its owner.
    tVersszak *AddVersszak(std::unique_ptr<tVersszak> verse, int index = -1);
    tVersszak *GetVersszak(int i) const { return m_verses[static_cast<size_t>(i)].get(); }
    int VersszakCount() const { return static_cast<int>(m_verses.size()); }

private:
    std::vector<std::unique_ptr<tVersszak>> m_verses;
};

// One song store (one store file); Name is its long name. Owns its songs.
class tKotet : public tTxBase {
public:
    tKotet();
    ~tKotet() override;
    // The store shown when there is no store file: one song of information, never saved.
    static std::unique_ptr<tKotet> CreateEmpty();

    std::string ShortName;
    std::string FileName; // empty for a store that is never saved
    int32_t SortNo = 0;   // 0 = none
    std::string SoundDir; // as written in the side file, with a trailing "/"
    std::string FotoDir;
    std::string Group;
    bool Modified = false;
    bool Private = false;
    // The store file as it was read or last saved: a save asks before it overwrites a change made since.
    tFileStamp DiskStamp;

    // Makes the store private (dropping every kept unedited copy) or public.
    void SetPrivate(bool flag);

    // Inserts song at index (outside 0..count appends) and makes this store its owner.
    tVers *AddVers(std::unique_ptr<tVers> song, int index = -1);
    tVers *GetVers(int i) const { return m_songs[static_cast<size_t>(i)].get(); }
    int VersCount() const { return static_cast<int>(m_songs.size()); }

    // The first verse (songs and verses in order) whose Id is id; nullptr when none.
    tVersszak *FindVerseById(uint32_t id) const;
    // Called when a verse of this store is added or changes its id.
    void InvalidateIdIndex() { m_idIndexValid = false; }

    // Fills this empty store from the store file at path and its side file.
    tResult Load(const std::string &path);
    // Writes the store file and the side file through a temporary file, keeping backups. Reports a failure
    // through ErrorBox and keeps Modified set.
    tResult Save();
    tResult Save(tSaveFileOps &ops);

private:
    std::vector<std::unique_ptr<tVers>> m_songs;
    mutable std::unordered_map<uint32_t, tVersszak *> m_idIndex;
    mutable bool m_idIndexValid = false;
};

// The loaded song stores in their display order; the list owns its stores (the settings object holds it).
using tKotetList = std::vector<std::unique_ptr<tKotet>>;

// The object a slide list holds for item: the verse itself, a copy of other slide items, nullptr otherwise.
tTxBase *CloneItem(const tTxBase *item);
// Releases an object from CloneItem; verses stay with their song.
void FreeItem(tTxBase *item);

// The plain text of a line in verse markup.
std::string StripEscapes(std::string_view line);
// The same into out, which has room for line.size() bytes; returns the plain text's length (the song search
// strips every line into one buffer).
size_t StripEscapes(std::string_view line, char *out);

// The bytes after a UTF-8 byte-order mark, or all of them when there is none.
std::string_view SkipBOM(std::string_view bytes);

// The lines of a text file read by the song-store rules: byte-order mark skipped, trailing blanks removed,
// Latin-2 lines converted. The lines are empty when the file cannot be read.
tResult ReadTextLines(const std::string &path, tTxtBuf &lines);

// Whether the file at path is a song store by its text: every line has a tag of the store format (or begins with a
// control character, which the reader passes over) and a store name, a song or a verse is among them. A song
// order, a side file or any other text is none.
bool IsStoreText(const std::string &path);

// A typed text holding the lines of a text file, titled with the file name unless noTitle (the profile's
// NoTxtTitle). A file that cannot be read gives no lines.
std::unique_ptr<tLiteral> LoadTextAsLiteral(const std::string &path, bool noTitle = false);
