#include "links/uNetBase.h"

#include "core/uRemoteCmds.h"
#include "links/uNetStateRec.h"
#include "platform/uWriterWatch.h"
#include "platform/uRegularFile.h"
#include "platform/uTickClock.h"
#include "store/uTxTar.h"
#include "tests/links/InPlaceWriter.h"
#include "tests/links/LogCapture.h"
#include "tests/links/RecordingNetSink.h"
#include "tests/support/AgedFile.h"
#include "tests/support/OtherFileKinds.h"
#include "tests/support/SteppedTickClock.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

class uNetBaseFolder : public ::testing::Test {
protected:
    TempDir dir;
    tNetFolder folder{dir.path()};
    RecordingNetSink sink;

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const QString &name : QDir(QString::fromStdString(dir.path())).entryList(QDir::Files, QDir::Name))
            names.push_back(name.toStdString());
        return names;
    }
    std::string Picture(const std::string &name, int width)
    {
        QImage image(width, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const std::string path = dir.path(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    static QByteArray Slide(const std::string &first, const std::string &nextLine)
    {
        tLiteral text;
        text.Name = "Cím";
        text.Lines = {first, "vége"};
        return EncodeFolderText(text, nextLine);
    }
};

} // namespace

TEST_F(uNetBaseFolder, MessagesWrittenWholeAreTakenInOrderAndDeleted)
{
    tNetStateRec record;
    record.FontName = "Arial";
    EXPECT_EQ(folder.WriteMessage(tNetKind::State, record.Encode()), tNetWriteResult::Ok);
    EXPECT_EQ(folder.WriteMessage(tNetKind::AskSize, {}), tNetWriteResult::Ok);
    EXPECT_EQ(folder.WriteMessage(tNetKind::Text, Slide("első", "N")), tNetWriteResult::Ok);
    EXPECT_EQ(Files(), (std::vector<std::string>{"ASKSIZE.LNF", "STATE.LNF", "TEXT.LNF"})) << "no temporary left";

    folder.TakeProjectorFiles(sink);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"connected", "state Arial", "text [N] [Cím] [első] [vége]",
                                                     "connected", "asksize"}))
        << "a text does not mark the link connected";
    EXPECT_TRUE(Files().empty());

    sink.events.clear();
    folder.TakeProjectorFiles(sink);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(uNetBaseFolder, ANewerMessageReplacesAnUnreadOne)
{
    tNetStateRec first, second;
    first.FontName = "Első";
    second.FontName = "Második";
    folder.WriteMessage(tNetKind::State, first.Encode());
    folder.WriteMessage(tNetKind::State, second.Encode());
    folder.TakeProjectorFiles(sink);
    EXPECT_EQ(sink.Messages(), std::vector<std::string>{"state Második"});
}

TEST_F(uNetBaseFolder, ShortFilesAreDeletedAndDropped)
{
    dir.write("STATE.LNF", std::string(100, '\0'));
    dir.write("BLANKEXT.LNF", "\x04.png");
    dir.write("BLANK.LNF", "kép");
    folder.TakeProjectorFiles(sink);
    dir.write("SCRSIZE.LNF", "12345678");
    folder.TakeControllerFiles(sink);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(Files(), std::vector<std::string>{"BLANK.LNF"}) << "a picture is only taken with its extension file";
}

TEST_F(uNetBaseFolder, APictureWaitsForItsExtensionFileThenBothAreTakenInOneTick)
{
    const std::string source = Picture("orgona.png", 11);
    EXPECT_EQ(folder.WritePicture(tNetKind::Pic, source), tNetWriteResult::Ok);
    std::filesystem::remove(folder.PathOf(tNetFile::PicExt));

    folder.TakeProjectorFiles(sink);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_TRUE(TempDir::exists(folder.PathOf(tNetFile::Pic)));

    dir.write("PICEXT.LNF", EncodeExtField(source).toStdString());
    struct PictureSink : RecordingNetSink {
        QImage got;
        void OnPic(QIODevice &stream, const std::string &hint) override
        {
            events.push_back("pic " + hint);
            got = ReadNetPicture(stream, hint);
        }
    } pictures;
    folder.TakeProjectorFiles(pictures);
    EXPECT_EQ(pictures.events, (std::vector<std::string>{"connected", "pic png"}));
    EXPECT_EQ(pictures.got.size(), QSize(11, 3));
    EXPECT_EQ(Files(), std::vector<std::string>{"orgona.png"});
}

