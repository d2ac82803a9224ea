/*
 * Exercises tZsolozsmaForm as a widget, through its child controls found by object name, and the
 * main window's liturgy command that runs the form. The fixture writes the 2026 archive into the
 * breviar directory set in tGlobals, so the form lists its day from disk. One test instead serves
 * the 2025 archive from a loopback HTTPS server named as the service in the settings. The import
 * fixture uses tZsolozsmaRunScope to replace how the form is run with a scripted operator, then
 * checks what the song order holds.
 */
#include "app/uZsolozsmaForm.h"

#include "app/uMainMenuLogic.h"
#include "links/uHttps.h"
#include "tests/app/LiturgyArchive.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/HttpsTestServer.h"

#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The date every form opens on; the archive's index page for this day lists three hours.
const QDate kEaster(2026, 4, 5);

// Shows a form and lets its queued day load run.
void ShowForm(tZsolozsmaForm &form)
{
    form.show();
    QCoreApplication::processEvents();
}

QStringList Rows(const QListWidget &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// A picture kept in $LUMORA_SHOTS when that is set, to be looked at.
void Keep(const QImage &image, const std::string &folder, const char *name)
{
    // Falls back to the given folder when LUMORA_SHOTS is not set.
    const QString target = qEnvironmentVariable("LUMORA_SHOTS", QStr(folder));
    QDir().mkpath(target);
    image.save(target + "/" + name + ".png");
}

// A picture that is not of one colour only.
bool HasContent(const QImage &image)
{
    // Compares every fourth pixel in each direction with the top-left one, so a blank grab returns
    // false.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
    return false;
}

class uZsolozsmaForm : public ::testing::Test {
protected:
    ScriptedUiScope ui;
    TempDir dir;
    tGlobals globals;
    tHttpsClient client;

    void SetUp() override
    {
        QDir().mkpath(QStr(dir.path("breviar")));
        globals.SetDirectories(dir.path("program/"), dir.path("stores/"), dir.path("dia/"), dir.path("breviar"));
        WriteZip(dir.path("breviar/2026-hu-plain.zip"), LiturgyEntries());
    }
};

TEST_F(uZsolozsmaForm, ControlsListTheDayAndOkDecodesTheChosenHour)
{
    tZsolozsmaForm form(globals, &client, kEaster);
    EXPECT_EQ(form.windowTitle(), "Zsolozsma betöltés");
    auto *date = form.findChild<QDateEdit *>("DateEd");
    auto *list = form.findChild<QListWidget *>("ImaLst");
    auto *ok = form.findChild<QPushButton *>("DownBtn");
    auto *cancel = form.findChild<QPushButton *>("CancelBtn");
    auto *wait = form.findChild<QLabel *>("WaitPanel");
    ASSERT_TRUE(date && list && ok && cancel && wait);
    EXPECT_EQ(date->minimumDate(), QDate(2025, 1, 1));
    EXPECT_EQ(date->maximumDate(), QDate(2027, 12, 31));
    EXPECT_EQ(ok->text(), "&Ok");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(wait->text(), "Pillanat... Letöltés az internetről");
    EXPECT_EQ(list->count(), 0) << "the day is loaded once the form is shown";

    ShowForm(form);
    EXPECT_EQ(Rows(*list), (QStringList{"Reggeli dicséret", "Esti dicséret", "260405x.htm"}));
    // OK stays disabled until an hour is chosen.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(wait->isVisible());

    // A change of date reloads the list at once, with no event processing needed.
    date->setDate(QDate(2026, 4, 6));
    EXPECT_EQ(Rows(*list), QStringList{"Reggel"});
    date->setDate(kEaster);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(ok->isEnabled());
    const QImage shot = form.grab().toImage();
    Keep(shot, dir.path(), "zsolozsma-form");
    EXPECT_TRUE(HasContent(shot));

    // Row 1 is the page without a heading: OK shows the decode failure and does not accept.
    list->setCurrentRow(1);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible()) << "an hour that gives no slides keeps the form open";
    EXPECT_EQ(ui.ui.shown.back().text, "Nem sikerült dekódolni");

    list->setCurrentRow(0);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(SlideText(form.Logic().Result()), kMorningSlides);
}

TEST_F(uZsolozsmaForm, DoubleClickAcceptsAndCancelRejects)
{
    tZsolozsmaForm form(globals, &client, kEaster);
    ShowForm(form);
    auto *list = form.findChild<QListWidget *>("ImaLst");
    const QPoint row = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
    // Clicking and then double-clicking the same row accepts the form, as OK would.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    tZsolozsmaForm other(globals, &client, kEaster);
    ShowForm(other);
    QTest::mouseClick(other.findChild<QPushButton *>("CancelBtn"), Qt::LeftButton);
    EXPECT_EQ(other.result(), QDialog::Rejected);
    EXPECT_FALSE(other.isVisible());
}

