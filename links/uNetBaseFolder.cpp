// The folder transport of the local link: one file per message kind in the shared folder.
#include "links/uNetBase.h"

#include "core/uRoutines.h"
#include "links/uNetStateRec.h"
#include "platform/uRegularFile.h"
#include "store/uTxTar.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <filesystem>
#include <system_error>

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

std::optional<std::filesystem::file_time_type> ModifiedTime(const std::string &path)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(std::filesystem::path(path), error);
    if (error)
        return std::nullopt;
    return time;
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

tNetFolder::tNetFolder(std::string dir, int64_t maxBytes, bool reportSkips)
    : m_dir(std::move(dir)), m_maxBytes(maxBytes), m_reportSkips(reportSkips)
{
    if (m_dir.empty() || m_dir.back() != '/')
        m_dir += '/';
}

bool tNetFolder::Exists() const
{
    return QDir(QStr(m_dir)).exists();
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
    return PathOf(file) + kTakenSuffix;
}

void tNetFolder::RemoveTaken(tNetFile file) const
{
    QFile::remove(QStr(TakenPath(file)));
}

void tNetFolder::DeleteSenderFiles() const
{
    for (tNetFile file : {tNetFile::AskSize, tNetFile::State, tNetFile::Blank, tNetFile::BlankExt, tNetFile::Pic,
                          tNetFile::PicExt, tNetFile::Text})
        RemoveWithLeftovers(file);
    RemoveTaken(tNetFile::ScrSize);
}

void tNetFolder::DeleteReceiverFiles() const
{
    RemoveWithLeftovers(tNetFile::ScrSize);
    for (tNetFile file : {tNetFile::AskSize, tNetFile::State, tNetFile::Blank, tNetFile::BlankExt, tNetFile::Pic,
                          tNetFile::PicExt, tNetFile::Text})
        RemoveTaken(file);
}

void tNetFolder::RemoveWithLeftovers(tNetFile file) const
{
    Remove(file);
    // A file is written under a temporary name of its own ("STATE.LNF.a1B2c3") and renamed when whole; a side
    // killed while writing leaves that copy, which no later write replaces.
    RemoveLeftoverCopies(PathOf(file));
}

std::unique_ptr<QFile> tNetFolder::Open(tNetFile file) const
{
    bool &logged = m_skipLogged[static_cast<size_t>(file)];
    tRegularFile opened = OpenRegularFile(PathOf(file), m_maxBytes);
    switch (opened.Status) {
    case tRegularOpen::Opened:
        logged = false;
        return std::move(opened.File);
    case tRegularOpen::Missing:
        logged = false;
        return nullptr;
    case tRegularOpen::Link:
        Skip(file, "a symbolic link"); // the sender writes regular files only
        return nullptr;
    case tRegularOpen::NotRegular:
        Skip(file, "not a regular file");
        return nullptr;
    case tRegularOpen::TooLarge:
        logged = false;
        qWarning().noquote() << "NetFolder:" << NetFileName(file) << "dropped:" << opened.Size
                             << "bytes, more than the" << m_maxBytes << "a message may have";
        Remove(file);
        return nullptr;
    case tRegularOpen::Failed:
        break;
    }
    Skip(file, opened.Error);
    return nullptr;
}

// The sender renames a newer message over the name at any moment, also while the last one is read: a message is
// first moved out of its way, then read and deleted under the taken name, so that a newer one is never deleted
// unread but waits for the next poll.
std::unique_ptr<QFile> tNetFolder::Claim(tNetFile file) const
{
    if (!Open(file)) // what stands at the name is judged (and skipped or dropped) where it stands
        return nullptr;
    const std::string taken = TakenPath(file);
    if (std::rename(PathOf(file).c_str(), taken.c_str()) != 0)
        return nullptr; // another link of this PC took it
    // What was renamed may be newer than what was judged: it is judged again under its new name.
    tRegularFile opened = OpenRegularFile(taken, m_maxBytes);
    if (opened.Status != tRegularOpen::Opened) {
        RemoveTaken(file);
        return nullptr;
    }
    return std::move(opened.File);
}