// The sender renames newer messages in whenever the operator moves on, also while the projector PC reads the last
// one: the newer one is never deleted unread.
TEST_F(uNetBaseFolder, AMessageWrittenWhileTheLastIsReadWaitsForTheNextPoll)
{
    const std::string first = Picture("orgona.png", 11), second = Picture("harang.png", 7);
    ASSERT_EQ(folder.WritePicture(tNetKind::Pic, first), tNetWriteResult::Ok);
    struct SenderMeanwhile : RecordingNetSink {
        std::function<void()> meanwhile;
        std::vector<QSize> sizes;
        void OnPic(QIODevice &stream, const std::string &hint) override
        {
            sizes.push_back(ReadNetPicture(stream, hint).size());
            if (meanwhile)
                std::exchange(meanwhile, {})();
        }
    } projector;
    projector.meanwhile = [&] { folder.WritePicture(tNetKind::Pic, second); };
    folder.TakeProjectorFiles(projector);
    EXPECT_TRUE(TempDir::exists(folder.PathOf(tNetFile::Pic))) << "the newer picture waits";
    folder.TakeProjectorFiles(projector);
    EXPECT_EQ(projector.sizes, (std::vector<QSize>{{11, 3}, {7, 3}}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"harang.png", "orgona.png"})) << "nothing is left once taken";
}

TEST_F(uNetBaseFolder, ABlankPictureIsCopiedWithItsExtension)
{
    EXPECT_EQ(folder.WritePicture(tNetKind::Blank, dir.write("fekete.gif", std::string(20000, 'g'))),
              tNetWriteResult::Ok);
    EXPECT_EQ(TempDir::read(folder.PathOf(tNetFile::BlankExt)), EncodeExtField("x.gif").toStdString());
    folder.TakeProjectorFiles(sink);
    EXPECT_EQ(sink.Messages(), std::vector<std::string>{"blank gif 20000"});
}

TEST_F(uNetBaseFolder, PictureAndTextWaitingTogetherAreDeliveredOldestFirst)
{
    const std::string source = Picture("kep.png", 4);
    struct Case {
        int pictureAge, textAge;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {10, 5, {"pic png 0", "text [] [Cím] [szöveg] [vége]"}}, // the text is newer and stays shown
        {5, 10, {"text [] [Cím] [szöveg] [vége]", "pic png 0"}}, // the picture is newer
        {7, 7, {"pic png 0", "text [] [Cím] [szöveg] [vége]"}},  // same time: picture, then text
    };
    for (const Case &c : cases) {
        ASSERT_EQ(folder.WritePicture(tNetKind::Pic, source), tNetWriteResult::Ok);
        ASSERT_EQ(folder.WriteMessage(tNetKind::Text, Slide("szöveg", "")), tNetWriteResult::Ok);
        Age(folder.PathOf(tNetFile::PicExt), c.pictureAge);
        Age(folder.PathOf(tNetFile::Text), c.textAge);
        RecordingNetSink order;
        folder.TakeProjectorFiles(order);
        auto got = order.Messages();
        for (auto &e : got)
            if (e.rfind("pic", 0) == 0)
                e = e.substr(0, 8) + "0"; // the picture's size is not what this case is about
        EXPECT_EQ(got, c.order) << c.pictureAge << " / " << c.textAge;
    }
}

TEST_F(uNetBaseFolder, AnAbortedPictureCopyLeavesNothingBehind)
{
    const std::string source = dir.write("nagy.bmp", std::string(10 * 8192 + 5, 'b'));
    int asked = 0;
    EXPECT_EQ(folder.WritePicture(tNetKind::Pic, source, [&] { return ++asked > 4; }), tNetWriteResult::Aborted);
    EXPECT_EQ(asked, 5) << "asked before and after each block";
    EXPECT_EQ(Files(), std::vector<std::string>{"nagy.bmp"});
}

TEST_F(uNetBaseFolder, WriteFailuresSayWhichSideFailed)
{
    EXPECT_EQ(folder.WritePicture(tNetKind::Pic, dir.path("nincs.png")), tNetWriteResult::SourceFailed);
    EXPECT_EQ(folder.WritePicture(tNetKind::Pic, ""), tNetWriteResult::SourceFailed);
    tNetFolder missing(dir.path("nincs-ilyen"));
    EXPECT_FALSE(missing.Exists());
    EXPECT_TRUE(folder.Exists());
    EXPECT_EQ(missing.WriteMessage(tNetKind::State, tNetStateRec().Encode()), tNetWriteResult::TargetFailed);
    EXPECT_EQ(missing.WritePicture(tNetKind::Blank, dir.write("k.png", "x")), tNetWriteResult::TargetFailed);
}

// Anyone on the network may put a link into the shared folder: a message or a picture replaces it and never
// writes into the file it points to. A new file is readable by the other side as the umask allows.
TEST_F(uNetBaseFolder, AWriteReplacesALinkInTheFolderAndLeavesItsTargetAlone)
{
    const TempDir home;
    const std::string victim = home.write("profile", "a user's own file");
    const std::string source = dir.write("kep.png", std::string(20000, 'p'));
    const std::vector<std::pair<tNetFile, std::function<tNetWriteResult()>>> writes = {
        {tNetFile::State, [&] { return folder.WriteMessage(tNetKind::State, tNetStateRec().Encode()); }},
        {tNetFile::Text, [&] { return folder.WriteMessage(tNetKind::Text, Slide("első", "")); }},
        {tNetFile::Pic, [&] { return folder.WritePicture(tNetKind::Pic, source); }},
        {tNetFile::PicExt, [&] { return folder.WritePicture(tNetKind::Pic, source); }},
        {tNetFile::BlankExt, [&] { return folder.WritePicture(tNetKind::Blank, source); }},
    };
    const mode_t mask = umask(022);
    for (const auto &[file, write] : writes) {
        SCOPED_TRACE(NetFileName(file));
        const std::string path = folder.PathOf(file);
        std::filesystem::remove(path);
        ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
        EXPECT_EQ(write(), tNetWriteResult::Ok);
        EXPECT_EQ(TempDir::read(victim), "a user's own file");
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    }
    umask(mask);
}

