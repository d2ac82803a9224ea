/*
 * Drives tZsolozsmaLogic, which finds a year's liturgy archive in a folder or downloads it over
 * HTTPS when it is missing and allowed, lists a day's hours from the archive's index page and
 * decodes a chosen hour into slides. Each test builds the logic through the fixture's Logic
 * helper, which sets this year to 2026 and points the logic at a fresh breviar folder. The tests
 * then check the listed hours, the decoded result, the messages the scripted UI collected and the
 * ShowWait calls the host recorded. The first group runs with no HTTPS client. The
 * uZsolozsmaDownload fixture adds a loopback server whose CA the client trusts and whose request
 * log shows what was fetched.
 */
#include "app/uZsolozsmaFormLogic.h"

#include "app/uDecodeBreviar.h"
#include "core/uRoutines.h"
#include "links/uHttps.h"
#include "tests/app/LiturgyArchive.h"
#include "tests/support/HttpsTestServer.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// The year the logic takes as the current one; in the download tests this makes 2025, 2026 and
// 2027 the only years that may be fetched, and 2024 or 2028 are never asked for.
constexpr int kThisYear = 2026;
// The request path the server must answer for the 2026 archive; the download tests expect exactly
// this path, once, in the server's request log.
const QString kPath2026 = QStringLiteral("/download/2026-hu-plain.zip");

// A host that records each ShowWait call in order, so a test can check that the wait panel was
// raised and lowered once around a download, as true then false.
struct WaitRecorder final : tZsolozsmaHost {
    std::vector<bool> shown;
    void ShowWait(bool on) override { shown.push_back(on); }
};

// Captions of the hours the last DayLoad listed, in list order.
std::vector<std::string> Captions(const tZsolozsmaLogic &logic)
{
    std::vector<std::string> out;
    for (const auto &h : logic.Hours())
        out.push_back(h.Caption);
    return out;
}

// Writes the entries as a ZIP in the temp folder and returns its bytes, for the test server to
// send as a download body.
QByteArray ArchiveBytes(const TempDir &dir, const ZipEntries &entries)
{
    const std::string path = dir.path("made.zip");
    WriteZip(path, entries);
    return QByteArray::fromStdString(TempDir::read(path));
}

class uZsolozsmaFormLogic : public ::testing::Test {
protected:
    ScriptedUiScope ui;
    TempDir dir;
    WaitRecorder wait;

    std::string Folder() const { return dir.path("breviar/"); }
    std::string Archive(int year) const { return Folder() + tZsolozsmaLogic::ArchiveName(year); }
    void SetUp() override { QDir().mkpath(QStr(Folder())); }
    // With the default arguments there is no client and only a port-1 loopback URL, so the
    // constructor reports the failed connection and MayDownload stays false; download tests pass a
    // real client instead.
    std::unique_ptr<tZsolozsmaLogic> Logic(tHttpsClient *https, const std::string &service = "https://127.0.0.1:1",
                                           tZsolozsmaLimits limits = {})
    {
        return std::make_unique<tZsolozsmaLogic>(Folder(), service, https, kThisYear, wait, limits);
    }
    // Texts of every message box the scripted UI has shown since the fixture began or since the
    // last clear of ui.ui.shown.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto &m : ui.ui.shown)
            out.push_back(m.text);
        return out;
    }
    // Nothing of the year's download is left in the folder.
    void ExpectNoFile(int year) const
    {
        EXPECT_FALSE(TempDir::exists(Archive(year)));
        EXPECT_FALSE(TempDir::exists(Archive(year) + ".part"));
    }
};