void tNetFolder::Skip(tNetFile file, const std::string &why) const
{
    bool &logged = m_skipLogged[static_cast<size_t>(file)];
    if (!logged && m_reportSkips)
        qWarning().noquote() << "NetFolder:" << NetFileName(file) << "skipped until it is a regular file:"
                             << QStr(why);
    logged = true;
}

std::optional<QByteArray> tNetFolder::Take(tNetFile file, qsizetype expected) const
{
    const std::unique_ptr<QFile> f = Claim(file);
    if (!f)
        return std::nullopt;
    QByteArray bytes = f->read(expected);
    f->close();
    RemoveTaken(file);
    if (bytes.size() < expected)
        return std::nullopt;
    return bytes;
}

void tNetFolder::TakeState(tNetMessageSink &sink) const
{
    const auto bytes = Take(tNetFile::State, tNetStateRec::kSize);
    if (!bytes)
        return;
    const auto record = tNetStateRec::Decode(*bytes);
    sink.MarkConnected();
    sink.OnState(*record);
}

void tNetFolder::TakePicture(tNetKind kind, tNetMessageSink &sink) const
{
    const bool blank = kind == tNetKind::Blank;
    const auto field = Take(blank ? tNetFile::BlankExt : tNetFile::PicExt, kNetExtSize);
    if (!field)
        return;
    const tNetFile pictureFile = blank ? tNetFile::Blank : tNetFile::Pic;
    const std::unique_ptr<QFile> picture = Claim(pictureFile);
    if (!picture)
        return;
    const std::string hint = PictureFormatHint(DecodeExtField(field->constData()));
    sink.MarkConnected();
    if (blank)
        sink.OnBlank(*picture, hint);
    else
        sink.OnPic(*picture, hint);
    picture->close();
    RemoveTaken(pictureFile);
}

// The text is decoded block by block as it is read, so only what a slide can show of it is held.
void tNetFolder::TakeText(tNetMessageSink &sink) const
{
    const std::unique_ptr<QFile> f = Claim(tNetFile::Text);
    if (!f)
        return;
    tNetTextDecoder decoder;
    const auto block = std::make_unique_for_overwrite<char[]>(kTextBlock);
    qint64 total = 0;
    qint64 n = 0;
    // One byte past the cap tells that the file grew past it after it was opened.
    while (total <= m_maxBytes && (n = f->read(block.get(), std::min(kTextBlock, m_maxBytes + 1 - total))) > 0) {
        total += n;
        decoder.Feed(block.get(), static_cast<size_t>(n));
    }
    f->close();
    RemoveTaken(tNetFile::Text);
    if (total > m_maxBytes) {
        qWarning().noquote() << "NetFolder:" << NetFileName(tNetFile::Text) << "dropped: it grew past"
                             << m_maxBytes << "bytes while it was read";
        return;
    }
    if (n < 0)
        return;
    tLiteral text;
    std::string nextLine = decoder.Finish(text);
    sink.OnText(std::move(text), std::move(nextLine));
}

void tNetFolder::TakeAskSize(tNetMessageSink &sink) const
{
    if (!Take(tNetFile::AskSize, 0))
        return;
    sink.MarkConnected();
    sink.OnAskSize();
}

void tNetFolder::TakeProjectorFiles(tNetMessageSink &sink) const
{
    TakeState(sink);
    TakePicture(tNetKind::Blank, sink);
    // A picture slide and a text slide waiting together go out oldest first, so the newer one stays shown. A
    // picture counts from its extension file, which is written last.
    const auto pictureTime = ModifiedTime(PathOf(tNetFile::PicExt));
    const auto textTime = ModifiedTime(PathOf(tNetFile::Text));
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
    const auto bytes = Take(tNetFile::ScrSize, kNetScrSizeSize);
    if (!bytes)
        return;
    sink.MarkConnected();
    sink.OnScrSize(*DecodeScrSize(bytes->constData(), bytes->size()));
}
