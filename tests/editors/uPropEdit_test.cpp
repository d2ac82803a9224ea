/*
 * Exercises the slide property editor through scripted modal dialogs. SetUp builds a store with
 * one song and verse, writes picture, text and sound files into a temporary folder, and makes a
 * form tied to a tDiaSound whose player only logs. Each test puts an object in row 0 of the list
 * and selects it. It then queues steps that find widgets by object name, change them and press OK
 * or Cancel, and checks the row's object and properties, the common properties and the recorded
 * message boxes. Other tests cover the borrowed sound player, the preview file cache and page
 * screenshots.
 */
#include "editors/uPropEdit.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "display/uSound.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Stands in for the real player: Open and Close append to the test's log and Play does nothing, so
// a test that needs a playback end fires the player's OnEnd by hand.
struct FakePlayer final : tSoundPlayer {
    std::vector<std::string> *log;
    explicit FakePlayer(std::vector<std::string> *l) : log(l) {}
    // Only the file name is logged, so log entries do not depend on where the temporary folder
    // lies.
    void Open(const std::string &file) override { log->push_back("open " + QFileInfo(QStr(file)).fileName().toStdString()); }
    void Play() override {}
    void Close() override { log->push_back("close"); }
};

// A free text that tells when it is freed.
struct TrackedText final : tLiteral {
    // The flag belongs to the test and must outlive this object; the destructor sets it, which is
    // how the replacement test sees the old object go.
    bool *freed;
    explicit TrackedText(bool *f) : freed(f) {}
    ~TrackedText() override { *freed = true; }
};

class PropEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The short name set here, the song's name and the verse's name make up the name a verse
        // gets when turned into free text: "ÉE: 12 Áldjon az Úr/1.".
        store->Name = "Éneklő Egyház";
        store->ShortName = "ÉE";
        // The store takes the song by unique_ptr, so song and its verse stay reachable through the
        // store for the whole test.
        song = store->AddVers(std::make_unique<tVers>("12 Áldjon az Úr"));
        auto verse = std::make_unique<tVersszak>();
        verse->Name = "1.";
        verse->Lines = {"Áldjon az Úr", "minden időben"};
        song->AddVersszak(std::move(verse));
        picture = File("kep.png", QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4"
                                                          "nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg=="));
        // Two lines with CRLF ends; the preview test expects two lines here and three after it
        // appends one.
        text = File("dal.txt", "Első sor\r\nMásodik sor\r\n");
        // The sound files hold only four bytes; the fake player never reads them, so only their
        // paths matter here.
        sound = File("hang.wav", "RIFF");
        songSound = File("enek.wav", "RIFF");
        list.Logic().SetSoundColumns(true);
        list.Logic().SetDoubleSlides(true);
        // The raw pointer is kept before tDiaSound takes ownership, so the sound test can later
        // fire the player's OnEnd; it is valid only while diaSound lives.
        player = new FakePlayer(&playerLog);
        diaSound = std::make_unique<tDiaSound>(std::unique_ptr<tSoundPlayer>(player));
        form = std::make_unique<tPropEditForm>(globals, diaSound.get());
        // A fixed projection size makes the preview image exactly 400 by 300, which the screenshot
        // test checks.
        form->ProjectionSize = [] { return QSize(400, 300); };
    }
    void TearDown() override
    {
        // The form goes first; then each row's object is passed to FreeItem, and only after that
        // is the list emptied.
        form.reset();
        for (int i = 0; i < list.Items().GetCount(); ++i)
            FreeItem(list.Items().GetTx(i));
        list.Items().Clear();
    }
    // Writes the bytes to a file of this name in the temporary folder and returns its full path;
    // the file is closed when f leaves scope.
    std::string File(const char *name, const QByteArray &bytes)
    {
        const QString path = QStr(dir.path()) + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return StdStr(path);
    }
    tVersszak *Verse() { return song->GetVersszak(0); }
    // One row of the given object, current, with the given properties.
    int Row(tTxBase *tx, const tTxListItemProperties &props = {})
    {
        const int row = 0; // the rows edited before follow it
        list.Items().Insert(row, tx);
        list.Items().SetProperties(row, props);
        list.Logic().SelectSingle(row);
        return row;
    }
    // Runs the editor; step works the dialog, then OK is pressed.
    bool Edit(const std::function<void(QDialog &)> &step = {}, bool forSound = false)
    {
        dialogs.steps.push_back([step](QDialog &d) {
            if (step)
                step(d);
            ScriptedDialogs::Click(d, "OkBtn");
        });
        return forSound ? form->ExecuteForSound(list, common) : form->Execute(list, common);
    }
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void; a missing widget fails with its object name and yields null.
    template <typename T> static T *Find(QDialog &d, const char *name)
    {
        T *w = d.findChild<T *>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Supplies the scripted message-box replies from ui.ui.answers and records boxes in
    // ui.ui.shown and file dialogs in ui.ui.fileDialogs.
    ScriptedUiScope ui;
    // Steps are taken in queue order, one per modal dialog that opens; seen records the dialogs
    // that opened.
    ScriptedDialogs dialogs;
    TempDir dir;
    tGlobals globals;
    std::unique_ptr<tKotet> store = std::make_unique<tKotet>();
    tVers *song = nullptr;
    std::string picture, text, sound, songSound;
    tDiaLst list;
    tCommonProperties common;
    std::vector<std::string> playerLog;
    // Borrowed from diaSound, which owns it.
    FakePlayer *player = nullptr;
    std::unique_ptr<tDiaSound> diaSound;
    std::unique_ptr<tPropEditForm> form;
};

