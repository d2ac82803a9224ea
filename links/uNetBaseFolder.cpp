// The folder transport of the local link: one file per message kind in the shared folder.
#include "links/uNetBase.h"

#include "core/uRoutines.h"
#include "links/uNetStateRec.h"
#include "platform/uRegularFile.h"
#include "platform/uWriterWatch.h"
#include "store/uTxTar.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr qint64 kCopyBlock = 8192;
constexpr qint64 kTextBlock = 65536;
// The projector PC's side may read the folder as another user; the umask decides as for any new file. A file is
// put by rename, so a link someone placed in the shared folder is replaced, never written through.
constexpr mode_t kSharedMode = 0666;
// The name a message is read under once it is taken (see tNetFolder::Claim).
constexpr char kTakenSuffix[] = ".taken";

tNetFile FileOfKind(tNetKind kind)
{
    switch (kind) {
    case tNetKind::State:
        return tNetFile::State;
    case tNetKind::ScrSize:
        return tNetFile::ScrSize;
    case tNetKind::Pic:
        return tNetFile::Pic;
    case tNetKind::Blank:
        return tNetFile::Blank;
    case tNetKind::Text:
        return tNetFile::Text;
    case tNetKind::AskSize:
        return tNetFile::AskSize;
    }
    return tNetFile::State;
}

// The bytes a message of a fixed size has (the reader takes that many and ignores more); -1 for any size.
qsizetype MessageSize(tNetFile file)
{
    switch (file) {
    case tNetFile::State:
        return tNetStateRec::kSize;
    case tNetFile::ScrSize:
        return kNetScrSizeSize;
    case tNetFile::PicExt:
    case tNetFile::BlankExt:
        return kNetExtSize;
    case tNetFile::AskSize:
        return 0;
    case tNetFile::Text:
    case tNetFile::Pic:
    case tNetFile::Blank:
        break;
    }
    return -1;
}

// The name a message is read under once it is taken, within the folder.
std::string TakenName(tNetFile file)
{
    return std::string(NetFileName(file)) + kTakenSuffix;
}

std::optional<std::filesystem::file_time_type> ModifiedTime(const std::string &path)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(std::filesystem::path(path), error);
    if (error)
        return std::nullopt;
    return time;
}