// The day that has no archive yet: the form downloads it from the service in the settings.
TEST_F(uZsolozsmaForm, DownloadsTheMissingYearFromTheServiceInTheSettings)
{
    HttpsTestServer server;
    ASSERT_GT(server.Port(), 0);
    client.AddCaCertificates(server.Ca());
    WriteZip(dir.path("made.zip"), LiturgyEntries());
    // The server answers only this path; the form asks for it once the date moves into 2025,
    // because only 2026 is on disk.
    server.Serve("/download/2025-hu-plain.zip", QByteArray::fromStdString(TempDir::read(dir.path("made.zip"))));
    globals.SetBreviarService(StdStr(server.BaseUrl()));
    tZsolozsmaForm form(globals, &client, kEaster);
    ShowForm(form);
    // While the request runs, the wait panel covers the form (a timer fires inside the request's event loop).
    auto *wait = form.findChild<QLabel *>("WaitPanel");
    QImage during;
    // The lambda fills during; if the image is still empty after the load, the timer never fired
    // during the request, and the ASSERT below catches that.
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(wait->isVisible());
        EXPECT_EQ(wait->geometry(), form.rect());
        during = form.grab().toImage();
    });
    // The archive of 2025 holds the pages of 2026 here; only the year's file name matters for the download.
    form.findChild<QDateEdit *>("DateEd")->setDate(QDate(2025, 4, 5));
    EXPECT_EQ(server.Requests(), QStringList{"/download/2025-hu-plain.zip"});
    EXPECT_TRUE(TempDir::exists(dir.path("breviar/2025-hu-plain.zip")));
    EXPECT_FALSE(wait->isVisible());
    ASSERT_FALSE(during.isNull());
    Keep(during, dir.path(), "zsolozsma-wait");
    EXPECT_TRUE(HasContent(during));
}

// ---- the main window's liturgy command

class uZsolozsmaImport : public MainFormFixture {
protected:
    tHttpsClient client;

    void SetUp() override
    {
        QDir().mkpath(QStr(dir.path("breviar")));
        globals.SetDirectories(dir.path("program/"), dir.path("stores/"), dir.path("dia/"), dir.path("breviar"));
        WriteZip(dir.path("breviar/2026-hu-plain.zip"), LiturgyEntries());
        // The directories and the archive are in place before MainFormFixture::SetUp builds the
        // main form.
        MainFormFixture::SetUp();
    }
    // The form as the operator uses it: the first hour of the day, then OK.
    tZsolozsmaRun Operator(int *runs)
    {
        // A run setting made of the client, the date and a function that plays the form and
        // returns its result; runs counts how often the form was opened.
        return {&client, kEaster, [runs](tZsolozsmaForm &f) {
                    ++*runs;
                    ShowForm(f);
                    f.findChild<QListWidget *>("ImaLst")->setCurrentRow(0);
                    QTest::mouseClick(f.findChild<QPushButton *>("DownBtn"), Qt::LeftButton);
                    return f.result();
                }};
    }
};

TEST_F(uZsolozsmaImport, ImportReplacesTheSongOrderWithTheDecodedSlides)
{
    // Two rows under a file name and marked as modified, so the command first asks whether to
    // save.
    SetRows({"Régi ének", "Másik"});
    form->Tabs().Tab(1).FileName = "/dia/régi.dia";
    form->SetFileName("/dia/régi.dia");
    form->SetModified(true);
    int runs = 0;
    tZsolozsmaRunScope scope(Operator(&runs));

    // The scripted answer to the save question; Cancel ends the command before the form opens.
    ui.ui.answers = {MsgResult::Cancel};
    form->DoMenuCommand(MenuCode::Liturgy);
    EXPECT_EQ(runs, 0) << "Cancel at the save question ends the command";
    EXPECT_EQ(form->DiaLst().Items().GetCount(), 2);

    ui.ui.answers = {MsgResult::No};
    form->DoMenuCommand(MenuCode::Liturgy);
    EXPECT_EQ(runs, 1);
    const tTxList &rows = form->DiaLst().Items();
    ASSERT_EQ(rows.GetCount(), 4);
    std::vector<std::string> names;
    for (int i = 0; i < rows.GetCount(); ++i)
        names.push_back(rows.GetTx(i)->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Himnusz/1", "Zsoltár/Ant", "Zsoltár/1", "Könyörgés"}));
    ASSERT_NE(dynamic_cast<const tLiteral *>(rows.GetTx(0)), nullptr);
    EXPECT_EQ(form->Tabs().Tab(1).List.GetTx(3), rows.GetTx(3)) << "the tab's record owns the slides";
    // The imported order is a new, unsaved list: it is not modified, has no file name, and its tab
    // caption is &1.
    EXPECT_FALSE(form->Tabs().Modified());
    EXPECT_EQ(form->Tabs().FileName(), "");
    EXPECT_EQ(form->Tabs().Captions()[0], "&1.");
    EXPECT_EQ(Shown(), "Himnusz/1");

    // The first slide on the wall, drawn offscreen.
    form->SetProjecting(true);
    form->StepDia(true, false);
    EXPECT_EQ(Shown(), "Zsoltár/Ant");
    form->StepDia(false, false);
    projection->resize(800, 600);
    projection->show();
    QCoreApplication::processEvents();
    const QImage wall = projection->grab().toImage();
    Keep(wall, dir.path(), "zsolozsma-projected");
    EXPECT_TRUE(HasContent(wall));
    Screenshot("zsolozsma-main");
}

TEST_F(uZsolozsmaImport, ACancelledFormLeavesTheSongOrder)
{
    SetRows({"Régi ének"});
    // The operator cancels, so the command must leave the single row as it was.
    tZsolozsmaRunScope scope({&client, kEaster, [](tZsolozsmaForm &f) {
                                  ShowForm(f);
                                  QTest::mouseClick(f.findChild<QPushButton *>("CancelBtn"), Qt::LeftButton);
                                  return f.result();
                              }});
    form->DoMenuCommand(MenuCode::Liturgy);
    ASSERT_EQ(form->DiaLst().Items().GetCount(), 1);
    EXPECT_EQ(form->DiaLst().Items().GetTx(0)->Name, "Régi ének");
}

} // namespace
