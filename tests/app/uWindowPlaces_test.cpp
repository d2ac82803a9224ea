// The remembered places of the song-order editor ("Add"), the slide chooser ("Add1"), the verse editor ("Editor")
// and the photo window ("Foto"): each window opened from the main window as the operator opens it, moved, sized
// and maximised or not, comes back the same after the settings have been written and read again.
#include "tests/app/MainFormFixture.h"

#include "display/uFotoForm.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDialog>
#include <functional>

namespace {

struct tPlaceCase {
    const char *name;
    tRect tWindowPlaces::*rect;
    bool maximised;
};
void PrintTo(const tPlaceCase &c, std::ostream *os)
{
    *os << c.name << (c.maximised ? " maximised" : " normal");
}

class uWindowPlaces : public MainFormFixture, public ::testing::WithParamInterface<tPlaceCase> {
protected:
    ScriptedDialogs dialogs;
    tLiteral text;

    void SetUp() override
    {
        MainFormFixture::SetUp();
        globals.SetRegistryFile(dir.path("registry.reg"));
        text.Name = "Hirdetés";
        text.Lines = {"Szentmise"};
        form->show();
    }
    // Opens the window the case is about, hands it to work while it is shown, and closes it.
    void Open(const std::function<void(QWidget &)> &work)
    {
        const std::string name = GetParam().name;
        if (name == "Foto") {
            globals.SetFotoFormUsage(1);
            tFotoForm *foto = form->FotoForm();
            ASSERT_NE(foto, nullptr);
            foto->show();
            QCoreApplication::processEvents();
            work(*foto);
            foto->hide();
            return;
        }
        dialogs.steps.push_back([&work](QDialog &d) {
            QCoreApplication::processEvents();
            work(d);
            d.reject();
        });
        if (name == "Add")
            form->EdBtnClick();
        else if (name == "Add1")
            form->AdHocBtnClick();
        else
            form->EditVerse(text, "DejaVu Sans");
        EXPECT_TRUE(dialogs.steps.empty()) << "the window was not opened";
    }
    bool Maximised(const tWindowPlaces &places) const
    {
        const std::string name = GetParam().name;
        return name == "Foto" ? places.FotoState == 2
             : name == "Add"  ? places.AddState == 2
             : name == "Add1" ? places.Add1State == 2
                              : places.EditorMax;
    }
};

} // namespace

TEST_P(uWindowPlaces, TheRectangleAndStateComeBackAfterARestart)
{
    const tPlaceCase &c = GetParam();
    const QRect place(30, 40, 720, 520);
    Open([&](QWidget &w) {
        w.setGeometry(place);
        if (c.maximised)
            w.setWindowState(w.windowState() | Qt::WindowMaximized);
        QCoreApplication::processEvents();
    });
    ASSERT_TRUE(globals.SaveToRegistry());

    tGlobals restarted;
    restarted.SetRegistryFile(dir.path("registry.reg"));
    ASSERT_TRUE(restarted.LoadFromRegistry());
    const tWindowPlaces &read = restarted.Windows();
    EXPECT_EQ(QRectOf(read.*c.rect), place);
    EXPECT_EQ(Maximised(read), c.maximised);

    globals.Windows() = read; // the next run opens the window from what was read
    Open([&](QWidget &w) {
        EXPECT_EQ(w.isMaximized(), c.maximised);
        EXPECT_EQ(c.maximised ? w.normalGeometry() : w.geometry(), place);
    });
}

INSTANTIATE_TEST_SUITE_P(Windows, uWindowPlaces,
                         ::testing::Values(tPlaceCase{"Add", &tWindowPlaces::AddRect, false},
                                           tPlaceCase{"Add", &tWindowPlaces::AddRect, true},
                                           tPlaceCase{"Add1", &tWindowPlaces::Add1Rect, false},
                                           tPlaceCase{"Add1", &tWindowPlaces::Add1Rect, true},
                                           tPlaceCase{"Editor", &tWindowPlaces::EditorRect, false},
                                           tPlaceCase{"Editor", &tWindowPlaces::EditorRect, true},
                                           tPlaceCase{"Foto", &tWindowPlaces::FotoRect, false},
                                           tPlaceCase{"Foto", &tWindowPlaces::FotoRect, true}),
                         [](const auto &info) {
                             return std::string(info.param.name) + (info.param.maximised ? "Maximised" : "Normal");
                         });
