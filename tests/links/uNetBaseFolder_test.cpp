#include "links/uNetBase.h"

#include "links/uNetStateRec.h"
#include "store/uTxTar.h"
#include "tests/links/RecordingNetSink.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>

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