// Also the temporary copies a side killed while writing left (a write goes to a temporary name first), and only
// those: a file someone named as a copy of a message ("STATE.LNF.backup") stays.
TEST_F(uNetBaseFolder, EachSideDeletesTheFilesItWritesAtItsStart)
{
    std::string scrSizeCopy;
    std::vector<std::string> others = {"kep.png"};
    for (tNetFile f : {tNetFile::State, tNetFile::Text, tNetFile::Pic, tNetFile::PicExt, tNetFile::Blank,
                       tNetFile::BlankExt, tNetFile::ScrSize, tNetFile::AskSize}) {
        dir.write(NetFileName(f), "x");
        const std::string copy = NewCopyPath(folder.PathOf(f));
        dir.write(std::filesystem::path(copy).filename().string(), "half");
        if (f == tNetFile::ScrSize)
            scrSizeCopy = std::filesystem::path(copy).filename().string();
        for (const char *own : {".a1B2c3", ".backup"})
            others.push_back(dir.write(std::string(NetFileName(f)) + own, "someone's own"));
    }
    dir.write("kep.png", "not ours");
    for (std::string &other : others)
        other = std::filesystem::path(other).filename().string();
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"SCRSIZE.LNF", scrSizeCopy});
    std::sort(expected.begin(), expected.end());
    const auto sortedFiles = [this] {
        std::vector<std::string> files = Files();
        std::sort(files.begin(), files.end());
        return files;
    };
    folder.PrepareSending();
    EXPECT_EQ(sortedFiles(), expected);
    folder.PrepareReceiving();
    std::sort(others.begin(), others.end());
    EXPECT_EQ(sortedFiles(), others);
}

TEST_F(uNetBaseFolder, AControllerTakesTheSizeAnswer)
{
    EXPECT_EQ(folder.WriteMessage(tNetKind::ScrSize, EncodeScrSize({1280, 720, true})), tNetWriteResult::Ok);
    folder.TakeProjectorFiles(sink);
    EXPECT_TRUE(sink.events.empty()) << "a projector PC does not read the size answer";
    folder.TakeControllerFiles(sink);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"connected", "scrsize 1280x720 chorus"}));
    EXPECT_TRUE(Files().empty());
}