tNetFolder::tFileId FileIdOf(const struct stat &status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

std::optional<tNetFolder::tFileId> FileIdAt(const std::string &path)
{
    struct stat status {};
    if (::lstat(NativePath(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdOf(status);
}

std::optional<tNetFolder::tFileId> FileIdOf(const QFile &file)
{
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0)
        return std::nullopt;
    return FileIdOf(status);
}

} // namespace

const char *NetFileName(tNetFile file)
{
    switch (file) {
    case tNetFile::State:
        return "STATE.LNF";
    case tNetFile::Text:
        return "TEXT.LNF";
    case tNetFile::Pic:
        return "PIC.LNF";
    case tNetFile::PicExt:
        return "PICEXT.LNF";
    case tNetFile::Blank:
        return "BLANK.LNF";
    case tNetFile::BlankExt:
        return "BLANKEXT.LNF";
    case tNetFile::ScrSize:
        return "SCRSIZE.LNF";
    case tNetFile::AskSize:
        return "ASKSIZE.LNF";
    }
    return "";
}

tNetFolder::tNetFolder(std::string dir, int64_t maxBytes, const tTickClock &clock)
    : m_dir(std::move(dir)), m_maxBytes(maxBytes), m_clock(clock)
{
    if (m_dir.empty() || m_dir.back() != '/')
        m_dir += '/';
    // From the start, so that a writer is seen from its first open on.
    m_writers = std::make_unique<tWriterWatch>(m_dir, clock);
}

tNetFolder::~tNetFolder() = default;

bool tNetFolder::Exists() const
{
    return QDir(QStr(m_dir)).exists();
}

bool tNetFolder::Changeable() const
{
    return ::faccessat(AT_FDCWD, NativePath(m_dir).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string tNetFolder::PathOf(tNetFile file) const
{
    return m_dir + NetFileName(file);
}

tNetWriteResult tNetFolder::WriteMessage(tNetKind kind, const QByteArray &bytes) const
{
    std::string error;
    return PutFileByRename(PathOf(FileOfKind(kind)), bytes, error, kSharedMode) ? tNetWriteResult::Ok
                                                                               : tNetWriteResult::TargetFailed;
}

tNetWriteResult tNetFolder::WritePicture(tNetKind kind, const std::string &sourceFile,
                                         const std::function<bool()> &aborted) const
{
    const bool blank = kind == tNetKind::Blank;
    QFile source(QStr(sourceFile));
    if (sourceFile.empty() || !source.open(QIODevice::ReadOnly))
        return tNetWriteResult::SourceFailed;
    tReplacingFile target(PathOf(blank ? tNetFile::Blank : tNetFile::Pic), kSharedMode);
    std::string error;
    if (!target.Open(error))
        return tNetWriteResult::TargetFailed;
    const auto stop = [&aborted] { return aborted && aborted(); };
    char block[kCopyBlock];
    for (;;) {
        if (stop())
            return tNetWriteResult::Aborted; // the unfinished copy is discarded with target
        const qint64 n = source.read(block, kCopyBlock);
        if (n < 0)
            return tNetWriteResult::SourceFailed;
        if (n == 0)
            break;
        if (!target.Write(block, n, error))
            return tNetWriteResult::TargetFailed;
        if (stop())
            return tNetWriteResult::Aborted;
    }
    if (!target.Commit(error) ||
        !PutFileByRename(PathOf(blank ? tNetFile::BlankExt : tNetFile::PicExt), EncodeExtField(sourceFile), error,
                         kSharedMode))
        return tNetWriteResult::TargetFailed;
    return tNetWriteResult::Ok;
}

void tNetFolder::Remove(tNetFile file) const
{
    QFile::remove(QStr(PathOf(file)));
}

std::string tNetFolder::TakenPath(tNetFile file) const
{
    return m_dir + TakenName(file);
}

void tNetFolder::RemoveTaken(tNetFile file) const
{
    QFile::remove(QStr(TakenPath(file)));
    Parked(file) = false;
}

void tNetFolder::PrepareSending() const
{
    for (tNetFile file : {tNetFile::AskSize, tNetFile::State, tNetFile::Blank, tNetFile::BlankExt, tNetFile::Pic,
                          tNetFile::PicExt, tNetFile::Text})
        RemoveWithLeftovers(file);
    RecoverTaken({tNetFile::ScrSize});
}

void tNetFolder::PrepareReceiving() const
{
    // The six links of a PC start on one folder: what the first one put back is not taken for a killed run's again.
    if (std::exchange(m_prepared, true))
        return;
    RemoveWithLeftovers(tNetFile::ScrSize);
    // A picture before its extension file: whether it is whole depends on that file (see TakenWhole).
    RecoverTaken({tNetFile::State, tNetFile::Blank, tNetFile::BlankExt, tNetFile::Pic, tNetFile::PicExt,
                  tNetFile::Text, tNetFile::AskSize});
    m_earlierState = FileIdAt(SourcePath(tNetFile::State));
}

void tNetFolder::RemoveWithLeftovers(tNetFile file) const
{
    Remove(file);
    // A file is written under a temporary name of its own ("STATE.LNF.~lumora~a1B2c3") and renamed when whole; a
    // side killed while writing leaves that copy, which no later write replaces.
    RemoveLeftoverCopies(PathOf(file));
}

// A run killed between taking a message and deleting it would otherwise lose it: the sender sends a step once, so
// the wall would wait for the operator's next. Put back at its name, the message is taken by the first poll with
// the order rules of any other (a rename keeps its time); a message standing at the name is newer and wins.
void tNetFolder::RecoverTaken(std::initializer_list<tNetFile> files) const
{
    for (tNetFile file : files) {
        const tRegularFile taken = OpenRegularFile(TakenPath(file), m_maxBytes);
        if (taken.Status == tRegularOpen::Missing || taken.Status == tRegularOpen::Link ||
            taken.Status == tRegularOpen::NotRegular)
            continue;
        if (taken.Status == tRegularOpen::Opened && TakenWhole(file, taken.Size))
            PutBackTaken(file);
        else
            RemoveTaken(file);
    }
}

bool tNetFolder::TakenWhole(tNetFile file, int64_t size) const
{
    if (file == tNetFile::Pic || file == tNetFile::Blank) {
        // A picture is taken after its extension file and deleted after it: one left without that file was
        // delivered.
        const tNetFile extFile = file == tNetFile::Pic ? tNetFile::PicExt : tNetFile::BlankExt;
        const tRegularFile ext = OpenRegularFile(TakenPath(extFile), m_maxBytes);
        return ext.Status == tRegularOpen::Opened && TakenWhole(extFile, ext.Size);
    }
    return size >= MessageSize(file);
}

void tNetFolder::PutBackTaken(tNetFile file) const
{
    std::string error;
    switch (MoveWithoutReplacing(TakenPath(file), PathOf(file), error)) {
    case tMove::Moved:
        Parked(file) = false;
        return;
    case tMove::Occupied: // a newer one
        RemoveTaken(file);
        return;
    case tMove::Failed:
        break;
    }
    // A mount may refuse every way of moving a file back without replacing what stands at the name: the message
    // stays where it is and is taken from there, unless a newer one comes to its name first.
    if (!Parked(file))
        qWarning().noquote() << "NetFolder:" << NetFileName(file) << "could not be put back (" + QStr(error) +
                                    "); it is taken where it stands, as" << QStr(TakenName(file));
    Parked(file) = true;
}

bool &tNetFolder::Parked(tNetFile file) const
{
    return m_parked[static_cast<size_t>(file)];
}

std::string tNetFolder::SourceName(tNetFile file) const
{
    return Parked(file) ? TakenName(file) : NetFileName(file);
}

std::string tNetFolder::SourcePath(tNetFile file) const
{
    return m_dir + SourceName(file);
}

bool tNetFolder::HeldByWriter(const std::string &name) const
{
    m_writers->Update();
    return m_writers->BeingWritten(name);
}

bool tNetFolder::Unchanged(tNetFile file, const tClaim &claim) const
{
    if (claim.InPlace)
        return true; // its name is gone, and with it what the watch knew of the file
    return !HeldByWriter(TakenName(file)) && m_writers->Changes(TakenName(file)) == claim.Changes;
}

// A writer that never closes its file would hold the message for good without a word: that is said once a while.
bool tNetFolder::Held(tNetFile file) const
{
    const size_t i = static_cast<size_t>(file);
    if (!HeldByWriter(SourceName(file))) {
        m_heldSince[i].reset();
        return false;
    }
    const uint64_t now = m_clock.NowMs();
    if (!m_heldSince[i]) {
        m_heldSince[i] = now;
        m_heldLogged[i] = false;
    } else if (now - *m_heldSince[i] >= kHeldLogMs && !std::exchange(m_heldLogged[i], true)) {
        qWarning().noquote() << "NetFolder:" << NetFileName(file) << "has waited" << kHeldLogMs / 1000
                             << "s for its writer to close it; it is taken once it is closed";
    }
    return true;
}

tRegularOpen tNetFolder::Judge(tNetFile file) const
{
    bool &logged = m_skipLogged[static_cast<size_t>(file)];
    if (Held(file)) {
        logged = false;
        return tRegularOpen::BeingWritten;
    }
    const tRegularFile opened = OpenRegularFile(PathOf(file), m_maxBytes, tLinks::Refuse, tWriters::Refuse);
    switch (opened.Status) {
    case tRegularOpen::Opened:
    case tRegularOpen::Missing:
    case tRegularOpen::BeingWritten:
        logged = false;
        break;
    case tRegularOpen::Link:
        Skip(file, "a symbolic link"); // the sender writes regular files only
        break;
    case tRegularOpen::NotRegular:
        Skip(file, "not a regular file");
        break;
    case tRegularOpen::TooLarge:
        logged = false;
        qWarning().noquote() << "NetFolder:" << NetFileName(file) << "dropped:" << opened.Size
                             << "bytes, more than the" << m_maxBytes << "a message may have";
        Remove(file);
        break;
    case tRegularOpen::Failed:
        Skip(file, opened.Error);
        break;
    }
    return opened.Status;
}

// The sender renames a newer message over the name at any moment, also while the last one is read: a message is
// first moved out of its way, then read and deleted under the taken name, so that a newer one is never deleted
// unread but waits for the next poll.
//
// A writer that writes the file in place instead must not have it taken half written. Whether a writer holds it
// is asked again of the file that is read, and that answer is kept: a file found free at its name may have been
// opened by a writer before the rename, and one found free when it is opened could be written while it is read.
// A read lease keeps writers out until it is closed, where it can be placed (the reader's own files); the folder's
// change notices tell of any writer on this PC (one that may have gone unseen once the file has stayed the same for
// a while, see tWriterWatch), and a message written while it was read goes back for a later poll.
tNetFolder::tClaim tNetFolder::Claim(tNetFile file) const
{
    if (Parked(file)) {
        if (!FileIdAt(PathOf(file)))
            return ClaimParked(file);
        RemoveTaken(file); // a newer one came to the name
    }
    tClaim claim;
    const tRegularOpen judged = Judge(file); // what stands at the name is judged (and skipped or dropped) there
    claim.BeingWritten = judged == tRegularOpen::BeingWritten;
    if (judged != tRegularOpen::Opened)
        return claim;
    const std::string taken = TakenPath(file);
    if (std::rename(PathOf(file).c_str(), taken.c_str()) != 0) {
        const int error = errno;
        if (error == ENOENT) // gone meanwhile
            return claim;
        return ClaimInPlace(file, error);
    }
    m_takenBlockedLogged[static_cast<size_t>(file)] = false;
    m_refused = false;
    // What was renamed may be newer than what was judged: it is judged again under its new name.
    return ClaimTaken(file);
}

// A message that could not go back to its name is judged and read where it stands, under its taken name.
tNetFolder::tClaim tNetFolder::ClaimParked(tNetFile file) const
{
    if (Held(file)) {
        tClaim claim;
        claim.BeingWritten = true;
        return claim;
    }
    return ClaimTaken(file);
}

tNetFolder::tClaim tNetFolder::ClaimTaken(tNetFile file) const
{
    tClaim claim;
    tRegularFile opened = OpenRegularFile(TakenPath(file), m_maxBytes, tLinks::Refuse, tWriters::Refuse);
    if (opened.Status == tRegularOpen::Opened && HeldByWriter(TakenName(file)))
        opened.Status = tRegularOpen::BeingWritten;
    switch (opened.Status) {
    case tRegularOpen::Opened:
        Keep(file, std::move(opened), claim);
        break;
    case tRegularOpen::BeingWritten:
        claim.BeingWritten = true;
        PutBackTaken(file);
        break;
    default:
        RemoveTaken(file);
        break;
    }
    return claim;
}

void tNetFolder::Keep(tNetFile file, tRegularFile &&opened, tClaim &claim) const
{
    claim.File = std::move(opened.File);
    claim.Changes = m_writers->Changes(TakenName(file));
    claim.Earlier = file == tNetFile::State && m_earlierState && FileIdOf(*claim.File) == m_earlierState;
}

// The taken name is not free: something not ours stands there (a folder), which is left alone. The message is
// taken at its name, by deleting the name while the file is held open, once the name still holds the file judged;
// a newer one renamed in just between is lost, as it was before messages were moved out of the way.
tNetFolder::tClaim tNetFolder::ClaimInPlace(tNetFile file, int renameError) const
{
    tClaim claim;
    struct stat blocker {};
    if (::lstat(TakenPath(file).c_str(), &blocker) != 0 || S_ISREG(blocker.st_mode)) {
        m_refused = renameError == EACCES || renameError == EPERM || renameError == EROFS;
        TakenBlocked(file, std::string(NetFileName(file)) + " cannot be taken: " + std::strerror(renameError));
        return claim;
    }
    TakenBlocked(file, TakenName(file) + " is in the way and not a regular file: " +
                           NetFileName(file) + " is taken where it stands meanwhile");
    tRegularFile opened = OpenRegularFile(PathOf(file), m_maxBytes, tLinks::Refuse, tWriters::Refuse);
    claim.BeingWritten = opened.Status == tRegularOpen::BeingWritten;
    if (opened.Status == tRegularOpen::Opened && RemoveIfSame(PathOf(file), *opened.File)) {
        Keep(file, std::move(opened), claim);
        claim.InPlace = true;
    }
    return claim;
}

void tNetFolder::Finish(tNetFile file, tClaim &claim) const
{
    if (claim.Earlier)
        m_earlierState.reset();
    claim.File.reset();
    if (!claim.InPlace)
        RemoveTaken(file);
}

void tNetFolder::Release(tNetFile file, tClaim &claim) const
{
    claim.File.reset();
    if (!claim.InPlace)
        PutBackTaken(file);
}

void tNetFolder::Skip(tNetFile file, const std::string &why) const
{
    bool &logged = m_skipLogged[static_cast<size_t>(file)];
    if (!logged)
        qWarning().noquote() << "NetFolder:" << NetFileName(file) << "skipped until it is a regular file:"
                             << QStr(why);
    logged = true;
}

void tNetFolder::TakenBlocked(tNetFile file, const std::string &what) const
{
    bool &logged = m_takenBlockedLogged[static_cast<size_t>(file)];
    if (!logged)
        qWarning().noquote() << "NetFolder:" << QStr(what);
    logged = true;
}

void tNetFolder::Take(tNetFile file, const std::function<void(const QByteArray &, bool earlier)> &deliver) const
{
    tClaim claim = Claim(file);
    if (!claim.File)
        return;
    const qsizetype expected = MessageSize(file);
    const QByteArray bytes = claim.File->read(expected);
    claim.File.reset();
    if (!Unchanged(file, claim)) {
        Release(file, claim);
        return;
    }
    if (bytes.size() >= expected)
        deliver(bytes, claim.Earlier);
    Finish(file, claim);
}

// A controller that ended with its end command while its projector PC was off leaves that command in the folder: it
// belongs to that run, and is left, so that the next start does not end itself or switch the PC off. The state's
// look is shown as any other.
void tNetFolder::TakeState(tNetMessageSink &sink) const
{
    Take(tNetFile::State, [&sink](const QByteArray &bytes, bool earlier) {
        tNetStateRec record = *tNetStateRec::Decode(bytes);
        if (earlier && record.Command != 0) {
            qWarning().noquote() << "NetFolder:" << NetFileName(tNetFile::State)
                                 << "was in the folder before the link started: its command" << record.Command
                                 << "belongs to an earlier run and is left";
            record.Command = 0;
        }
        sink.MarkConnected();
        sink.OnState(record);
    });
}

void tNetFolder::TakePicture(tNetKind kind, tNetMessageSink &sink) const
{
    const bool blank = kind == tNetKind::Blank;
    const tNetFile extFile = blank ? tNetFile::BlankExt : tNetFile::PicExt;
    const tNetFile pictureFile = blank ? tNetFile::Blank : tNetFile::Pic;
    // Judged together, each looked at on every poll: the extension file taken while its picture waits would go
    // back and wait again.
    const bool extHeld = Held(extFile);
    if (Held(pictureFile) || extHeld)
        return;
    tClaim ext = Claim(extFile);
    if (!ext.File)
        return;
    const QByteArray field = ext.File->read(kNetExtSize);
    ext.File.reset();
    if (!Unchanged(extFile, ext)) {
        Release(extFile, ext);
        return;
    }
    if (field.size() < kNetExtSize) {
        Finish(extFile, ext);
        return;
    }
    tClaim picture = Claim(pictureFile);
    if (!picture.File) {
        // A picture its writer still holds is taken with its extension file on a later poll.
        if (picture.BeingWritten)
            Release(extFile, ext);
        else
            Finish(extFile, ext);
        return;
    }
    const std::string hint = PictureFormatHint(DecodeExtField(field.constData()));
    sink.MarkConnected();
    if (blank)
        sink.OnBlank(*picture.File, hint);
    else
        sink.OnPic(*picture.File, hint);
    if (!Unchanged(pictureFile, picture)) {
        // Written while it was shown: shown again, whole, once its writer is done.
        Release(extFile, ext);
        Release(pictureFile, picture);
        return;
    }
    // The extension file first: a picture left under its taken name without it was delivered.
    Finish(extFile, ext);
    Finish(pictureFile, picture);
}

// The text is decoded block by block as it is read, so only what a slide can show of it is held.
void tNetFolder::TakeText(tNetMessageSink &sink) const
{
    tClaim claim = Claim(tNetFile::Text);
    if (!claim.File)
        return;
    QFile &f = *claim.File;
    tNetTextDecoder decoder;
    const auto block = std::make_unique_for_overwrite<char[]>(kTextBlock);
    qint64 total = 0;
    qint64 n = 0;
    // One byte past the cap tells that the file grew past it after it was opened.
    while (total <= m_maxBytes && (n = f.read(block.get(), std::min(kTextBlock, m_maxBytes + 1 - total))) > 0) {
        total += n;
        decoder.Feed(block.get(), static_cast<size_t>(n));
    }
    claim.File.reset();
    if (!Unchanged(tNetFile::Text, claim)) {
        Release(tNetFile::Text, claim);
        return;
    }
    if (total > m_maxBytes) {
        qWarning().noquote() << "NetFolder:" << NetFileName(tNetFile::Text) << "dropped: it grew past"
                             << m_maxBytes << "bytes while it was read";
    } else if (n >= 0) {
        tLiteral text;
        std::string nextLine = decoder.Finish(text);
        sink.OnText(std::move(text), std::move(nextLine));
    }
    Finish(tNetFile::Text, claim);
}

void tNetFolder::TakeAskSize(tNetMessageSink &sink) const
{
    Take(tNetFile::AskSize, [&sink](const QByteArray &, bool) {
        sink.MarkConnected();
        sink.OnAskSize();
    });
}

void tNetFolder::TakeProjectorFiles(tNetMessageSink &sink) const
{
    TakeState(sink);
    TakePicture(tNetKind::Blank, sink);
    // A picture slide and a text slide waiting together go out oldest first, so the newer one stays shown. A
    // picture counts from its extension file, which is written last.
    const auto pictureTime = ModifiedTime(SourcePath(tNetFile::PicExt));
    const auto textTime = ModifiedTime(SourcePath(tNetFile::Text));
    if (pictureTime && textTime && *textTime < *pictureTime) {
        TakeText(sink);
        TakePicture(tNetKind::Pic, sink);
    } else {
        TakePicture(tNetKind::Pic, sink);
        TakeText(sink);
    }
    TakeAskSize(sink);
}

void tNetFolder::TakeControllerFiles(tNetMessageSink &sink) const
{
    Take(tNetFile::ScrSize, [&sink](const QByteArray &bytes, bool) {
        sink.MarkConnected();
        sink.OnScrSize(*DecodeScrSize(bytes.constData(), bytes.size()));
    });
}
