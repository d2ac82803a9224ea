// The windows an operator opens for the first time, in a real X session (Xvfb, no window manager): the song-order
// editor with its two lists sharing the width, the photo window big enough to see, the function-key bar with a
// long caption, and the file dialog in Hungarian. Each is photographed into $LUMORA_SHOTS to be looked at. On the
// offscreen platform each test runs itself again under an Xvfb of its own.
#include "tests/app/MainFormFixture.h"

#include "app/uAdd.h"
#include "app/uFxxLabel.h"
#include "app/uQtTranslation.h"
#include "display/uFotoForm.h"
#include "display/uMonitors.h"
#include "platform/gui/uQtUiServices.h"
#include "store/uTxTarLib.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/XScreen.h"
#include "tests/support/XvfbRun.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

namespace {

const std::string kDemo = std::string(LUMORA_SOURCE_DIR) + "/resources/demo";

class uFirstOpeningsX11 : public MainFormFixture {
protected:
    ScriptedDialogs dialogs;

    void SetUp() override
    {
        globals.SetKotetList(std::make_shared<tKotetList>(LoadAllStores({kDemo}).List));
        MainFormFixture::SetUp();
        form->setGeometry(40, 40, 900, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kLoadedWaitMs));
    }
};

// Runs the test body under xcb; on any other platform runs this very test again under Xvfb.
#define UNDER_X(name)                                                                                               \
    if (QGuiApplication::platformName() != "xcb") {                                                                \
        const tXvfbRun run = RunTestUnderXvfb("uFirstOpeningsX11." name);                                          \
        ASSERT_TRUE(run.started) << "no Xvfb";                                                                      \
        EXPECT_TRUE(run.Passed()) << run.output.toStdString();                                                      \
        return;                                                                                                     \
    }

} // namespace

// The song-order editor at its first opening: most of the monitor, the two lists equally wide beside the centred
// buttons, the store chooser above the store list.
TEST_F(uFirstOpeningsX11, SongOrderEditor)
{
    UNDER_X("SongOrderEditor")
    dialogs.steps.push_back([this](QDialog &d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, kLoadedWaitMs));
        const QSize monitor = MonitorSize(0);
        EXPECT_GE(d.width(), monitor.width() * 3 / 4) << d.width();
        EXPECT_GE(d.height(), monitor.height() * 2 / 3) << d.height();
        auto *sel = d.findChild<QFrame *>("SelPanel");
        auto *show = d.findChild<QFrame *>("ShowPanel");
        EXPECT_LE(std::abs(sel->width() - show->width()), 2) << sel->width() << " " << show->width();
        EXPECT_GE(sel->width(), 300);
        auto *chooser = d.findChild<QWidget *>("StoreSelector");
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->isVisible());
        EXPECT_GE(chooser->width(), 150) << "the chosen store's name shows";
        EXPECT_TRUE(::Screenshot("song-order-editor-first.png")); // the screen, not the fixture's window
        d.reject();
    });
    form->EdBtnClick();
    EXPECT_TRUE(dialogs.steps.empty());
}

// The photo window at its first opening: half its monitor, centred, showing the slide's photo.
TEST_F(uFirstOpeningsX11, PhotoWindow)
{
    UNDER_X("PhotoWindow")
    globals.SetFotoFormUsage(1);
    tFotoForm *foto = form->FotoForm();
    ASSERT_NE(foto, nullptr);
    foto->SetFotoFile(kDemo + "/kepek/oltar.png");
    foto->ShowFoto();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(foto, kLoadedWaitMs));
    const QRect monitor(MonitorTopLeft(0), MonitorSize(0));
    EXPECT_EQ(foto->geometry(), FotoFirstPlace(monitor));
    EXPECT_GE(foto->width(), monitor.width() / 2);
    EXPECT_TRUE(QTest::qWaitFor([foto] { return foto->Img()->pixmap().width() > 1; }, kLoadedWaitMs));
    const auto photoShows = [foto](const QImage &shot) { return DrawnColours(shot.copy(foto->geometry())) > 8u; };
    EXPECT_TRUE(photoShows(ShootScreenShowing("photo-window-first.png", photoShows))) << "the photo shows";
}

// The function-key bar with a long caption: it fits its button on two lines, ends in an ellipsis, and the whole
// caption is the button's tooltip.
TEST_F(uFirstOpeningsX11, FunctionKeyBar)
{
    UNDER_X("FunctionKeyBar")
    auto *text = new tLiteral;
    text->Name = "Szentmise utáni hirdetések, a jövő heti miserend és a plébániai programok";
    text->Lines = {"Hirdetések"};
    globals.SetFxx(5, MakeFxxItem(text));
    auto *label = form->findChild<tFxxLabel *>("F5Lbl");
    ASSERT_NE(label, nullptr);
    const QString caption = QStr("F5: ") + QStr(text->Name);
    EXPECT_EQ(label->text(), caption);
    EXPECT_EQ(label->toolTip(), caption);
    const QStringList lines = label->ShownLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LE(lines.size() * label->fontMetrics().lineSpacing(), label->contentsRect().height());
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.join("|").toStdString();
    for (const QString &line : lines)
        EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
    const QRect place(label->mapToGlobal(QPoint()), label->size());
    const auto captionShows = [place](const QImage &shot) { return DrawnColours(shot.copy(place)) > 2u; };
    EXPECT_TRUE(captionShows(ShootScreenShowing("function-key-bar.png", captionShows))) << "the caption shows";
}

// The open dialog the song-order editor runs, in Hungarian from the title bar to the file kinds and "Mégsem".
TEST_F(uFirstOpeningsX11, FileDialog)
{
    UNDER_X("FileDialog")
    tQtHungarian hungarian;
    ASSERT_TRUE(hungarian.Install());
    tFileDialogSpec spec;
    spec.Title = "Szövegfájl megnyitása";
    spec.Folder = kDemo;
    spec.Filter = "Szöveg file-ok (*.txt)|*.txt|Minden file (*.*)|*.*";
    QTimer::singleShot(0, [this] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, kLoadedWaitMs));
        dialog->setNameFilter(QStr("Minden file (*)"));
        // The folder is read in the background: the picture shows its files once they are listed.
        const auto *files = dialog->findChild<QAbstractItemView *>("listView");
        ASSERT_NE(files, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([files] { return files->model()->rowCount(files->rootIndex()) > 0; },
                                    kLoadedWaitMs));
        EXPECT_TRUE(::Screenshot("file-dialog.png"));
        dialog->reject();
    });
    tQtUiServices ui;
    EXPECT_TRUE(ui.OpenFileDialog(spec, false).empty());
    QCoreApplication::removeTranslator(&hungarian);
}