namespace {

bool Present(const std::string &path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

// Each message file in turn is something else than a regular file: the poll comes back at once, takes every other
// message, leaves that entry alone, and takes the good file that replaces it on the next tick.
TEST_F(uNetBaseFolder, EntriesThatAreNoRegularFilesAreSkippedAndTheNextGoodFileIsTaken)
{
    const std::string source = Picture("kep.png", 5);
    const std::string picSize = std::to_string(std::filesystem::file_size(source));
    tNetStateRec record;
    record.FontName = "Arial";
    struct Kind {
        tNetKind kind;
        std::string message;
    };
    const Kind kinds[] = {{tNetKind::State, "state Arial"},
                          {tNetKind::Blank, "blank png " + picSize},
                          {tNetKind::Pic, "pic png " + picSize},
                          {tNetKind::Text, "text [] [Cím] [első] [vége]"},
                          {tNetKind::AskSize, "asksize"},
                          {tNetKind::ScrSize, "scrsize 1280x720"}};
    const auto write = [&](const tNetFolder &f, tNetKind kind) {
        switch (kind) {
        case tNetKind::State: return f.WriteMessage(kind, record.Encode());
        case tNetKind::Text: return f.WriteMessage(kind, Slide("első", ""));
        case tNetKind::AskSize: return f.WriteMessage(kind, {});
        case tNetKind::ScrSize: return f.WriteMessage(kind, EncodeScrSize({1280, 720, false}));
        default: return f.WritePicture(kind, source);
        }
    };
    struct Row {
        tNetFile file;
        tNetKind kind;
    };
    const Row rows[] = {{tNetFile::State, tNetKind::State},     {tNetFile::Text, tNetKind::Text},
                        {tNetFile::Pic, tNetKind::Pic},         {tNetFile::PicExt, tNetKind::Pic},
                        {tNetFile::Blank, tNetKind::Blank},     {tNetFile::BlankExt, tNetKind::Blank},
                        {tNetFile::AskSize, tNetKind::AskSize}, {tNetFile::ScrSize, tNetKind::ScrSize}};
    for (const Row &row : rows) {
        for (const tOtherKind &other : kOtherKinds) {
            const std::string what = std::string(NetFileName(row.file)) + " as " + other.name;
            SCOPED_TRACE(what);
            const TempDir shared;
            const tNetFolder f(shared.path());
            const bool controller = row.kind == tNetKind::ScrSize;
            std::vector<std::string> others;
            for (const Kind &k : kinds) {
                if ((k.kind == tNetKind::ScrSize) != controller)
                    continue;
                ASSERT_EQ(write(f, k.kind), tNetWriteResult::Ok);
                if (k.kind != row.kind)
                    others.push_back(k.message);
            }
            const std::string path = f.PathOf(row.file);
            std::filesystem::remove(path);
            ASSERT_TRUE(other.make(shared, path));
            const auto poll = [&](RecordingNetSink &s) {
                RunWithin([&] { controller ? f.TakeControllerFiles(s) : f.TakeProjectorFiles(s); }, what);
            };

            RecordingNetSink first;
            poll(first);
            EXPECT_EQ(Sorted(first.Messages()), Sorted(others));
            EXPECT_TRUE(Present(path)) << "skipped, not deleted";
            RecordingNetSink again;
            poll(again);
            EXPECT_TRUE(again.events.empty()) << "still skipped on the next tick";

            std::filesystem::remove(path);
            ASSERT_EQ(write(f, row.kind), tNetWriteResult::Ok);
            RecordingNetSink next;
            poll(next);
            const auto message = std::find_if(std::begin(kinds), std::end(kinds),
                                              [&](const Kind &k) { return k.kind == row.kind; })->message;
            EXPECT_EQ(next.Messages(), std::vector<std::string>{message});
            EXPECT_FALSE(Present(path));
        }
    }
}

// A message file may be no larger than a TCP frame: a larger one is deleted unread, the largest allowed is taken.
TEST_F(uNetBaseFolder, FilesOverTheFrameCapAreDroppedAndDeleted)
{
    constexpr int64_t kCap = 4096;
    const tNetFolder capped(dir.path(), kCap);
    const std::string line(kCap, 'x');
    tLiteral big;
    big.Name = "Cím";
    big.Lines = {line};
    ASSERT_EQ(capped.WriteMessage(tNetKind::Text, EncodeFolderText(big, "")), tNetWriteResult::Ok);
    dir.write("STATE.LNF", std::string(kCap + 1, '\0'));
    dir.write("PICEXT.LNF", EncodeExtField("x.png").toStdString());
    dir.write("PIC.LNF", std::string(kCap + 1, 'p'));
    capped.TakeProjectorFiles(sink);
    EXPECT_TRUE(sink.Messages().empty());
    EXPECT_TRUE(Files().empty()) << "dropped files are deleted, not read again on every tick";

    tLiteral fits;
    fits.Name = "Cím";
    const std::string longest = line.substr(0, size_t(kCap) - 2 - fits.Name.size()); // CR, title, CR, the line
    fits.Lines = {longest};
    const QByteArray bytes = EncodeFolderText(fits, "");
    ASSERT_EQ(bytes.size(), kCap);
    ASSERT_EQ(capped.WriteMessage(tNetKind::Text, bytes), tNetWriteResult::Ok);
    capped.TakeProjectorFiles(sink);
    EXPECT_EQ(sink.Messages(), std::vector<std::string>{"text [] [Cím] [" + longest + "]"});
}

// ---- a run killed while it took a message

namespace {

// The folder as a reader killed right after it moved files out of the sender's way leaves it.
void LeaveTaken(const tNetFolder &f, std::initializer_list<tNetFile> files)
{
    for (tNetFile file : files)
        ASSERT_EQ(std::rename(f.PathOf(file).c_str(), f.TakenPath(file).c_str()), 0) << NetFileName(file);
}

struct tKilledRun {
    const char *name;
    bool controller;
    // Writes the messages and leaves the folder as the killed run left it.
    std::function<void(const tNetFolder &, const std::string &picture)> leave;
    std::vector<std::string> delivered;
};

} // namespace

// The next start delivers what the killed run was taking, as if it stood at its name, and then nothing is left
// under a taken name.
TEST_F(uNetBaseFolder, AMessageAKilledRunWasTakingIsDeliveredAtTheNextStart)
{
    tNetStateRec record;
    record.FontName = "Arial";
    const std::string png = Picture("kep.png", 5);
    const std::string size = std::to_string(std::filesystem::file_size(png));
    const std::string text = "text [] [Cím] [első] [vége]";
    const tKilledRun runs[] = {
        {"STATE taken", false,
         [&](const tNetFolder &f, const std::string &) {
             f.WriteMessage(tNetKind::State, record.Encode());
             LeaveTaken(f, {tNetFile::State});
         },
         {"state Arial"}},
        {"TEXT taken", false,
         [&](const tNetFolder &f, const std::string &) {
             f.WriteMessage(tNetKind::Text, Slide("első", ""));
             LeaveTaken(f, {tNetFile::Text});
         },
         {text}},
        {"ASKSIZE taken", false,
         [&](const tNetFolder &f, const std::string &) {
             f.WriteMessage(tNetKind::AskSize, {});
             LeaveTaken(f, {tNetFile::AskSize});
         },
         {"asksize"}},
        {"the picture's extension file taken", false,
         [&](const tNetFolder &f, const std::string &p) {
             f.WritePicture(tNetKind::Pic, p);
             LeaveTaken(f, {tNetFile::PicExt});
         },
         {"pic png " + size}},
        {"a picture and its extension file taken", false,
         [&](const tNetFolder &f, const std::string &p) {
             f.WritePicture(tNetKind::Pic, p);
             LeaveTaken(f, {tNetFile::PicExt, tNetFile::Pic});
         },
         {"pic png " + size}},
        {"a blank picture and its extension file taken", false,
         [&](const tNetFolder &f, const std::string &p) {
             f.WritePicture(tNetKind::Blank, p);
             LeaveTaken(f, {tNetFile::BlankExt, tNetFile::Blank});
         },
         {"blank png " + size}},
        // The order rules hold for what is put back: the state first, then the older of picture and text.
        {"state, picture and a newer text taken", false,
         [&](const tNetFolder &f, const std::string &p) {
             f.WriteMessage(tNetKind::Text, Slide("első", ""));
             f.WritePicture(tNetKind::Pic, p);
             f.WriteMessage(tNetKind::State, record.Encode());
             Age(f.PathOf(tNetFile::PicExt), 10);
             Age(f.PathOf(tNetFile::Text), 5);
             LeaveTaken(f, {tNetFile::State, tNetFile::PicExt, tNetFile::Pic, tNetFile::Text});
         },
         {"state Arial", "pic png " + size, text}},
        {"SCRSIZE taken", true,
         [&](const tNetFolder &f, const std::string &) {
             f.WriteMessage(tNetKind::ScrSize, EncodeScrSize({1280, 720, false}));
             LeaveTaken(f, {tNetFile::ScrSize});
         },
         {"scrsize 1280x720"}},
    };
    for (const tKilledRun &run : runs) {
        SCOPED_TRACE(run.name);
        const TempDir shared;
        const tNetFolder f(shared.path());
        run.leave(f, png);
        RecordingNetSink got;
        if (run.controller) {
            f.PrepareSending();
            f.TakeControllerFiles(got);
        } else {
            f.PrepareReceiving();
            f.TakeProjectorFiles(got);
        }
        EXPECT_EQ(got.Messages(), run.delivered);
        EXPECT_TRUE(QDir(QString::fromStdString(shared.path())).isEmpty()) << "nothing is left";
    }
}

// What the reader would not have delivered is deleted at the start, as the reader deletes a short file; what a
// reader of the other side left is not this side's to judge.
TEST_F(uNetBaseFolder, ATakenFileTheReaderWouldNotDeliverIsDeletedAtTheStart)
{
    const std::string png = Picture("kep.png", 5);
    folder.WritePicture(tNetKind::Pic, png);
    folder.WritePicture(tNetKind::Blank, png);
    LeaveTaken(folder, {tNetFile::PicExt, tNetFile::Pic, tNetFile::BlankExt, tNetFile::Blank});
    std::filesystem::remove(folder.TakenPath(tNetFile::PicExt)); // deleted before the picture: it was delivered
    dir.write("BLANKEXT.LNF.taken", "\x04.pn");                 // short
    dir.write("STATE.LNF.taken", std::string(100, '\0'));
    dir.write("SCRSIZE.LNF.taken", "1234");
    const tNetFolder capped(dir.path(), 4096);
    dir.write("TEXT.LNF.taken", std::string(4097, 'x'));

    capped.PrepareReceiving();
    EXPECT_EQ(Files(), (std::vector<std::string>{"SCRSIZE.LNF.taken", "kep.png"}));
    capped.TakeProjectorFiles(sink);
    EXPECT_TRUE(sink.events.empty());
    capped.PrepareSending();
    capped.TakeControllerFiles(sink);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(Files(), std::vector<std::string>{"kep.png"});
}

// A message standing at its name is newer than one under its taken name: only the newer one is delivered, and
// the older one is gone.
TEST_F(uNetBaseFolder, ANewerMessageAtTheNameWinsOverATakenOne)
{
    tNetStateRec older, newer;
    older.FontName = "Régi";
    newer.FontName = "Új";
    folder.WriteMessage(tNetKind::State, older.Encode());
    folder.WriteMessage(tNetKind::Text, Slide("régi", ""));
    folder.WritePicture(tNetKind::Pic, Picture("regi.png", 11));
    LeaveTaken(folder, {tNetFile::State, tNetFile::Text, tNetFile::PicExt, tNetFile::Pic});
    folder.WriteMessage(tNetKind::State, newer.Encode());
    folder.WritePicture(tNetKind::Pic, Picture("uj.png", 7));
    folder.WriteMessage(tNetKind::Text, Slide("új", ""));

    folder.PrepareReceiving();
    folder.TakeProjectorFiles(sink);
    const std::string newPng = std::to_string(std::filesystem::file_size(dir.path("uj.png")));
    EXPECT_EQ(sink.Messages(), (std::vector<std::string>{"state Új", "pic png " + newPng,
                                                         "text [] [Cím] [új] [vége]"}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"regi.png", "uj.png"}));
}

// A folder someone made at a taken name is not ours and stays, logged once; meanwhile the messages of its kind
// are taken where they stand, and a removed folder lets them be taken as before.
TEST_F(uNetBaseFolder, AFolderAtATakenNameIsLoggedOnceAndItsKindStillArrives)
{
    LogCapture log;
    for (tNetFile file : {tNetFile::State, tNetFile::PicExt})
        ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder.TakenPath(file))));
    folder.PrepareReceiving();
    const std::string png = Picture("kep.png", 5);
    const std::string size = std::to_string(std::filesystem::file_size(png));
    for (const char *font : {"Első", "Második", "Harmadik"}) {
        tNetStateRec record;
        record.FontName = font;
        folder.WriteMessage(tNetKind::State, record.Encode());
        folder.WritePicture(tNetKind::Pic, png);
        RecordingNetSink got;
        folder.TakeProjectorFiles(got);
        EXPECT_EQ(got.Messages(), (std::vector<std::string>{std::string("state ") + font, "pic png " + size}));
        EXPECT_EQ(Files(), std::vector<std::string>{"kep.png"});
    }
    EXPECT_EQ(LogCapture::Count("STATE.LNF.taken is in the way"), 1u) << LogCapture::All();
    EXPECT_EQ(LogCapture::Count("PICEXT.LNF.taken is in the way"), 1u) << LogCapture::All();
    EXPECT_TRUE(std::filesystem::is_directory(folder.TakenPath(tNetFile::State))) << "not ours: it stays";

    std::filesystem::remove(folder.TakenPath(tNetFile::State));
    folder.WriteMessage(tNetKind::State, tNetStateRec().Encode());
    folder.TakeProjectorFiles(sink);
    EXPECT_EQ(sink.Messages(), std::vector<std::string>{"state "});
    EXPECT_EQ(LogCapture::Count("is in the way"), 2u);
}

