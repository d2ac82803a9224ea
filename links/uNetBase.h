#pragma once
// The local link protocol between a controller and its projector PCs: the six message kinds, TCP frames behind
// a sync word and the stream parser that finds them again after garbage, the text, picture-extension and
// screen-size payloads, and the shared folder that carries the same messages as one file per kind (".LNF").

#include "platform/uTickClock.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class QFile;
class QIODevice;
enum class tRegularOpen;
class tLiteral;
class tLiteralBase;
struct tNetStateRec;
class tWriterWatch;
struct tRegularFile;

// The message kinds, numbered as in the frame headers.
enum class tNetKind : int32_t { State = 0, ScrSize = 1, Pic = 2, Blank = 3, Text = 4, AskSize = 5 };
// The order in which a link's sender serves its pending messages, starting again at the top after each one: a
// state handed over right after a slide's content still goes out first.
constexpr tNetKind kNetSendOrder[] = {tNetKind::State, tNetKind::Text,    tNetKind::Pic,
                                      tNetKind::Blank, tNetKind::ScrSize, tNetKind::AskSize};

constexpr uint32_t kNetSync = 0x4A7069DA; // DA 69 70 4A on the wire
constexpr int kNetHeaderSize = 12;        // sync word, kind, payload length
constexpr int kNetExtSize = 8;            // the extension field before a picture's bytes
constexpr int kNetScrSizeSize = 9;
constexpr int kNetMaxExtension = 7;
constexpr qsizetype kNetReadChunk = 262144; // the most one socket read takes
constexpr int kNetBufferStep = 1024;        // the receive buffer grows and shrinks in these steps
// The longest payload a link accepts unless the setting NetMaxFrameMB says otherwise.
constexpr int64_t kNetDefaultMaxPayload = int64_t(64) * 1024 * 1024;
int64_t NetMaxPayload(int32_t megabytes);

// ---- payloads

// The answer to a size query: the answering PC's screen and whether it runs with forced chorus or schola mode.
struct tScrSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool Chorus = false;
    bool operator==(const tScrSize &) const = default;
};
QByteArray EncodeScrSize(const tScrSize &size);
std::optional<tScrSize> DecodeScrSize(const char *data, qsizetype size);

// The 8-byte extension field of a picture file's name: its extension with the dot, cut to 7 bytes.
QByteArray EncodeExtField(const std::string &fileName);
// The extension a field holds (8 bytes are read).
std::string DecodeExtField(const char *field);
// The reader a received extension asks for, from a fixed list of picture types ("jpg", "png", ...); "" lets
// the picture's own bytes decide. A received extension never becomes part of a path.
std::string PictureFormatHint(const std::string &extension);
// A picture read from a received stream; a null image when it cannot be decoded.
QImage ReadNetPicture(QIODevice &stream, const std::string &formatHint);

// The slide text as a TCP frame carries it: next line, CR, title, CR, then each line and CR LF. A verse's
// title begins with its song store's short name.
QByteArray EncodeText(const tLiteralBase &item, const std::string &nextLine);
// The slide text as "TEXT.LNF" holds it: next line, CR, title, then CR and each line; the plain title.
QByteArray EncodeFolderText(const tLiteralBase &item, const std::string &nextLine);
// The most lines a received text keeps: far more than any slide shows, and few enough that a text made of line
// ends costs little (each kept line is four bytes besides its text).
constexpr size_t kNetMaxTextLines = 100000;
// The most bytes a received text keeps of its next line and of its title, and of its slide lines in all: what a
// slide could show on the largest canvas a projector draws on (see uNetBase.cpp). A peer's longer word, title or
// next line is cut to these, on a character boundary, before it is copied out of the received bytes.
extern const size_t kNetMaxRowBytes;
extern const size_t kNetMaxLinesBytes;

// Builds a received text from its payload (either form) fed in pieces as they arrive: split into lines at CR, LF
// or CR LF, also where a piece ends between them; the next line, the title (the text's name) and the slide's
// lines, the first kNetMaxTextLines of them, each part cut as above. It holds only what it keeps, so a payload
// of any length costs what a slide can show.
class tNetTextDecoder {
public:
    tNetTextDecoder();
    ~tNetTextDecoder();
    tNetTextDecoder(tNetTextDecoder &&) noexcept;
    tNetTextDecoder &operator=(tNetTextDecoder &&) noexcept;