TEST_F(uZsolozsmaFormLogic, AnArchiveInTheFolderIsUsedWithoutTlsAndForAnyYear)
{
    WriteZip(Archive(2019), {{"hu/190405.htm", "<html><a href=\"190405r.htm\">Reggel</a></html>"}});
    WriteZip(Archive(2026), LiturgyEntries());
    auto logic = Logic(nullptr);
    // With no client the constructor itself shows this one message, and the last check of the test
    // confirms that loading two days adds no other.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Internet kapcsolat sikertelen!"});
    EXPECT_EQ(ui.ui.shown[0].caption, "Hiba történt!");
    EXPECT_FALSE(logic->MayDownload(kThisYear));
    // 2019 is far outside the download window, yet its archive in the folder is opened and read.
    logic->DayLoad(2019, 4, 5);
    EXPECT_EQ(Captions(*logic), std::vector<std::string>{"Reggel"});
    logic->DayLoad(2026, 4, 5);
    EXPECT_EQ(Captions(*logic), (std::vector<std::string>{"Reggeli dicséret", "Esti dicséret", "260405x.htm"}));
    EXPECT_EQ(logic->Hours()[1].Href, "260405v.htm");
    // Neither load downloaded anything, so the wait panel was never shown.
    EXPECT_TRUE(wait.shown.empty());
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(uZsolozsmaFormLogic, DaysOfTheLoadedYearOnlyReadTheirIndex)
{
    WriteZip(Archive(2026), LiturgyEntries());
    auto logic = Logic(nullptr);
    logic->DayLoad(2026, 4, 5);
    EXPECT_EQ(logic->Hours().size(), 3u);
    QFile::remove(QStr(Archive(2026))); // the open archive is read on; the file is not looked for again
    logic->DayLoad(2026, 4, 6);
    EXPECT_EQ(Captions(*logic), std::vector<std::string>{"Reggel"}) << "upper-case .HTM counts";
    logic->DayLoad(2026, 4, 8);
    EXPECT_TRUE(logic->Hours().empty()) << "a day without its index page has no hours";
    logic->DayLoad(2026, 4, 7);
    EXPECT_TRUE(logic->Hours().empty());
    EXPECT_EQ(Messages().back(), "Nem értelmes zsolozsma fájl: hu/260407.htm");
}

TEST_F(uZsolozsmaFormLogic, DecodesTheChosenHour)
{
    WriteZip(Archive(2026), LiturgyEntries());
    auto logic = Logic(nullptr);
    logic->DayLoad(2026, 4, 5);
    ASSERT_TRUE(logic->LoadHour(0));
    // The CR LF CR LF after "Istenünk," reaches the reader as one space; the backslash stays one on the slide.
    EXPECT_EQ(SlideText(logic->Result()), kMorningSlides);

    // Drops the earlier messages so that only the two decode failures below remain.
    ui.ui.shown.clear();
    EXPECT_FALSE(logic->LoadHour(1)) << "a page without heading gives no slides";
    EXPECT_FALSE(logic->LoadHour(2)) << "a link to a page the archive lacks";
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Nem sikerült dekódolni", "Nem sikerült dekódolni"}));
    EXPECT_TRUE(logic->Result().empty());
}

// A page that would bring more than one hour can is not taken: the operator is told, and the song order keeps
// what it had.
TEST_F(uZsolozsmaFormLogic, AnHourBeyondTheLimitsIsRefusedWithAMessage)
{
    std::string page = "<html><body><div class=\"tts_heading\"><p>Reggeli dicséret</p></div>";
    // The loop runs kMaxSlides + 1 times, so the page carries more paragraphs than the decoder's
    // slide limit allows.
    for (size_t i = 0; i <= tBreviarDecoder::kMaxSlides; ++i)
        page += "<p class=\"par\">Ima</p>";
    page += "</body></html>";
    ZipEntries entries = LiturgyEntries();
    for (auto &[name, bytes] : entries)
        if (name == "hu/260405r.htm")
            bytes = page;
    WriteZip(Archive(2026), entries);
    auto logic = Logic(nullptr);
    logic->DayLoad(2026, 4, 5);
    // Clears the constructor's no-connection message so that only the refusal is seen.
    ui.ui.shown.clear();
    EXPECT_FALSE(logic->LoadHour(0));
    EXPECT_TRUE(logic->Result().empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Az imaóra túl hosszú: legfeljebb 5000 dia és 2 MB szöveg "
                                                   "tölthető be."});
    EXPECT_EQ(ui.ui.shown[0].caption, "Hiba történt!");
}