// ---- a writer that writes the files in place

// While its writer holds a file open it is not taken, however many polls pass; once closed it is taken whole on
// the next poll. A message put by rename, as Lumora's own sender puts it, is taken on the first poll after it.
TEST_F(uNetBaseFolder, AFileItsWriterStillHoldsIsLeftUntilItIsClosed)
{
    tNetStateRec record;
    record.FontName = "Lassú betűtípus";
    const QByteArray state = record.Encode();
    const std::string png = Picture("kep.png", 5);
    const std::string pngBytes = TempDir::read(png);
    {
        InPlaceWriter stateWriter(folder.PathOf(tNetFile::State));
        InPlaceWriter textWriter(folder.PathOf(tNetFile::Text));
        InPlaceWriter pictureWriter(folder.PathOf(tNetFile::Pic));
        ASSERT_TRUE(stateWriter.Write(state.left(100).toStdString()));
        ASSERT_TRUE(textWriter.Write("\rCím\rLassan irt"));
        ASSERT_TRUE(pictureWriter.Write(pngBytes.substr(0, 10)));
        // The extension file is whole already: the picture it names is not.
        dir.write("PICEXT.LNF", EncodeExtField(png).toStdString());
        for (int poll = 0; poll < 5; ++poll) {
            folder.TakeProjectorFiles(sink);
            ASSERT_TRUE(sink.events.empty()) << "poll " << poll;
            ASSERT_EQ(Files(), (std::vector<std::string>{"PIC.LNF", "PICEXT.LNF", "STATE.LNF", "TEXT.LNF",
                                                         "kep.png"}))
                << "poll " << poll;
            ASSERT_TRUE(stateWriter.Write(poll == 4 ? state.mid(100).toStdString() : ""));
        }
        ASSERT_TRUE(textWriter.Write(" sor vége"));
        ASSERT_TRUE(pictureWriter.Write(pngBytes.substr(10)));
        stateWriter.Close();
        folder.TakeProjectorFiles(sink);
        EXPECT_EQ(sink.Messages(), std::vector<std::string>{"state Lassú betűtípus"}) << "the state is closed";
        sink.events.clear();
        textWriter.Close();
        pictureWriter.Close();
    }
    folder.TakeProjectorFiles(sink);
    EXPECT_EQ(sink.Messages(), (std::vector<std::string>{"pic png " + std::to_string(pngBytes.size()),
                                                         "text [] [Cím] [Lassan irt sor vége]"}));
    EXPECT_EQ(Files(), std::vector<std::string>{"kep.png"});

    sink.events.clear();
    ASSERT_EQ(folder.WriteMessage(tNetKind::State, state), tNetWriteResult::Ok);
    ASSERT_EQ(folder.WriteMessage(tNetKind::Text, Slide("első", "")), tNetWriteResult::Ok);
    folder.TakeProjectorFiles(sink);
    EXPECT_EQ(sink.Messages(), (std::vector<std::string>{"state Lassú betűtípus", "text [] [Cím] [első] [vége]"}));
}