    void Feed(const char *data, size_t size);
    // Hands over what was fed: the next line (returned), title and lines into text; the decoder starts over.
    std::string Finish(tLiteral &text);

private:
    void Keep(const char *data, size_t size);
    void EndLine();
    size_t Room() const;

    std::string m_nextLine;
    std::unique_ptr<tLiteral> m_text; // the title (its name) and the slide's lines kept so far
    // The kept start of the line being read, and one byte past its cut: where a character ends.
    std::string m_line;
    size_t m_ended = 0;       // lines ended so far, the next line and the title among them
    size_t m_linesBytes = 0;  // bytes kept of the slide's lines
    bool m_lineBegun = false; // a byte of the line being read has come (a last line needs no end)
    bool m_afterCr = false;   // the last byte was a CR that ended a line: an LF right after it ends nothing
    bool m_full = false;      // nothing more is kept
};
// The whole payload decoded at once.
std::string DecodeText(const char *data, qsizetype size, tLiteral &text);

// ---- TCP frames

// Header and payload in one buffer of exactly 12 + payload bytes.
QByteArray BuildFrame(tNetKind kind, const QByteArray &payload);
// A PIC or BLANK frame of a picture file read whole now; nothing when the name is empty or the file cannot be
// read (or is too large for a frame).
std::optional<QByteArray> BuildPictureFrame(tNetKind kind, const std::string &fileName);

// A read-only stream over bytes it does not own, so received pictures are handed on without copying.
class tMyMemStream : public QBuffer {
public:
    tMyMemStream() = default;
    ~tMyMemStream() override { SetPointer(nullptr, 0); }
    // Points the stream at size bytes from data, opened for reading from the start (nothing: closed).
    void SetPointer(const char *data, qsizetype size);

private:
    QByteArray m_bytes;
};

// Where a link delivers what it received, on the GUI thread. Streams and texts live only during the call.
class tNetMessageSink {
public:
    virtual ~tNetMessageSink() = default;
    // A whole message of a known kind arrived: the peer is there.
    virtual void MarkConnected() = 0;
    virtual void OnState(const tNetStateRec &record) = 0;
    virtual void OnScrSize(const tScrSize &size) = 0;
    virtual void OnPic(QIODevice &stream, const std::string &formatHint) = 0;
    virtual void OnBlank(QIODevice &stream, const std::string &formatHint) = 0;
    // The sink may keep what it is handed.
    virtual void OnText(tLiteral &&text, std::string &&nextLine) = 0;
    virtual void OnAskSize() = 0;
};

// Finds and dispatches the frames of one TCP link's byte stream. Bytes before a sync word, and headers with a
// negative length or one above the limit, are skipped a byte at a time until the next sync word; a frame of
// unknown kind or with a payload shorter than its kind needs is skipped whole. A text is decoded while it streams
// in, so its payload never sits whole in the buffer; any other frame is gathered in a buffer sized once from its
// header.
class tNetFrameParser {
public:
    explicit tNetFrameParser(int64_t maxPayload = kNetDefaultMaxPayload) : m_maxPayload(maxPayload) {}
    void SetMaxPayload(int64_t bytes) { m_maxPayload = bytes; }

    // Appends received bytes; the buffer grows to the filled size rounded up to 1 KiB.
    void Append(const char *data, qsizetype size);
    void Append(const QByteArray &bytes) { Append(bytes.constData(), bytes.size()); }
    // Dispatches every complete frame in the buffer, then drops what was consumed (when at least 1 KiB).
    void Parse(tNetMessageSink &sink);
    // Forgets everything (a new connection); safe from inside a sink call.
    void Reset();

    qsizetype Filled() const { return m_filled; }
    qsizetype ReadPos() const { return m_read; }
    qsizetype BufferSize() const { return static_cast<qsizetype>(m_buf.size()); }

private:
    bool FindHeader();
    // Feeds the decoder what has come of the streaming text; true when its last byte came.
    bool FeedText();
    template <typename Deliver> void DeliverFrame(qsizetype frameSize, Deliver deliver);
    void Dispatch(int32_t kind, const char *payload, qsizetype length, tNetMessageSink &sink);
    void ReservePendingFrame();
    void Compact();
    void Store(const char *data, qsizetype size);