namespace {

// The morning page grown to size bytes by a comment before its heading, which the decoder passes over.
std::string PaddedMorningPage(size_t size)
{
    std::string page = kMorningPage;
    // The padding goes right after the body tag; 6 is the length of "<body>".
    const size_t at = page.find("<body>") + 6;
    // The result has page.size() + (size - frame) + 7 bytes, which is exactly size; size must be
    // at least frame for the subtraction to make sense.
    const size_t frame = page.size() + 7; // "<!--" and "-->"
    return page.insert(at, "<!--" + std::string(size - frame, 'x') + "-->");
}

} // namespace

// A page larger than a page may be is refused before it is read, with the message of an hour beyond the limits;
// one of the largest size allowed is still read and decoded. The page far over the limit decodes well within the
// limits (all but the hour is a comment), so only its size refuses it.
TEST_F(uZsolozsmaFormLogic, APageOverThePageLimitIsRefusedUnread)
{
    // The default page limit must lie below the archive's own entry cap, so that in the second
    // case the page limit refuses the page, not the archive.
    const size_t limit = size_t(tZsolozsmaLimits{}.MaxEntry);
    EXPECT_LT(limit, size_t(tZipArchive::kMaxEntrySize));
    const struct {
        const char *what;
        size_t size;
        bool read;
    } cases[] = {
        {"the largest page allowed", limit, true},
        {"one byte more", limit + 1, false},
        {"far over the limit", size_t(tZipArchive::kMaxEntrySize), false},
    };
    // Each case rewrites the archive and builds a new logic, so nothing carries over from one size
    // to the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ZipEntries entries = LiturgyEntries();
        for (auto &[name, bytes] : entries)
            if (name == "hu/260405r.htm")
                bytes = PaddedMorningPage(c.size);
        WriteZip(Archive(2026), entries);
        auto logic = Logic(nullptr);
        logic->DayLoad(2026, 4, 5);
        ui.ui.shown.clear();
        EXPECT_EQ(logic->LoadHour(0), c.read);
        if (c.read) {
            EXPECT_EQ(SlideText(logic->Result()), kMorningSlides);
            EXPECT_TRUE(Messages().empty());
        } else {
            EXPECT_TRUE(logic->Result().empty());
            EXPECT_EQ(Messages(), std::vector<std::string>{"Az imaóra túl hosszú: legfeljebb 5000 dia és 2 MB "
                                                           "szöveg tölthető be."});
        }
    }
}

TEST_F(uZsolozsmaFormLogic, UnreadableAndEmptyArchives)
{
    // The file starts with the ZIP local-header signature but holds no archive, so it looks like a
    // ZIP and still fails to open.
    dir.write("breviar/" + tZsolozsmaLogic::ArchiveName(2025), "PK\x03\x04 this is no archive");
    WriteZip(Archive(2026), {{"hu/style.css", "p {}"}});
    auto logic = Logic(nullptr);
    // Clears the constructor's no-connection message.
    ui.ui.shown.clear();
    logic->DayLoad(2025, 4, 5);
    logic->DayLoad(2026, 4, 5);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Olvashatatlan ZIP fájl: " + Archive(2025), "Üres ZIP fájl?!"}));
    EXPECT_TRUE(TempDir::exists(Archive(2025))) << "the user's file is left alone";
}

TEST_F(uZsolozsmaFormLogic, AnEntryBeyondTheLimitIsNotRead)
{
    WriteZip(Archive(2026), LiturgyEntries());
    tZsolozsmaLimits limits;
    // 100 bytes is less than the day's index page, so the day cannot even be listed.
    limits.MaxEntry = 100;
    auto logic = Logic(nullptr, "https://127.0.0.1:1", limits);
    logic->DayLoad(2026, 4, 5);
    EXPECT_TRUE(logic->Hours().empty());
    EXPECT_EQ(Messages().back(), "Nem olvasható a fájl: hu/260405.htm");
}

