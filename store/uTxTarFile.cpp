// Reading and writing song-store files (".lmr") and their side files (".lmz").
#include "store/uTxTar.h"

#include "core/uPaths.h"
#include "store/uTxTarSave.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <type_traits>

namespace {

// ---- reading ---------------------------------------------------------------------------------------------

// The buffer a thread reads files into, a piece at a time: mapped once and used again for every piece and file,
// so that a load touches its few pages and not one fresh page per 4 KiB of the files (a fresh page costs more
// than parsing what it holds). Returned to the system when the thread ends.
class tReadBuffer {
public:
    ~tReadBuffer() { Release(); }
    char *Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // At least size bytes, the first keep of them kept; false when no memory is left.
    bool Grow(size_t size, size_t keep)
    {
        if (size <= m_size)
            return true;
        void *pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            return false;
        if (keep > 0)
            std::memcpy(pages, m_data, keep);
        Release();
        m_data = static_cast<char *>(pages);
        m_size = size;
        return true;
    }

private:
    void Release()
    {
        if (m_data)
            munmap(m_data, m_size);
        m_data = nullptr;
        m_size = 0;
    }
    char *m_data = nullptr;
    size_t m_size = 0;
};

constexpr size_t kReadPiece = 64 * 1024;

// fn's answer whether to read on; a reader that returns nothing reads every line.
template <typename Fn> bool HandLine(Fn &fn, std::string_view line)
{
    if constexpr (std::is_void_v<std::invoke_result_t<Fn &, std::string_view>>) {
        fn(line);
        return true;
    } else {
        return fn(line);
    }
}

// Hands fn one line of a text file: trailing characters below 33 removed, a line that is not UTF-8 converted
// from Latin-2. The view is valid during the call only. False when fn wants no more lines.
template <typename Fn> bool TextLine(std::string_view line, std::string &converted, Fn &fn)
{
    while (!line.empty() && static_cast<unsigned char>(line.back()) < 33)
        line.remove_suffix(1);
    if (IsValidUTF8(line))
        return HandLine(fn, line);
    converted = Latin2ToUTF8(std::string(line));
    return HandLine(fn, std::string_view(converted));
}

// Calls fn with each line of the file at path (after the byte-order mark) by the rules above, until fn returns
// false. A file without a size (a pipe, a file under /proc) is read the same way, up to its end.
template <typename Fn> tResult ForEachFileLine(const std::string &path, Fn fn)
{
    QFile file(QStr(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return tResult::Failure(tResultCode::OpenFailed, path + "\nfájl nem nyitható meg!");
    thread_local tReadBuffer buffer;
    if (!buffer.Grow(kReadPiece, 0))
        return tResult::Failure(tResultCode::ReadFailed, path + "\nfájl olvasása sikertelen!");
    std::string converted;
    size_t filled = 0; // bytes in the buffer: the start of a line not yet ended, then what was read after it
    bool first = true;
    for (;;) {
        if (filled == buffer.Size() && !buffer.Grow(buffer.Size() * 2, filled)) // a line longer than the buffer
            return tResult::Failure(tResultCode::ReadFailed, path + "\nfájl olvasása sikertelen!");
        const qint64 got = file.read(buffer.Data() + filled, static_cast<qint64>(buffer.Size() - filled));
        if (got < 0)
            return tResult::Failure(tResultCode::ReadFailed, path + "\nfájl olvasása sikertelen!");
        const bool atEnd = got == 0;
        filled += static_cast<size_t>(got);
        std::string_view text(buffer.Data(), filled);
        if (first && (text.size() >= 3 || atEnd)) {
            text = SkipBOM(text);
            first = false;
        } else if (first) {
            continue; // the byte-order mark may still be coming
        }
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
            if (!TextLine(text.substr(start, end - start), converted, fn))
                return tResult::Success();
            start = end + 1;
        }
        if (atEnd) {
            if (start < text.size())
                TextLine(text.substr(start), converted, fn);
            return tResult::Success();
        }
        // The line not yet ended moves to the front.
        const std::string_view rest = text.substr(start);
        std::memmove(buffer.Data(), rest.data(), rest.size());
        filled = rest.size();
    }
}

std::string_view TrimView(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) < 33)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 33)
        s.remove_suffix(1);
    return s;
}

bool ParseInt32(std::string_view text, int32_t &value)
{
    bool ok = false;
    const int v = QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())).toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

// The state of reading one store file.
class tStoreReader {
public:
    explicit tStoreReader(tKotet &store) : m_store(store) {}