// Execute returns false both with nothing selected and with a jump row selected; the empty seen
// list shows no dialog opened in either case.
TEST_F(PropEditTest, NoRowOrAJumpShowsNothing)
{
    EXPECT_FALSE(form->Execute(list, common));
    Row(new tTxGoto("Vége"));
    EXPECT_FALSE(form->Execute(list, common));
    EXPECT_TRUE(dialogs.seen.empty());
}

TEST_F(PropEditTest, UntouchedOkLeavesRowAndCommonAsTheyWere)
{
    // Values the controls cannot show (out of the lists' and spin boxes' ranges) included.
    tTxListItemProperties odd;
    odd.Flags = lfSoundPlay | lfSoundForward | lfDblDia;
    odd.SoundFile = sound;
    odd.FotoFile = "/sehol/foto.jpg";
    odd.ForwardMSec = 2'000'000;
    odd.BkColor = 0x123456;
    odd.FontName = "Nincs Ilyen Betű";
    odd.FontSize = 200;
    odd.TitleSize = 7;
    odd.Indent = 15;
    odd.Spacing = 105;
    odd.FontBold = 2;
    odd.HCenter = 1;
    tTxListItemProperties offSound;
    offSound.SoundFile = sound;
    offSound.Flags = 0x000C; // a sound set but switched off
    tCommonProperties oddCommon;
    oddCommon.FontSize = 300;
    oddCommon.Spacing = 250;
    oddCommon.Indent = 1;
    oddCommon.OffColor = 0x00FF00;
    oddCommon.VCenter = 2;
    Verse()->SetSoundFile(songSound);
    struct Case {
        const char *what;
        tTxBase *tx;
        tTxListItemProperties props;
    };
    const std::vector<Case> cases = {
        {"picture with a sound", new tKep(picture), odd},
        {"picture with a sound switched off", new tKep(picture), offSound},
        {"verse without its photo", Verse(), {}},
        {"text file", new tText(text), odd},
        {"free text", new tLiteral, odd},
        {"separator", new tTxSeparator("Közbenjárás"), offSound},
        {"error row", new tTxHiba("Hiányzó"), {}},
    };
    // Each case adds a new row at index 0 and resets common, so one case's edit cannot leak into
    // the next; earlier rows just move down.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int row = Row(c.tx, c.props);
        common = oddCommon;
        const tTxListItemProperties before = list.Items().GetProperties(row);
        ASSERT_TRUE(Edit());
        // Pointer equality: an OK with no change keeps the very object rather than a replacement.
        EXPECT_EQ(list.Items().GetTx(row), c.tx) << "the same object";
        EXPECT_EQ(list.Items().GetProperties(row), before);
        EXPECT_EQ(common, oddCommon);
        // No message box may appear, even though odd names a photo path that does not exist.
        EXPECT_TRUE(ui.ui.shown.empty()) << ui.ui.shown.front().text;
    }
}

