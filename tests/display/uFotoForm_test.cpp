/*
 * Exercises the photo window and its logic against a real projection built from the fixture's
 * frame, a painter that fills every slide dark blue behind centred white text, and a settings
 * getter that returns a fresh copy on each call. tFotoLogic chooses its picture from the mode, the
 * photo file, whether the projection is projecting or showing its blank picture, and the blank
 * colour in the settings. The tests assert that Idle() returns true before each read of Picture(),
 * and call FrameComposed() to announce a new projected frame. tFotoForm puts that logic in a
 * window whose picture label is placed with FitPicture, and mode Off deletes the window through a
 * deferred delete. Further tests cover following the settings object, hiding on close and the
 * stay-on-top flag across focus changes.
 */
#include "display/uFotoForm.h"

#include "core/uGlobals.h"
#include "display/uProjektedForm.h"
#include "store/uTxTar.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Stands in for the text slide painter so that a projected frame has a known colour: every pixel
// not under the text is (0, 0, 0x80), which is what Corner() compares against. The highlight
// position is fixed at 0 and setting it does nothing.
struct PlainPainter final : tTextSlidePainter {
    void Draw(QImage &canvas, const tLiteralBase &, const tCommonProperties &, const std::string &, bool) override
    {
        QPainter p(&canvas);
        p.fillRect(canvas.rect(), QColor(0, 0, 0x80));
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 40));
        p.drawText(canvas.rect(), Qt::AlignCenter, QStringLiteral("Áldjon az Úr"));
    }
    int HighlightPos() const override { return 0; }
    void SetHighlightPos(int) override {}
};