    std::vector<char> m_buf;
    qsizetype m_filled = 0;
    qsizetype m_read = 0;
    bool m_resync = true;
    int64_t m_maxPayload;
    // The payload bytes still to come of the text being decoded; below 0 while none is.
    int64_t m_textLeft = -1;
    tNetTextDecoder m_text;
    // A sink may run the event loop; bytes arriving meanwhile wait here, since a picture stream points into m_buf.
    bool m_dispatching = false;
    bool m_resetRequested = false;
    std::vector<char> m_arrivedMeanwhile;
};

// ---- the shared folder

enum class tNetFile { State, Text, Pic, PicExt, Blank, BlankExt, ScrSize, AskSize };
const char *NetFileName(tNetFile file);

enum class tNetWriteResult { Ok, Aborted, SourceFailed, TargetFailed };

// The folder of the folder transport. Files are written under a temporary name in the folder and renamed into
// place, so a reader never sees half a message. A reader takes regular files only, never waits to open one, reads
// none larger than maxBytes (the TCP frame cap), and leaves a file that a writer may still hold open for a later
// poll (where the system can tell, see tWriterWatch and tWriters), also one written in place by another user. The
// six links of a PC share one tNetFolder: one watch of the folder's writers, and each entry skipped logged once.
class tNetFolder {
public:
    // clock measures how long a file whose writer may have gone unseen has stayed the same (see tWriterWatch).
    explicit tNetFolder(std::string dir, int64_t maxBytes = kNetDefaultMaxPayload,
                        const tTickClock &clock = SteadyTickClock());
    ~tNetFolder();
    const std::string &Dir() const { return m_dir; }
    bool Exists() const;
    // Whether this process may add, rename and delete entries in the folder, as a reader takes messages out of the
    // writer's way and deletes them once read.
    bool Changeable() const;
    // Whether the last message found could not be taken because the folder does not let this process move it, which
    // Changeable cannot see: a share its mount shows writable, another account's file in a folder with the sticky
    // bit. False again once a message is taken.
    bool Refused() const { return m_refused; }
    std::string PathOf(tNetFile file) const;
    // Where a message is read once it is taken out of the sender's way.
    std::string TakenPath(tNetFile file) const;

    // STATE, TEXT (folder form), SCRSIZE or ASKSIZE.
    tNetWriteResult WriteMessage(tNetKind kind, const QByteArray &bytes) const;
    // PIC or BLANK: the picture copied in 8 KiB blocks (aborted is asked before and after each), then its
    // extension file.
    tNetWriteResult WritePicture(tNetKind kind, const std::string &sourceFile,
                                 const std::function<bool()> &aborted = {}) const;
    // At the start of a link, each side deletes the files it writes itself, and puts the messages it was taking
    // when a run of its own was killed back at their names (see RecoverTaken).
    void PrepareSending() const;
    void PrepareReceiving() const;

    // One poll of a projector PC: STATE, BLANK, then the slide's picture and text (the older first), ASKSIZE.
    // A file is taken (renamed out of the sender's way) when it could be opened and no writer may still hold it,
    // and deleted once read; only a complete one is delivered.
    void TakeProjectorFiles(tNetMessageSink &sink) const;
    // One poll of a controller: SCRSIZE.
    void TakeControllerFiles(tNetMessageSink &sink) const;

    // How long a writer holds a message before the log says which message waits for it.
    static constexpr uint64_t kHeldLogMs = 10000;