// The reader holds off writers while it reads a file: a writer opening it then is refused (or waits), so it
// cannot write into a message half read.
TEST_F(uNetBaseFolder, NoWriterOpensAFileWhileItIsRead)
{
    const std::string png = Picture("kep.png", 5);
    ASSERT_EQ(folder.WritePicture(tNetKind::Pic, png), tNetWriteResult::Ok);
    struct Opener : RecordingNetSink {
        std::string taken;
        int error = 0;
        void OnPic(QIODevice &stream, const std::string &hint) override
        {
            const int fd = ::open(taken.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            error = fd < 0 ? errno : 0;
            if (fd >= 0)
                ::close(fd);
            RecordingNetSink::OnPic(stream, hint);
        }
    } reader;
    reader.taken = folder.TakenPath(tNetFile::Pic);
    folder.TakeProjectorFiles(reader);
    EXPECT_EQ(reader.Messages().size(), 1u);
    EXPECT_EQ(reader.error, EWOULDBLOCK);
}

// ---- what the folder holds when the reader starts

namespace {

// How the messages of a killed or earlier run wait in the folder when the reader starts.
struct tWaiting {
    const char *name;
    int secondsAgo;  // when they were written
    bool leftTaken;  // a run killed while it took them left them under their taken names
    std::vector<std::string> firstPoll;
    std::vector<std::string> afterThePause; // once the pause has passed since they were written
};

void PrintTo(const tWaiting &row, std::ostream *out)
{
    *out << row.name;
}

class uNetBaseFolderStart : public ::testing::TestWithParam<tWaiting> {};

} // namespace

// A message that waited in the folder may have had a writer that opened it before the reader began and was never
// seen, as after lost notices: it is taken once it last changed a second ago by its own time, so what waited for
// longer is taken at the first poll, a picture together with its extension file. One written just before is taken
// a second after it was written; one put by rename, as Lumora's sender writes, at the first poll.
TEST_P(uNetBaseFolderStart, WhatWaitedASecondIsTakenAtTheFirstPoll)
{
    const tWaiting &row = GetParam();
    SteppedTickClock clock;
    TempDir dir;
    tNetStateRec record;
    record.FontName = "Arial";
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(dir.path("kep.png"))));
    {
        const tNetFolder earlier(dir.path());
        ASSERT_EQ(earlier.WriteMessage(tNetKind::State, record.Encode()), tNetWriteResult::Ok);
        ASSERT_EQ(earlier.WritePicture(tNetKind::Pic, dir.path("kep.png")), tNetWriteResult::Ok);
        ASSERT_EQ(earlier.WriteMessage(tNetKind::Text, "\rCím\rsor"), tNetWriteResult::Ok);
        for (tNetFile file : {tNetFile::State, tNetFile::Pic, tNetFile::PicExt, tNetFile::Text}) {
            if (row.secondsAgo > 0) { // the picture before the text
                ASSERT_NO_FATAL_FAILURE(Age(earlier.PathOf(file), row.secondsAgo + (file == tNetFile::Text ? 0 : 1)));
            }
            if (row.leftTaken) {
                ASSERT_EQ(std::rename(earlier.PathOf(file).c_str(), earlier.TakenPath(file).c_str()), 0);
            }
        }
    }
    const tNetFolder folder(dir.path(), kNetDefaultMaxPayload, clock);
    ASSERT_EQ(folder.WriteMessage(tNetKind::AskSize, {}), tNetWriteResult::Ok);
    RecordingNetSink sink;
    const auto delivered = [&sink] {
        std::vector<std::string> messages = sink.Messages();
        for (std::string &m : messages)
            if (m.starts_with("pic png "))
                m = "pic png";
        return messages;
    };
    folder.PrepareReceiving();
    folder.TakeProjectorFiles(sink);
    EXPECT_EQ(delivered(), row.firstPoll);
    clock.now += tWriterWatch::kSettleMs;
    folder.TakeProjectorFiles(sink);
    EXPECT_EQ(delivered(), row.afterThePause);
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files), QStringList{"kep.png"});
}

