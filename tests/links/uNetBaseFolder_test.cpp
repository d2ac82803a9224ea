#include "links/uNetBase.h"

#include "links/uNetStateRec.h"
#include "store/uTxTar.h"
#include "tests/links/RecordingNetSink.h"
#include "tests/support/OtherFileKinds.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    void Age(tNetFile file, int secondsAgo)
    {
        const std::filesystem::path path(folder.PathOf(file));
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(secondsAgo));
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
        Age(tNetFile::PicExt, c.pictureAge);
        Age(tNetFile::Text, c.textAge);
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

// Also the temporary copies a side killed while writing left (a write goes to a temporary name first).
TEST_F(uNetBaseFolder, EachSideDeletesTheFilesItWritesAtItsStart)
{
    for (tNetFile f : {tNetFile::State, tNetFile::Text, tNetFile::Pic, tNetFile::PicExt, tNetFile::Blank,
                       tNetFile::BlankExt, tNetFile::ScrSize, tNetFile::AskSize}) {
        dir.write(NetFileName(f), "x");
        dir.write(std::string(NetFileName(f)) + ".a1B2c3", "half");
    }
    dir.write("kep.png", "not ours");
    folder.DeleteSenderFiles();
    EXPECT_EQ(Files(), (std::vector<std::string>{"SCRSIZE.LNF", "SCRSIZE.LNF.a1B2c3", "kep.png"}));
    folder.DeleteReceiverFiles();
    EXPECT_EQ(Files(), std::vector<std::string>{"kep.png"});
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