TEST_F(PropEditTest, EachControlChangesItsValue)
{
    Verse()->SetSoundFile(songSound);
    Verse()->SetFotoFile("/f/enek.jpg");
    struct Case {
        const char *what;
        std::function<tTxBase *()> row;
        std::function<void(QDialog &)> work;
        std::function<void(const tTxList &, int, const tCommonProperties &)> check;
    };
    // Small wrappers that find a widget by object name and set it as a user would; each case
    // builds a row, works one or two controls and checks the stored values.
    auto spin = [](QDialog &d, const char *name, int value) { Find<QSpinBox>(d, name)->setValue(value); };
    auto tick = [](QDialog &d, const char *name, Qt::CheckState s) { Find<QCheckBox>(d, name)->setCheckState(s); };
    auto combo = [](QDialog &d, const char *name, int index) {
        QComboBox *c = Find<QComboBox>(d, name);
        c->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // it is emitted by hand to run the editor's handler.
        emit c->activated(index);
    };
    auto click = [](QDialog &d, const char *name) { QTest::mouseClick(Find<QAbstractButton>(d, name), Qt::LeftButton); };
    auto edit = [](QDialog &d, const char *name, const std::string &s) { Find<QLineEdit>(d, name)->setText(QStr(s)); };
    auto lit = [] { return new tLiteral; };
    // Set by the verse case's row factory, so the loop gives that row an own photo which the case
    // then replaces with the song's.
    bool ownFoto = false;
    const std::vector<Case> cases = {
        {"font size: the value checks the box", lit, [&](QDialog &d) { spin(d, "DiaFSizeEd", 40); },
         [](const tTxList &l, int r, const tCommonProperties &) { EXPECT_EQ(l.GetFontSize(r), 40); }},
        {"title size", lit, [&](QDialog &d) { spin(d, "DiaCSizeEd", 20); },
         [](const tTxList &l, int r, const tCommonProperties &) { EXPECT_EQ(l.GetTitleSize(r), 20); }},
        {"indent 0 is stored as 1", lit, [&](QDialog &d) { spin(d, "DiaIndentEd", 0); tick(d, "DiaIndentCk", Qt::Checked); },
         [](const tTxList &l, int r, const tCommonProperties &) { EXPECT_EQ(l.GetIndent(r), 1); }},
        {"spacing list", lit, [&](QDialog &d) { combo(d, "DiaSpacingLst", 3); },
         [](const tTxList &l, int r, const tCommonProperties &) { EXPECT_EQ(l.GetSpacing(r), 130); }},
        {"font list", lit, [&](QDialog &d) { combo(d, "DiaFontLst", 1); },
         [](const tTxList &l, int r, const tCommonProperties &) { EXPECT_FALSE(l.GetFontName(r).empty()); }},
        {"bold on, centring off", lit,
         [&](QDialog &d) { tick(d, "DiaBoldCk", Qt::Checked); tick(d, "DiaHCenterCk", Qt::Unchecked); },
         [](const tTxList &l, int r, const tCommonProperties &) {
             // A Checked box stores 2 and an Unchecked one stores 1, while vertical centring,
             // never touched, stays 0.
             EXPECT_EQ(l.GetFontBold(r), 2);
             EXPECT_EQ(l.GetHCenter(r), 1);
             EXPECT_EQ(l.GetVCenter(r), 0);
         }},
        {"colour from the colour dialog", lit,
         [&](QDialog &d) {
             // push_front puts the colour dialog's step ahead of anything queued, because that
             // dialog opens from inside the editor step that is running now.
             dialogs.steps.push_front([](QDialog &c) {
                 // QColor(0x11, 0x22, 0x33) comes back as 0x332211: red lands in the lowest byte
                 // and blue in the highest.
                 static_cast<QColorDialog &>(c).setCurrentColor(QColor(0x11, 0x22, 0x33));
                 c.accept();
             });
             click(d, "DiaTxColorBtn");
         },
         [](const tTxList &l, int r, const tCommonProperties &) { EXPECT_EQ(l.GetTxColor(r), 0x332211); }},
        {"double slide and forward time", lit,
         [&](QDialog &d) { tick(d, "DblDiaCk", Qt::Checked); Find<QDoubleSpinBox>(d, "FwdmsEd")->setValue(2.5); },
         [](const tTxList &l, int r, const tCommonProperties &) {
             EXPECT_TRUE(l.GetDblDia(r));
             // FwdmsEd holds seconds, stored as milliseconds: 2.5 becomes 2500.
             EXPECT_EQ(l.GetForwardMSec(r), 2500);
         }},
        {"common page", lit,
         [&](QDialog &d) { spin(d, "AllFSizeEd", 60); tick(d, "AllBoldCk", Qt::Checked); },
         [](const tTxList &, int, const tCommonProperties &c) {
             EXPECT_EQ(c.FontSize, 60);
             EXPECT_EQ(c.FontBold, 2);
         }},
        {"own sound file plays", lit, [&](QDialog &d) { edit(d, "SndEd", sound); },
         [&](const tTxList &l, int r, const tCommonProperties &) {
             EXPECT_EQ(l.GetSoundFile(r), sound);
             EXPECT_EQ(l.GetSoundMode(r), tSoundMode::Play);
         }},
        {"verse: own sound, switched off", [&] { return Verse(); },
         [&](QDialog &d) { edit(d, "SndEd", sound); tick(d, "SoundCk", Qt::Unchecked); },
         [&](const tTxList &l, int r, const tCommonProperties &) {
             EXPECT_EQ(l.GetSoundFile(r), sound);
             EXPECT_EQ(l.GetSoundMode(r), tSoundMode::Off);
         }},
        {"verse: original sound and photo", [&] {
             tVersszak *v = Verse();
             ownFoto = true;
             return v;
         },
         [&](QDialog &d) { click(d, "SndOrigRB"); tick(d, "SoundCk", Qt::Checked); click(d, "FotoOrigRB"); },
         [&](const tTxList &l, int r, const tCommonProperties &) {
             EXPECT_EQ(l.GetSoundFile(r), songSound);
             EXPECT_EQ(l.GetSoundMode(r), tSoundMode::Play);
             EXPECT_EQ(l.GetFotoFile(r), "/f/enek.jpg");
         }},
        {"own photo", lit, [&](QDialog &d) { edit(d, "FotoEd", "/f/sajat.jpg"); },
         [](const tTxList &l, int r, const tCommonProperties &) { EXPECT_EQ(l.GetFotoFile(r), "/f/sajat.jpg"); }},
        {"free text renamed", lit, [&](QDialog &d) { edit(d, "LitEd", "Új cím"); },
         [](const tTxList &l, int r, const tCommonProperties &) { EXPECT_EQ(l.GetTx(r)->Name, "Új cím"); }},
        {"into a separator: sound dropped", lit,
         [&](QDialog &d) { edit(d, "SndEd", sound); click(d, "TypSepRB"); edit(d, "SepEd", "Áldozás"); },
         [](const tTxList &l, int r, const tCommonProperties &) {
             // Turning a free text that had a sound into a separator clears the sound file and
             // leaves the mode None.
             EXPECT_NE(dynamic_cast<tTxSeparator *>(l.GetTx(r)), nullptr);
             EXPECT_EQ(l.GetTx(r)->Name, "Áldozás");
             EXPECT_EQ(l.GetSoundFile(r), "");
             EXPECT_EQ(l.GetSoundMode(r), tSoundMode::None);
         }},
        {"into a picture", lit, [&](QDialog &d) { click(d, "TypPicRB"); edit(d, "PicEd", picture); },
         [&](const tTxList &l, int r, const tCommonProperties &) {
             EXPECT_NE(dynamic_cast<tKep *>(l.GetTx(r)), nullptr);
             EXPECT_EQ(l.GetTx(r)->Name, picture);
         }},
        {"verse into a text: answered Yes", [&] { return Verse(); },
         [&](QDialog &d) { ui.ui.answers = {MsgResult::Yes}; click(d, "TypLitRB"); },
         [](const tTxList &l, int r, const tCommonProperties &) {
             auto *t = dynamic_cast<tLiteral *>(l.GetTx(r));
             ASSERT_NE(t, nullptr);
             // Answered Yes, the verse's two lines are copied and the name is built from the
             // store's short name, the song and the verse set in SetUp.
             EXPECT_EQ(t->Name, "ÉE: 12 Áldjon az Úr/1.");
             EXPECT_EQ(t->Lines, (std::vector<std::string>{"Áldjon az Úr", "minden időben"}));
         }},
        {"verse into a text: answered No", [&] { return Verse(); },
         [&](QDialog &d) { ui.ui.answers = {MsgResult::No}; click(d, "TypLitRB"); },
         [](const tTxList &l, int r, const tCommonProperties &) {
             auto *t = dynamic_cast<tLiteral *>(l.GetTx(r));
             ASSERT_NE(t, nullptr);
             // Answered No, the new free text starts with no lines and no name.
             EXPECT_TRUE(t->Lines.empty());
             EXPECT_EQ(t->Name, "");
         }},
    };
    // common and ownFoto are reset first and the row factory runs before props are built, so
    // ownFoto is read after the factory set it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        common = {};
        ownFoto = false;
        tTxBase *tx = c.row();
        tTxListItemProperties props;
        // Only the case choosing the original photo gets an own photo first, so clicking
        // FotoOrigRB has something to change.
        if (ownFoto)
            props.FotoFile = "/f/sajat.jpg";
        const int row = Row(tx, props);
        ASSERT_TRUE(Edit(c.work));
        c.check(list.Items(), row, common);
    }
}