    void Line(std::string_view line)
    {
        const char tag = line.empty() ? ' ' : line[0];
        const std::string_view value = line.empty() ? line : line.substr(1);
        switch (tag) {
        case 'N': HeaderField(m_store.Name, TrimView(value)); break;
        case 'R': HeaderField(m_store.ShortName, TrimView(value)); break;
        case 'S':
            PendingToStore();
            ParseInt32(TrimView(value), m_store.SortNo);
            break;
        case 'C': m_store.Group = TrimView(value); break;
        case 'P': m_store.Private = true; break;
        case ';': Comment(value); break;
        case '>':
            NewSong(std::string(TrimView(value)));
            m_heldEmpty = 0;
            break;
        case '/':
            NewVerse(std::string(TrimView(value)));
            m_heldEmpty = 0;
            break;
        case '#':
            // A verse that already has its id ends here: a later verse without a name is written as "#" alone.
            // Empty lines held back before it stay with a first verse, as after ">" or "/"; after a verse they
            // were that verse's trailing ones.
            if (!m_verse || m_verse->HasId) {
                if (m_verse)
                    m_heldEmpty = 0;
                NewVerse({});
            }
            m_verse->SetId(HexToInt(std::string(value)));
            break;
        case ' ': TextLine(value); break;
        case '+': Continuation(TrimView(value)); break;
        default: break; // unknown tags and control characters
        }
    }

    // Hands the last verse its lines.
    void Finish() { EndVerse(); }

private:
    void EndVerse()
    {
        if (m_verse)
            m_verse->Lines = m_lines;
        m_lines.clear();
    }

    void HeaderField(std::string &field, std::string_view value)
    {
        PendingToStore();
        field = value;
    }

    // A lone CR inside a comment line breaks it as the comment list does; each piece is trimmed as a line is.
    void Comment(std::string_view value)
    {
        size_t start = 0;
        for (size_t cr = value.find('\r'); cr != std::string_view::npos; cr = value.find('\r', start)) {
            m_pending.Add(TrimRight(std::string(value.substr(start, cr - start))));
            start = cr + 1;
        }
        m_pending.Add(value.substr(start));
    }

    void PendingToStore()
    {
        for (const std::string_view line : m_pending)
            m_store.Comments.Add(line);
        m_pending.Clear();
        m_storeComments = false;
    }

    // Pending comments go to the store before the first song or verse, else to the new item.
    void TakePending(tTxBase &item)
    {
        if (m_storeComments)
            PendingToStore();
        else
            item.Comments.Assign(m_pending);
        m_pending.Clear();
        m_storeComments = false;
    }

    void NewSong(const std::string &title)
    {
        EndVerse();
        auto song = std::make_unique<tVers>(title);
        TakePending(*song);
        m_song = m_store.AddVers(std::move(song));
        m_verse = nullptr;
    }

    void NewVerse(const std::string &name)
    {
        if (!m_song)
            NewSong({});
        EndVerse();
        auto verse = std::make_unique<tVersszak>();
        verse->Name = name;
        TakePending(*verse);
        m_verse = m_song->AddVersszak(std::move(verse));
    }

    void TextLine(std::string_view text)
    {
        if (text.empty()) {
            // A blank line ends the store's own comments: what follows belongs to the first song, as written.
            if (m_storeComments && !m_pending.Empty())
                PendingToStore();
            ++m_heldEmpty; // kept only when another text line of the verse follows
            return;
        }
        if (!m_verse)
            NewVerse({});
        for (; m_heldEmpty > 0; --m_heldEmpty)
            m_lines.push_back({});
        m_lines.push_back(text);
        for (const std::string_view line : m_pending)
            m_verse->Comments.Add(line);
        m_pending.Clear();
        m_storeComments = false;
    }

    void Continuation(std::string_view text)
    {
        if (!m_verse || text.empty())
            return;
        if (m_lines.empty()) {
            m_lines.push_back(text); // nothing to continue: keep the text as the first line
            return;
        }
        m_lines.append_back(" ");
        m_lines.append_back(text);
    }

    tKotet &m_store;
    tVers *m_song = nullptr;
    tVersszak *m_verse = nullptr;
    // The current verse's lines, gathered in one reused buffer and copied once into the verse when it ends, so
    // that each verse gets one block of the exact size.
    tTxtBuf m_lines;
    int m_heldEmpty = 0;
    tTxtLines m_pending;
    bool m_storeComments = true;
};

// Reads the side-file lines into the store's links.
class tSideReader {
public:
    explicit tSideReader(tKotet &store) : m_store(store), m_soundBase(store.FileName), m_fotoBase(store.FileName) {}