const std::vector<std::string> kAllWaiting = {"state Arial", "pic png", "text [] [Cím] [sor]", "asksize"};
INSTANTIATE_TEST_SUITE_P(
    uNetBaseFolder, uNetBaseFolderStart,
    ::testing::Values(tWaiting{"WrittenLongBefore", 5, false, kAllWaiting, kAllWaiting},
                      tWaiting{"LeftTakenLongBefore", 5, true, kAllWaiting, kAllWaiting},
                      tWaiting{"WrittenJustBefore", 0, false, {"asksize"},
                               {"asksize", "state Arial", "pic png", "text [] [Cím] [sor]"}},
                      tWaiting{"LeftTakenJustBefore", 0, true, {"asksize"},
                               {"asksize", "state Arial", "pic png", "text [] [Cím] [sor]"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A controller that ended with its end command while its projector PC was off left that command in the folder, at
// its name or, after a killed run, under its taken name: the next start shows the state's look and leaves its
// command, and says so once. A state written after the start keeps its command.
TEST_F(uNetBaseFolder, ACommandThatWaitedInTheFolderAtTheStartIsLeftAndOneWrittenAfterItIsKept)
{
    for (const bool leftTaken : {false, true}) {
        SCOPED_TRACE(leftTaken ? "left taken" : "at its name");
        LogCapture log;
        const TempDir shared;
        const tNetFolder f(shared.path());
        tNetStateRec ended;
        ended.FontName = "Előző";
        ended.Command = CmdShutdownPc;
        ASSERT_EQ(f.WriteMessage(tNetKind::State, ended.Encode()), tNetWriteResult::Ok);
        if (leftTaken) {
            ASSERT_NO_FATAL_FAILURE(LeaveTaken(f, {tNetFile::State}));
        }
        RecordingNetSink got;
        f.PrepareReceiving();
        f.TakeProjectorFiles(got);
        ASSERT_EQ(got.Messages(), std::vector<std::string>{"state Előző"});
        EXPECT_EQ(got.states.back().Command, 0u);
        EXPECT_EQ(LogCapture::Count("belongs to an earlier run and is left"), 1u) << LogCapture::All();

        tNetStateRec now = ended;
        now.FontName = "Mostani";
        for (const uint32_t command : {CmdCloseProgram, CmdShutdownPc}) {
            now.Command = command;
            ASSERT_EQ(f.WriteMessage(tNetKind::State, now.Encode()), tNetWriteResult::Ok);
            f.TakeProjectorFiles(got);
            EXPECT_EQ(got.states.back().FontName, "Mostani");
            EXPECT_EQ(got.states.back().Command, command);
        }
        EXPECT_EQ(LogCapture::Count("belongs to an earlier run"), 1u) << LogCapture::All();
    }
}

// A message made in another folder of the same disk and moved in whole by a rename is taken at the first poll. One
// given the name as a second name may still be written under its first, unseen: it is taken once it last changed a
// second ago, at the first poll when that was long before.
TEST(uNetBaseFolderElsewhere, AMessageMadeInAnotherFolderIsTakenWhenItCannotBeWrittenAnyMore)
{
    const struct {
        const char *name;
        bool secondName;
        int secondsAgo;
        bool firstPoll;
    } rows[] = {
        {"moved in just now", false, 0, true},
        {"given a second name just now", true, 0, false},
        {"given a second name, written long before", true, 5, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SteppedTickClock clock;
        TempDir shared, elsewhere;
        const tNetFolder folder(shared.path(), kNetDefaultMaxPayload, clock);
        folder.PrepareReceiving();
        tNetStateRec record;
        record.FontName = "Máshonnan";
        const std::string made = elsewhere.write("STATE.LNF", record.Encode().toStdString());
        if (row.secondsAgo > 0) {
            ASSERT_NO_FATAL_FAILURE(Age(made, row.secondsAgo));
        }
        const std::string path = folder.PathOf(tNetFile::State);
        ASSERT_EQ(row.secondName ? ::link(made.c_str(), path.c_str()) : std::rename(made.c_str(), path.c_str()), 0);
        RecordingNetSink got;
        folder.TakeProjectorFiles(got);
        EXPECT_EQ(got.Messages().size(), row.firstPoll ? 1u : 0u);
        clock.now += tWriterWatch::kSettleMs;
        folder.TakeProjectorFiles(got);
        EXPECT_EQ(got.Messages(), std::vector<std::string>{"state Máshonnan"});
        EXPECT_FALSE(TempDir::exists(path));
    }
}

// A writer that holds a message open for long is named in the log once, some seconds into the wait; the message is
// taken whole once its writer closes it.
TEST(uNetBaseFolderHeld, AMessageItsWriterHoldsLongIsNamedInTheLogOnce)
{
    LogCapture log;
    SteppedTickClock clock;
    TempDir shared;
    const tNetFolder folder(shared.path(), kNetDefaultMaxPayload, clock);
    folder.PrepareReceiving();
    RecordingNetSink got;
    {
        InPlaceWriter writer(folder.PathOf(tNetFile::Text));
        ASSERT_TRUE(writer.Write("\rCím\rlassan"));
        for (const uint64_t step : {uint64_t(0), tNetFolder::kHeldLogMs - 1, uint64_t(1), tNetFolder::kHeldLogMs}) {
            clock.now += step;
            folder.TakeProjectorFiles(got);
            folder.TakeProjectorFiles(got);
            EXPECT_EQ(LogCapture::Count("TEXT.LNF has waited"), clock.now - 1000 >= tNetFolder::kHeldLogMs ? 1u : 0u)
                << LogCapture::All();
        }
        ASSERT_TRUE(writer.Write(" írt sor"));
    }
    folder.TakeProjectorFiles(got);
    EXPECT_EQ(got.Messages(), std::vector<std::string>{"text [] [Cím] [lassan írt sor]"});
    EXPECT_EQ(LogCapture::Count("has waited"), 1u) << LogCapture::All();
}