// Unchecking the background colour stores ColorNotSet; on the next opening the box is unchecked
// and the button shows the profile colour from globals, 0x0000FF, not the row's old 0x00FF00.
TEST_F(PropEditTest, UncheckedColourIsStoredUnsetAndShowsTheProfilesNextTime)
{
    tTxListItemProperties props;
    props.BkColor = 0x00FF00;
    const int row = Row(new tLiteral, props);
    // A real mouse click, so the checkbox's toggle handler runs as it would for a user.
    ASSERT_TRUE(Edit([](QDialog &d) { QTest::mouseClick(Find<QCheckBox>(d, "DiaBkColorCk"), Qt::LeftButton); }));
    EXPECT_EQ(list.Items().GetBkColor(row), ColorNotSet);
    globals.SetBkColor(0x0000FF);
    ASSERT_TRUE(Edit([](QDialog &d) {
        EXPECT_FALSE(Find<QCheckBox>(d, "DiaBkColorCk")->isChecked());
        EXPECT_EQ(Find<QPushButton>(d, "DiaBkColorBtn")->property("colour").toInt(), 0x0000FF);
    }));
}

TEST_F(PropEditTest, ReplacedObjectIsInTheRowBeforeTheOldIsFreed)
{
    // Set by TrackedText's destructor when the list lets go of the old object.
    bool freed = false;
    auto *old = new TrackedText(&freed);
    const int row = Row(old);
    std::vector<bool> freedWhenTold;
    // Records freed at each notification; exactly one false means a single notification, sent
    // while the old object still lived and with the separator already in the row.
    list.Items().OnChanged = [&](tTxList &, int) { freedWhenTold.push_back(freed); };
    ASSERT_TRUE(Edit([](QDialog &d) {
        QTest::mouseClick(Find<QRadioButton>(d, "TypSepRB"), Qt::LeftButton);
        Find<QLineEdit>(d, "SepEd")->setText("Vége");
    }));
    EXPECT_EQ(freedWhenTold, (std::vector<bool>{false}));
    // By the time Edit returns, the old object has been freed.
    EXPECT_TRUE(freed);
    EXPECT_EQ(list.Items().GetTx(row)->Name, "Vége");
}