    void Line(std::string_view line)
    {
        if (line.empty())
            return;
        const char tag = line[0];
        const std::string_view rest = line.substr(1);
        if (tag == 'B' || tag == 'b') {
            Folder(tag == 'B' ? m_store.SoundDir : m_store.FotoDir, tag == 'B' ? m_soundBase : m_fotoBase, rest);
            return;
        }
        // "<hex id> <value>"
        const size_t space = rest.find(' ');
        if (space == std::string_view::npos)
            return;
        tVersszak *verse = m_store.FindVerseById(HexToInt(std::string(rest.substr(0, space))));
        if (!verse)
            return;
        const std::string value(rest.substr(space + 1));
        switch (tag) {
        case 'Z': verse->Song->SetSoundFile(ResolveFilePath(m_soundBase, value)); break;
        case 'F': verse->Song->SetFotoFile(ResolveFilePath(m_fotoBase, value)); break;
        case 'z': verse->SetSoundFile(ResolveFilePath(m_soundBase, value)); break;
        case 'f': verse->SetFotoFile(ResolveFilePath(m_fotoBase, value)); break;
        case 'i': ParseInt32(TrimView(value), verse->ForwardMSec); break;
        default: break;
        }
    }

private:
    // A base folder, relative to the previous one.
    static void Folder(std::string &dir, std::string &base, std::string_view value)
    {
        dir = IncludeTrailingDelimiter(UnixSeparators(std::string(value)));
        base = ExpandFileName(dir, ExtractFilePath(base));
    }

    tKotet &m_store;
    std::string m_soundBase;
    std::string m_fotoBase;
};

// The side file of a store file; a side file written in another case is found too.
std::string SideFilePath(const std::string &storePath)
{
    const std::string side = ChangeFileExt(storePath, ".lmz");
    const std::string found = ExistingPath(side);
    return found.empty() ? side : found;
}

// ---- writing ---------------------------------------------------------------------------------------------

// Appends tag + value + CR LF; a line break inside the value would start a new tagged line, so it becomes a space.
void Put(std::string &out, char tag, std::string_view value = {})
{
    out += tag;
    const size_t start = out.size();
    out += value;
    for (size_t i = start; i < out.size(); ++i)
        if (out[i] == '\r' || out[i] == '\n')
            out[i] = ' ';
    out += "\r\n";
}

void PutComments(std::string &out, const tTxtLines &comments)
{
    for (const std::string_view line : comments)
        Put(out, ';', line);
}

std::string Hex8(uint32_t id)
{
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", id);
    return buf;
}

std::string StoreText(const tKotet &store)
{
    std::string out;
    PutComments(out, store.Comments);
    Put(out, 'N', store.Name); // also when empty: without the line the store would be named after its file
    if (!store.ShortName.empty())
        Put(out, 'R', store.ShortName);
    if (store.SortNo != 0)
        Put(out, 'S', std::to_string(store.SortNo)); // a negative number sorts too, so it is kept
    if (!store.Group.empty())
        Put(out, 'C', store.Group);
    if (store.Private)
        Put(out, 'P');
    // A public store's file keeps the unedited text; local variants live in the corrections store.
    const bool keptCopies = !store.Private;
    for (int s = 0; s < store.VersCount(); ++s) {
        const tVers &song = *store.GetVers(s);
        out += "\r\n";
        PutComments(out, keptCopies && song.OrigComments() ? *song.OrigComments() : song.Comments);
        Put(out, '>', keptCopies && !song.OrigName().empty() ? song.OrigName() : song.Name);
        for (int v = 0; v < song.VersszakCount(); ++v) {
            const tVersszak &verse = *song.GetVersszak(v);
            PutComments(out, keptCopies && verse.OrigComments() ? *verse.OrigComments() : verse.Comments);
            const std::string &name = keptCopies && !verse.OrigName().empty() ? verse.OrigName() : verse.Name;
            if (!name.empty())
                Put(out, '/', name);
            Put(out, '#', Hex8(verse.Id));
            for (const std::string_view line : keptCopies && verse.OrigLines() ? *verse.OrigLines() : verse.Lines)
                Put(out, ' ', line);
        }
    }
    return out;
}