// Each case scales the picture by the smaller of the two client/picture ratios and centres it. For
// example, 400 x 100 in 100 x 100 scales by 0.25 to 100 x 25, and (100 - 25) / 2 = 37.5 gives y
// 37. 50 x 50 in 200 x 100 doubles to 100 x 100 at x 50. A 0 x 0 picture is treated as 1 x 1, so
// in 80 x 60 it becomes 60 x 60 at x 10.
TEST(uFotoFormFit, PictureKeepsItsAspectRatioAndIsCentred)
{
    struct Case {
        QSize picture, client;
        QRect expected;
    } cases[] = {
        {{400, 100}, {100, 100}, {0, 37, 100, 25}},
        {{100, 400}, {100, 100}, {37, 0, 25, 100}},
        {{50, 50}, {200, 100}, {50, 0, 100, 100}},
        {{0, 0}, {80, 60}, {10, 0, 60, 60}}, // a missing picture counts as 1 x 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitPicture(c.picture, c.client), c.expected) << c.picture.width() << "x" << c.picture.height();
}

class uFotoForm : public ::testing::Test {
protected:
    // The photo is orange with a 100 x 100 dark green square at (100, 50), so its centre pixel
    // (150, 100) is dark green; the blank picture is plain purple. Both are written to the
    // temporary folder so that the logic loads them from disk. processEvents() lets the projection
    // handle the new 320 x 240 size before the verse becomes its current item.
    void SetUp() override
    {
        QImage photo(300, 200, QImage::Format_RGB32);
        photo.fill(QColor(0xFF, 0xC0, 0x00));
        QPainter(&photo).fillRect(100, 50, 100, 100, Qt::darkGreen);
        photoFile = dir.path("foto.png");
        ASSERT_TRUE(photo.save(QString::fromStdString(photoFile)));
        QImage blank(64, 48, QImage::Format_RGB32);
        blank.fill(QColor(0x40, 0x00, 0x40));
        blankFile = dir.path("hatter.png");
        ASSERT_TRUE(blank.save(QString::fromStdString(blankFile)));
        projection.ApplySettings(QSize(320, 240));
        QCoreApplication::processEvents();
        verse->Lines = {"Áldjon az Úr"};
        projection.SetCurrentItem(verse.get());
    }
    // Reads the middle pixel, which for the photo lies inside the green square and for a 1 x 1
    // picture is its only pixel.
    QColor Centre(const QImage &image) { return image.pixelColor(image.width() / 2, image.height() / 2); }
    // The projected slide's background, beside its centred text.
    QColor Corner(const QImage &image, QPoint at = {3, 3}) { return image.pixelColor(at); }

    TempDir dir;
    std::string photoFile, blankFile;
    tProjectionSettings projSettings;
    PlainPainter painter;
    tProjektedFrame frame;
    // Members are initialised in declaration order, so the frame, the painter and projSettings
    // already exist when the projection takes references to them.
    tProjektion projection{frame, painter, [this] { return projSettings; }};
    std::unique_ptr<tLiteral> verse = std::make_unique<tLiteral>();
    tFotoSettings fotoSettings{"", 0x00FF00}; // green in the Windows order
};

TEST_F(uFotoForm, ModesChooseBetweenPhotoProjectionBlankPictureAndColour)
{
    // The getter captures the fixture, so changes to fotoSettings made later in the test, such as
    // BlankPicFile, are seen by the logic on its next read.
    tFotoLogic logic([this] { return fotoSettings; });
    logic.Projection = &projection;
    projection.SetProjecting(true);
    QCoreApplication::processEvents();

    ASSERT_TRUE(logic.Idle());
    EXPECT_EQ(Corner(logic.Picture()), QColor(0, 0, 0x80)) << "mode 3 without a photo mirrors the projection";
    logic.SetFotoFile(photoFile);
    ASSERT_TRUE(logic.Idle());
    EXPECT_EQ(Centre(logic.Picture()), QColor(Qt::darkGreen)) << "mode 3 with a photo shows the photo";
    // After a frame is composed the same photo file yields no new work, so Idle() reports false
    // here.
    logic.FrameComposed();
    EXPECT_FALSE(logic.Idle()) << "the same photo is not loaded again";

    logic.SetMode(tFotoMode::Mirror);
    ASSERT_TRUE(logic.Idle());
    EXPECT_EQ(Corner(logic.Picture()), QColor(0, 0, 0x80)) << "mode 2 mirrors even with a photo";

    // With the projection stopped, the picture comes from the blanked projection: first the
    // settings' blank picture file, then, once the blank picture is off, a single pixel in the
    // blank colour.
    projection.SetProjecting(false);
    projection.SetShowBlankPic(true);
    fotoSettings.BlankPicFile = blankFile;
    logic.FrameComposed();
    ASSERT_TRUE(logic.Idle());
    EXPECT_EQ(Centre(logic.Picture()), QColor(0x40, 0, 0x40)) << "the blanked projection's picture";
    projection.SetShowBlankPic(false);
    logic.FrameComposed();
    ASSERT_TRUE(logic.Idle());
    EXPECT_EQ(logic.Picture().size(), QSize(1, 1));
    EXPECT_EQ(Centre(logic.Picture()), QColor(0, 0xFF, 0)) << "1 x 1 in the blank colour";

    // In Photo mode an empty file name leaves no picture at all, and later composed frames do not
    // mark the logic dirty.
    logic.SetMode(tFotoMode::Photo);
    logic.SetFotoFile("");
    ASSERT_TRUE(logic.Idle());
    EXPECT_TRUE(logic.Picture().isNull()) << "mode 1 never mirrors";
    logic.FrameComposed();
    EXPECT_FALSE(logic.Dirty()) << "frames do not concern the photo mode";
}

TEST_F(uFotoForm, UndecodablePhotoIsReportedNotShown)
{
    // Default-constructed logic with no projection; a file whose bytes are not an image gives a
    // null picture and a non-empty LastError().
    tFotoLogic logic;
    const std::string bad = dir.write("rossz.jpg", "nem kép");
    logic.SetMode(tFotoMode::Photo);
    logic.SetFotoFile(bad);
    ASSERT_TRUE(logic.Idle());
    EXPECT_TRUE(logic.Picture().isNull());
    EXPECT_FALSE(logic.LastError().empty());
}

TEST_F(uFotoForm, WindowShowsEachModeAndModeOffFreesIt)
{
    // A QPointer is used because mode Off deletes the window; the pointer turns null once that
    // deferred delete has run.
    QPointer<tFotoForm> form = new tFotoForm(nullptr, [this] { return fotoSettings; });
    form->AttachProjection(&projection);
    form->resize(400, 300);
    projection.SetProjecting(true);
    form->ShowFoto();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Lumora fotó ablak"));
    const QString shots = QDir::temp().filePath(QStringLiteral("lumora-dialst"));
    QDir().mkpath(shots);

    form->FrameComposed();
    QCoreApplication::processEvents();
    // The 320 x 240 projected frame has the same 4:3 shape as the 400 x 300 window, so it fills
    // the window exactly.
    EXPECT_EQ(form->Img()->geometry(), QRect(0, 0, 400, 300)) << "4:3 frame in a 4:3 window";
    form->grab().save(shots + QStringLiteral("/foto-mirror.png"));
    EXPECT_EQ(Corner(form->grab().toImage()), QColor(0, 0, 0x80)) << "the projected slide";

    form->SetFotoFile(photoFile);
    QCoreApplication::processEvents();
    // The 300 x 200 photo scales by min(400 / 300, 300 / 200) = 1.33 to 400 x 266, and (300 - 266)
    // / 2 = 17 gives the top.
    EXPECT_EQ(form->Img()->geometry(), QRect(0, 17, 400, 266)) << "3:2 photo, centred";
    form->grab().save(shots + QStringLiteral("/foto-photo.png"));
    EXPECT_EQ(Centre(form->grab().toImage()), QColor(Qt::darkGreen));

    form->SetMode(tFotoMode::Off);
    // Plain processEvents() does not run deferred deletes here, so they are sent explicitly before
    // the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.isNull()) << "mode 0 closes the window for good";
}

TEST_F(uFotoForm, FollowsTheSettingsObject)
{
    tGlobals globals;
    // Colours are stored with red in the lowest byte: 0x0000FF yields the picture colour (0xFF, 0,
    // 0) checked below.
    globals.SetBlankColor(0x0000FF);
    QPointer<tFotoForm> form = new tFotoForm(nullptr, FotoSettingsFrom(globals));
    form->FollowSettings(globals);
    // FollowSettings() makes the form react to changes of the usage value: 2 selects Mirror, and 0
    // later deletes the form.
    globals.SetFotoFormUsage(2);
    EXPECT_EQ(form->Logic().Mode(), tFotoMode::Mirror);
    ASSERT_TRUE(form->Logic().Idle());
    EXPECT_EQ(Centre(form->Logic().Picture()), QColor(0xFF, 0, 0)) << "no projection: the profile's blank colour";
    globals.SetFotoFormUsage(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(uFotoForm, ClosingInAnotherModeOnlyHides)
{
    QPointer<tFotoForm> form = new tFotoForm;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // In the default mode closing only hides the window, so the test must delete it itself.
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form.isNull());
    EXPECT_FALSE(form->isVisible());
    delete form;
}

} // namespace

// The photo window stays on top only while the program is active, and changing that never hides and shows the
// window again (it would flicker at every change of focus).
TEST_F(uFotoForm, FocusChangesDoNotFlickerTheWindow)
{
    tFotoForm form(nullptr, [this] { return fotoSettings; });
    form.resize(200, 150);
    form.ShowFoto();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    int hides = 0;
    // Counts every Hide event the form receives and lets each event pass on, so any hide-and-show
    // caused by a flag change would show up in the count.
    struct HideCounter final : QObject {
        int *count;
        explicit HideCounter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            *count += e->type() == QEvent::Hide;
            return false;
        }
    } counter(&hides);
    form.installEventFilter(&counter);
    for (Qt::ApplicationState state : {Qt::ApplicationInactive, Qt::ApplicationActive, Qt::ApplicationInactive}) {
        // The state change is emitted by hand so that the test does not depend on real focus
        // changes; the stay-on-top hint must follow each state.
        emit qApp->applicationStateChanged(state);
        QCoreApplication::processEvents();
        EXPECT_EQ(bool(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint), state == Qt::ApplicationActive);
    }
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(form.isVisible());
}