// ---- against the loopback HTTPS server

class uZsolozsmaDownload : public uZsolozsmaFormLogic {
protected:
    HttpsTestServer server;
    tHttpsClient client;

    // Trusting the server's CA lets the fixture's client complete TLS with the loopback server;
    // the test of an untrusted certificate uses a fresh client instead.
    void SetUp() override
    {
        uZsolozsmaFormLogic::SetUp();
        ASSERT_GT(server.Port(), 0);
        client.AddCaCertificates(server.Ca());
    }
    std::unique_ptr<tZsolozsmaLogic> Logic(tZsolozsmaLimits limits = {})
    {
        // The service is the server's base URL with a trailing slash added.
        return uZsolozsmaFormLogic::Logic(&client, StdStr(server.BaseUrl()) + "/", limits);
    }
    // How many times the server was asked for path.
    int RequestsFor(const QString &path) const { return int(server.Requests().count(path)); }
};

TEST_F(uZsolozsmaDownload, FirstUseDownloadsOnceAndReuseMakesNoRequest)
{
    server.Serve(kPath2026, ArchiveBytes(dir, LiturgyEntries()));
    auto logic = Logic();
    // With a client present, construction shows no message.
    EXPECT_TRUE(Messages().empty());
    logic->DayLoad(2026, 4, 5);
    EXPECT_EQ(logic->Hours().size(), 3u);
    EXPECT_EQ(server.Requests(), QStringList{kPath2026});
    EXPECT_EQ(wait.shown, (std::vector<bool>{true, false}));
    EXPECT_TRUE(TempDir::exists(Archive(2026)));
    EXPECT_FALSE(TempDir::exists(Archive(2026) + ".part"));

    // A second day of the same year reads the archive that is already open, and a new logic finds
    // the kept file, so neither of them asks the server again.
    logic->DayLoad(2026, 4, 6);
    auto reopened = Logic();
    reopened->DayLoad(2026, 4, 5);
    EXPECT_EQ(reopened->Hours().size(), 3u);
    EXPECT_EQ(server.Requests(), QStringList{kPath2026}) << "the kept archive is used";
    EXPECT_TRUE(Messages().empty());
}

TEST_F(uZsolozsmaDownload, OnlyLastThisAndNextYearAreAskedFor)
{
    auto logic = Logic();
    // 2028 and 2024 lie outside last, this and next year, so neither is requested and neither is
    // reported.
    logic->DayLoad(2028, 1, 1);
    logic->DayLoad(2024, 12, 31);
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(logic->MayDownload(2025));
    EXPECT_TRUE(logic->MayDownload(2027));
    EXPECT_FALSE(logic->MayDownload(2028));
}

TEST_F(uZsolozsmaDownload, NotFoundLeavesNoFileAndIsNotAskedAgain)
{
    server.Serve(kPath2026, "nincs ilyen év", 404);
    auto logic = Logic();
    logic->DayLoad(2026, 4, 5);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Ez az év nem található a weblapon."});
    ExpectNoFile(2026);
    EXPECT_FALSE(logic->MayDownload(2026));
    EXPECT_EQ(wait.shown, (std::vector<bool>{true, false}));
    // Loading another year and then 2026 again does not repeat the failed request while this logic
    // lives.
    logic->DayLoad(2025, 4, 5);
    logic->DayLoad(2026, 4, 5);
    EXPECT_EQ(RequestsFor(kPath2026), 1) << "not asked again while the form is open";
    auto reopened = Logic();
    reopened->DayLoad(2026, 4, 5);
    EXPECT_EQ(RequestsFor(kPath2026), 2) << "a new form tries again";
}