// The side file's lines; empty when the store links nothing.
std::string SideText(const tKotet &store, const std::string &sideDir)
{
    std::string out;
    std::string soundBase = sideDir;
    std::string fotoBase = sideDir;
    const auto putDir = [&](char tag, const std::string &dir, std::string &base) {
        if (dir.empty())
            return;
        Put(out, tag, RelativePath(IncludeTrailingDelimiter(dir), sideDir));
        base = ExpandFileName(IncludeTrailingDelimiter(dir), sideDir);
    };
    putDir('B', store.SoundDir, soundBase);
    putDir('b', store.FotoDir, fotoBase);
    const auto putFile = [&](char tag, uint32_t id, const std::string &file, const std::string &base) {
        if (!file.empty())
            Put(out, tag, Hex8(id) + " " + RelativePath(file, base));
    };
    for (int s = 0; s < store.VersCount(); ++s) {
        const tVers &song = *store.GetVers(s);
        if (song.VersszakCount() == 0)
            continue;
        const uint32_t firstId = song.GetVersszak(0)->Id;
        putFile('Z', firstId, song.SoundFile(), soundBase);
        putFile('F', firstId, song.FotoFile(), fotoBase);
    }
    for (int s = 0; s < store.VersCount(); ++s) {
        const tVers &song = *store.GetVers(s);
        for (int v = 0; v < song.VersszakCount(); ++v) {
            const tVersszak &verse = *song.GetVersszak(v);
            putFile('z', verse.Id, verse.SoundFile(), soundBase);
            putFile('f', verse.Id, verse.FotoFile(), fotoBase);
            if (verse.ForwardMSec > 0)
                Put(out, 'i', Hex8(verse.Id) + " " + std::to_string(verse.ForwardMSec));
        }
    }
    return out;
}

} // namespace

// ---- public ----------------------------------------------------------------------------------------------

std::string_view SkipBOM(std::string_view bytes)
{
    return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
}

tResult ReadTextLines(const std::string &path, tTxtBuf &lines)
{
    lines.clear();
    tResult result = ForEachFileLine(path, [&](std::string_view line) { lines.push_back(line); });
    if (!result)
        lines.clear();
    return result;
}

bool IsStoreText(const std::string &path)
{
    if (!QFileInfo(QStr(path)).isFile())
        return false;
    bool known = true;
    bool named = false;
    const tResult read = ForEachFileLine(path, [&](std::string_view line) {
        const char tag = line.empty() ? ' ' : line[0];
        named = named || tag == 'N' || tag == '>' || tag == '/';
        // A line beginning with a control character is one the reader passes over.
        constexpr std::string_view kTags = "NRSCP;>/# +";
        known = static_cast<unsigned char>(tag) < ' ' || kTags.find(tag) != std::string_view::npos;
        return known;
    });
    return read && known && named;
}

std::unique_ptr<tLiteral> LoadTextAsLiteral(const std::string &path, bool noTitle)
{
    auto literal = std::make_unique<tLiteral>();
    if (!noTitle)
        literal->Name = ExtractFileName(path);
    ReadTextLines(path, literal->Lines);
    return literal;
}

tResult tKotet::Load(const std::string &path)
{
    FileName = path;
    const std::string fileName = ExtractFileName(path);
    Name = "(" + fileName.substr(0, fileName.rfind('.')) + ")";
    DiskStamp = FileStampOf(path); // before reading: a change made while reading shows at the next save
    tStoreReader reader(*this);
    const tResult result = ForEachFileLine(path, [&](std::string_view line) { reader.Line(line); });
    if (!result)
        return result;
    reader.Finish();
    // A missing or unreadable side file only means no links.
    tSideReader side(*this);
    ForEachFileLine(SideFilePath(path), [&](std::string_view line) { side.Line(line); });
    return result;
}

tResult tKotet::Save()
{
    return Save(DefaultSaveFileOps());
}

tResult tKotet::Save(tSaveFileOps &ops)
{
    if (FileName.empty())
        return tResult::Success();
    if (!MayOverwrite(FileName, DiskStamp))
        return tResult::Failure(tResultCode::Declined, FileName + "\nfájl nincs mentve: közben más is megváltoztatta.");
    const std::string temp = ChangeFileExt(FileName, ".$$$");
    tResult result = ReplaceFileSafely(FileName, temp, ChangeFileExt(FileName, ".bak"), StoreText(*this), ops);
    if (result) {
        DiskStamp = FileStampOf(FileName);
        const std::string side = SideFilePath(FileName);
        const std::string sideText = SideText(*this, ExtractFilePath(side));
        const std::string sideBackup = ChangeFileExt(side, ".zbk");
        if (!sideText.empty())
            result = ReplaceFileSafely(side, temp, sideBackup, sideText, ops);
        else if (ops.Exists(side))
            result = MoveToBackup(side, sideBackup, ops); // links removed: an old side file must not bring them back
        if (!result)
            result.Message += "\nAz énektár szövege elmentve, de a hang- és képhivatkozásai nem! "
                              "Az énektár mentetlen marad.";
    }
    if (!result) {
        ErrorBox(result.Message);
        return result;
    }
    Modified = false;
    return result;
}