TEST_F(PropEditTest, MissingFilesAreQuestionedOnOk)
{
    const int row = Row(new tLiteral);
    // The picture does not exist: Cancel keeps the dialog open, then OK accepts it.
    ui.ui.answers = {MsgResult::Cancel, MsgResult::Ok};
    dialogs.steps.push_back([](QDialog &d) {
        QTest::mouseClick(Find<QRadioButton>(d, "TypPicRB"), Qt::LeftButton);
        Find<QLineEdit>(d, "PicEd")->setText("/sehol/kep.png");
        ScriptedDialogs::Click(d, "OkBtn");
        // After Cancel the dialog is still open and shows the first page, index 0.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Find<QTabWidget>(d, "PgFrm")->currentIndex(), 0);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    // The second OK, answered Ok, accepts: Execute returns true and the row becomes a picture
    // named by its missing path.
    ASSERT_TRUE(form->Execute(list, common));
    ASSERT_EQ(ui.ui.shown.size(), 2u);
    EXPECT_EQ(ui.ui.shown[0].text, "A kép-fájl nem található!");
    EXPECT_EQ(ui.ui.shown[0].caption, "Ellenőrizze!");
    EXPECT_EQ(list.Items().GetTx(row)->Name, "/sehol/kep.png");

    // A sound switched on without a file: OK goes on with the sound switched off.
    ui.ui.answers = {MsgResult::Ok, MsgResult::Ok};
    ui.ui.shown.clear();
    ASSERT_TRUE(Edit([](QDialog &d) {
        Find<QLineEdit>(d, "PicEd")->setText(QString()); // stays a picture row; the file is questioned again
        Find<QCheckBox>(d, "SoundCk")->setChecked(true);
    }));
    EXPECT_EQ(ui.ui.shown.front().text, "Érvénytelen hangfájl! Ha nem ad meg hangfájlt, nincs mit lejátszani.");
    // After the Ok answer the row's sound mode is None, not Play.
    EXPECT_EQ(list.Items().GetSoundMode(row), tSoundMode::None);
}

TEST_F(PropEditTest, SoundTestBorrowsThePlayerAndGivesItBack)
{
    int mainEnds = 0;
    // Counts ends delivered to the main program's handler; it must be back in place once the form
    // is gone.
    diaSound->OnEnd = [&](tDiaSound *) { ++mainEnds; };
    diaSound->FileName = songSound;
    diaSound->Play(); // the main program plays
    Verse()->SetSoundFile(songSound);
    Row(Verse());
    // No to the interrupt question: the pressed button springs back and the main playback keeps
    // running.
    ui.ui.answers = {MsgResult::No};
    dialogs.steps.push_back([&](QDialog &d) {
        QPushButton *orig = Find<QPushButton>(d, "PlayOrigBtn");
        QTest::mouseClick(orig, Qt::LeftButton);
        EXPECT_FALSE(orig->isChecked()) << "No: released, nothing played";
        EXPECT_TRUE(diaSound->Playing());
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EXPECT_FALSE(form->Execute(list, common));
    EXPECT_EQ(ui.ui.shown.at(0).text, "A főprogram éppen lejátszik. Megszakítsuk?");
    EXPECT_TRUE(diaSound->Playing()) << "the main program's playback is left running";

    // Yes: the editor takes over the player; pressing the own-sound button releases the original
    // one, and the own file becomes diaSound's FileName.
    ui.ui.answers = {MsgResult::Yes};
    dialogs.steps.push_back([&](QDialog &d) {
        Find<QLineEdit>(d, "SndEd")->setText(QStr(sound));
        QTest::mouseClick(Find<QPushButton>(d, "PlayOrigBtn"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>(d, "PlayPrivBtn"), Qt::LeftButton);
        EXPECT_FALSE(Find<QPushButton>(d, "PlayOrigBtn")->isChecked()) << "the buttons form a group";
        EXPECT_EQ(diaSound->FileName, sound);
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EXPECT_FALSE(form->Execute(list, common));
    EXPECT_FALSE(diaSound->Playing()) << "the test stops with the dialog";
    // With the form destroyed, a new playback's end must reach the handler set at the start;
    // processEvents lets any queued delivery run before counting.
    form.reset();
    diaSound->Play();
    player->OnEnd();
    QCoreApplication::processEvents();
    EXPECT_EQ(mainEnds, 1) << "the main program's handler is back";
}

// tPreviewFiles caches by path: two Text calls for the same file plus one Picture call read the
// disk only twice.
TEST_F(PropEditTest, PreviewReadsRegularSmallFilesOnce)
{
    tPreviewFiles files;
    ASSERT_NE(files.Text(text, false), nullptr);
    EXPECT_EQ(files.Text(text, false)->Lines.size(), 2u);
    EXPECT_NE(files.Picture(picture), nullptr);
    EXPECT_EQ(files.Reads(), 2) << "cached";
    // A folder, a device and a file one byte over MaxTextBytes all give null instead of a text.
    EXPECT_EQ(files.Text(dir.path(), false), nullptr) << "a folder";
    EXPECT_EQ(files.Text("/dev/zero", false), nullptr) << "a device";
    EXPECT_EQ(files.Text(File("nagy.txt", QByteArray(tPreviewFiles::MaxTextBytes + 1, 'a')), false), nullptr);
    // Appending changes the file, so the next Text call reads it again and finds the third line.
    QFile f(QStr(text));
    f.open(QIODevice::Append);
    f.write("Harmadik sor\r\n");
    f.close();
    EXPECT_EQ(files.Text(text, false)->Lines.size(), 3u) << "read again after a change";
}

TEST_F(PropEditTest, ClickEveryControlOnce)
{
    Verse()->SetSoundFile(songSound);
    Row(Verse());
    // Seven reject steps wait at the back of the queue, one per colour swatch the sweep clicks;
    // each closes its colour dialog unchanged.
    for (int swatch = 0; swatch < 7; ++swatch)
        dialogs.steps.push_back([](QDialog &colours) { colours.reject(); });
    // The sweep goes to the front so it handles the editor, the first dialog to open.
    dialogs.steps.push_front([this](QDialog &d) {
        auto *pages = Find<QTabWidget>(d, "PgFrm");
        int clicked = 0;
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            // Only visible, enabled buttons, line edits and spin boxes are clicked, each 4 pixels
            // from its left edge at mid height.
            for (QWidget *w : pages->widget(page)->findChildren<QWidget *>()) {
                if (!w->isVisible() || !w->isEnabled())
                    continue;
                if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                    qobject_cast<QAbstractSpinBox *>(w)) {
                    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
                    ++clicked;
                }
            }
            // Screenshots go to the folder named by the environment variable, or to the temporary
            // folder when it is unset.
            const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
            EXPECT_TRUE(d.grab().toImage().save(folder + QString("/PropEditForm-clicked-%1.png").arg(page)));
        }
        // More than 40 clicks shows the sweep reached the pages' controls, and no click may have
        // closed the editor.
        EXPECT_GT(clicked, 40);
        EXPECT_TRUE(d.isVisible());
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EXPECT_FALSE(form->Execute(list, common));
    EXPECT_EQ(dialogs.seen.size(), 8u) << "the editor and a colour dialog per swatch";
    // The last type clicked is the separator: its file buttons and every sound control are disabled then, so
    // only the photo's file dialog opens.
    ASSERT_EQ(ui.ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.ui.fileDialogs[0].Title, "Kép-fájl megnyitása");
}

TEST_F(PropEditTest, ScreenshotsOfEveryPage)
{
    auto *verse = Verse();
    verse->Lines = {"Áldjon az Úr minden időben,", "dicsérje őt szám szüntelen!"};
    tTxListItemProperties props;
    props.FontSize = 40;
    props.TxColor = 0x00FFFF;
    // A larger font and a text colour on the verse row, so the preview draws visible text.
    Row(verse, props);
    dialogs.steps.push_back([this](QDialog &d) {
        auto *pages = Find<QTabWidget>(d, "PgFrm");
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
        QDir().mkpath(folder);
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            const QImage shot = d.grab().toImage();
            EXPECT_TRUE(shot.save(folder + QString("/PropEditForm-%1.png").arg(page)));
        }
        // The preview takes its size from ProjectionSize set in SetUp.
        const QImage preview = form->PreviewImage();
        ASSERT_EQ(preview.size(), QSize(400, 300));
        // The corner pixel must not be 0; drawn becomes true as soon as any pixel differs from it.
        EXPECT_NE(preview.pixel(0, 0), 0u);
        bool drawn = false;
        for (int y = 0; y < preview.height() && !drawn; ++y)
            for (int x = 0; x < preview.width() && !drawn; ++x)
                drawn = preview.pixel(x, y) != preview.pixel(0, 0);
        EXPECT_TRUE(drawn) << "the verse is drawn";
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    // Cancel closes the editor, so ExecuteForSound returns false.
    EXPECT_FALSE(form->ExecuteForSound(list, common));
}

} // namespace