    // Which file a name holds, and as it was last written.
    struct tFileId {
        dev_t Device;
        ino_t Inode;
        off_t Size;
        time_t ModifiedSec;
        long ModifiedNsec;
        bool operator==(const tFileId &) const = default;
    };

private:
    // A message taken to be read: under its taken name, or, while something not ours blocks that name, at its own
    // name, deleted as it is taken (InPlace: it cannot go back).
    struct tClaim {
        std::unique_ptr<QFile> File; // open for reading; none when nothing was taken
        bool BeingWritten = false;   // its writer may still hold it open: it stays for a later poll
        bool InPlace = false;
        uint64_t Changes = 0; // the writes seen to it when it was taken (tWriterWatch::Changes)
        bool Earlier = false; // the state that stood in the folder when the link started
    };
    // Whether a process may still hold the file at name (in the folder) that it created or wrote.
    bool HeldByWriter(const std::string &name) const;
    // Whether the taken message is as it was taken: written by no one since, and held by no writer.
    bool Unchanged(tNetFile file, const tClaim &claim) const;
    // Whether a writer may still hold the message where it stands (see SourceName).
    bool Held(tNetFile file) const;
    // Whether what stands at the name can be taken now: a regular file within the cap that no writer may hold open;
    // another kind of entry is skipped (and tried again on a later tick), a larger file deleted.
    tRegularOpen Judge(tNetFile file) const;
    tClaim Claim(tNetFile file) const;
    tClaim ClaimInPlace(tNetFile file, int renameError) const;
    tClaim ClaimParked(tNetFile file) const;
    // The message under its taken name, judged there: read unless a writer may hold it, which sends it back.
    tClaim ClaimTaken(tNetFile file) const;
    void Keep(tNetFile file, tRegularFile &&opened, tClaim &claim) const;
    // Once read, the taken message is deleted.
    void Finish(tNetFile file, tClaim &claim) const;
    // Not read after all: it goes back to its name for a later poll, unless a newer one stands there.
    void Release(tNetFile file, tClaim &claim) const;
    void PutBackTaken(tNetFile file) const;
    // A message that could not go back to its name stays under its taken name and is taken from there.
    bool &Parked(tNetFile file) const;
    // The name in the folder that the next message of file's kind is taken from, and its path.
    std::string SourceName(tNetFile file) const;
    std::string SourcePath(tNetFile file) const;
    // What a killed run left under the taken names of files: put back where the reader would have delivered it,
    // else deleted. Anything there that is not a regular file is not ours and stays.
    void RecoverTaken(std::initializer_list<tNetFile> files) const;
    // Whether size bytes left under file's taken name are a message the reader would deliver.
    bool TakenWhole(tNetFile file, int64_t size) const;
    void RemoveTaken(tNetFile file) const;
    void Skip(tNetFile file, const std::string &why) const;
    // Logs once, while it lasts, why a file cannot be moved to its taken name.
    void TakenBlocked(tNetFile file, const std::string &what) const;
    // A message of a fixed size, handed to deliver when that many bytes were there. Every message is deleted after
    // its delivery, so that a run killed meanwhile finds it at its next start.
    // earlier: the message is the state found in the folder when the link started.
    void Take(tNetFile file, const std::function<void(const QByteArray &, bool earlier)> &deliver) const;
    void TakeState(tNetMessageSink &sink) const;
    void TakePicture(tNetKind kind, tNetMessageSink &sink) const;
    void TakeText(tNetMessageSink &sink) const;
    void TakeAskSize(tNetMessageSink &sink) const;
    void Remove(tNetFile file) const;
    void RemoveWithLeftovers(tNetFile file) const;

    std::string m_dir;
    int64_t m_maxBytes;
    // Which files were logged as skipped, and whose taken names were logged as blocked: an entry that stays is
    // logged once, not on every tick. Only the polls (on the GUI thread) touch them and the watch below; the sender
    // threads only write.
    mutable std::array<bool, 8> m_skipLogged{};
    mutable std::array<bool, 8> m_takenBlockedLogged{};
    mutable std::array<bool, 8> m_parked{};
    // Since when a writer has held each message, and whether the log has said so.
    mutable std::array<std::optional<uint64_t>, 8> m_heldSince{};
    mutable std::array<bool, 8> m_heldLogged{};
    // The state found in the folder when the link started (see TakeState), until it is taken.
    mutable std::optional<tFileId> m_earlierState;
    mutable bool m_prepared = false;
    mutable bool m_refused = false;
    const tTickClock &m_clock;
    // The writers of the folder's files, whoever they are.
    std::unique_ptr<tWriterWatch> m_writers;
};