// Each failure gives its message, and nothing of the download stays in the folder.
TEST_F(uZsolozsmaDownload, FailedDownloadsLeaveNoFile)
{
    struct Case {
        const char *what;
        std::function<void()> serve;
        std::function<bool(const std::string &)> message;
        tZsolozsmaLimits limits = {};
        bool trustServer = true;
    };
    const QByteArray archive = ArchiveBytes(dir, LiturgyEntries());
    // A message check that passes when the text starts with prefix and has more after it, so a
    // cause must follow the prefix.
    auto startsWith = [](std::string prefix) {
        return [prefix](const std::string &m) { return m.rfind(prefix, 0) == 0 && m.size() > prefix.size(); };
    };
    // The text the logic puts before the reason of a network failure.
    const std::string offline = "Ellenőrizze az internet kapcsolatot. ";
    tZsolozsmaLimits small;
    // 1000 bytes is less than the archive, so the download breaks off with the too-large reason.
    small.MaxDownload = 1000;
    const Case cases[] = {
        {"an untrusted certificate", [&] { server.Serve(kPath2026, archive); }, startsWith(offline + "SSL"), {},
         false},
        {"a truncated body", [&] { server.ServeTruncated(kPath2026, archive); }, startsWith(offline)},
        {"a corrupt archive", [&] { server.Serve(kPath2026, QByteArray(5000, 'x')); },
         [this](const std::string &m) { return m == "Olvashatatlan ZIP fájl: " + Archive(2026); }},
        {"a server error", [&] { server.Serve(kPath2026, "hiba", 500); }, startsWith(offline)},
        {"a download beyond the limit", [&] { server.Serve(kPath2026, archive); },
         [offline](const std::string &m) { return m == offline + "A letöltött adat nem írható: a letöltés túl nagy"; },
         small},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui.ui.shown.clear();
        c.serve();
        // A client that lacks the server's CA, used only for the untrusted-certificate case.
        tHttpsClient untrusting;
        auto logic = uZsolozsmaFormLogic::Logic(c.trustServer ? &client : &untrusting, StdStr(server.BaseUrl()),
                                                c.limits);
        logic->DayLoad(2026, 4, 5);
        // ASSERT ends the case when the count is not one, so Messages()[0] below is always valid.
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_TRUE(c.message(Messages()[0])) << Messages()[0];
        EXPECT_TRUE(logic->Hours().empty());
        ExpectNoFile(2026);
    }
}

TEST_F(uZsolozsmaDownload, AFolderThatCannotBeWrittenIsReported)
{
    server.Serve(kPath2026, ArchiveBytes(dir, LiturgyEntries()));
    // The folder nincs/ is never created, so the archive file cannot be made; the logic reports
    // this before it sends any request.
    auto logic = std::make_unique<tZsolozsmaLogic>(dir.path("nincs/"), StdStr(server.BaseUrl()), &client, kThisYear,
                                                   wait);
    logic->DayLoad(2026, 4, 5);
    EXPECT_EQ(Messages(), std::vector<std::string>{dir.path("nincs/2026-hu-plain.zip") + " nem hozható létre!"});
    EXPECT_TRUE(server.Requests().isEmpty());
}

// A full disk is named as the cause with the system's reason, not taken for a broken internet connection; nothing
// of the download stays. The download's file leads to /dev/full, which refuses every write as a full disk does.
TEST_F(uZsolozsmaDownload, AFullDiskIsNamedWithTheSystemsReason)
{
    server.Serve(kPath2026, ArchiveBytes(dir, LiturgyEntries()));
    ASSERT_TRUE(QFile::link("/dev/full", QStr(Archive(2026) + ".part")));
    auto logic = Logic();
    logic->DayLoad(2026, 4, 5);
    EXPECT_EQ(Messages(), std::vector<std::string>{Archive(2026) + " nem írható! Van elég hely a lemezen? (" +
                                                   std::strerror(ENOSPC) + ")"});
    ExpectNoFile(2026);
    // The wait panel is still lowered after the failed write.
    EXPECT_EQ(wait.shown, (std::vector<bool>{true, false}));
}

} // namespace
