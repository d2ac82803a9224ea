// Showing a row through the main window, on a PC that drives its projection and on a projector PC.
#include "tests/app/MainFormFixture.h"

namespace {

class uMainNavigation : public MainFormFixture, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override
    {
        globals.SetRole(GetParam());
        MainFormFixture::SetUp();
        SetRows({"Első", "Második", "Harmadik"});
    }
};

TEST_P(uMainNavigation, ShowDiaMakesTheRowCurrentAndOnlyADrivingPcShowsIt)
{
    const bool projectorPc = GetParam() == PcRole::Projector;
    form->ShowDia(2);
    EXPECT_EQ(form->DiaLst().Logic().ItemIndex(), 2);
    // A projector PC's wall shows what its controller sends, never its own list.
    EXPECT_EQ(Shown(), projectorPc ? "(none)" : "Harmadik");
    form->ShowDia(7);
    EXPECT_EQ(form->DiaLst().Logic().ItemIndex(), 2) << "past the end: the last row";
    form->ShowDia(0);
    EXPECT_EQ(form->DiaLst().Logic().ItemIndex(), 0);
    EXPECT_EQ(Shown(), projectorPc ? "(none)" : "Első");
}

INSTANTIATE_TEST_SUITE_P(Roles, uMainNavigation,
                         ::testing::Values(PcRole::StandAlone, PcRole::Controller, PcRole::Projector),
                         [](const auto &info) {
                             return std::string(info.param == PcRole::Projector    ? "Projector"
                                                : info.param == PcRole::Controller ? "Controller"
                                                                                   : "StandAlone");
                         });

} // namespace
