/*
 * Tests tNetErrors, which merges the error texts reported by several links. Shown gives the newest
 * text among the links still in error, Report returns whether a text is to be logged, and Works
 * marks a link as connected. Each parameterised case replays its steps and compares the shown text
 * and the number of logged reports.
 */
#include "links/uNetErrors.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr const char *kFolder = "Érvénytelen hálózati könyvtár!";
constexpr const char *kRefused1 = "1.IP hiba: Connection refused";
constexpr const char *kRefused2 = "2.IP hiba: Connection refused";

// What a link does: reports its status with this text (empty: back to 0), or connects (works).
struct tStep {
    // With an empty text the step reports the link back to no error; with works set the step calls
    // Works instead of Report.
    int link;
    std::string text;
    bool works = false;
};

struct tErrorsCase {
    const char *name;
    std::vector<tStep> steps;
    std::string shown;
    int logged; // errors to log
};
// Lets gtest print a case by its name alone.
void PrintTo(const tErrorsCase &c, std::ostream *os) { *os << c.name; }

class uNetErrors : public ::testing::TestWithParam<tErrorsCase> {};

TEST_P(uNetErrors, ShowsTheNewestErrorOfTheLinksInErrorAndLogsEachOnce)
{
    tNetErrors errors;
    int logged = 0;
    for (const tStep &step : GetParam().steps) {
        if (step.works)
            errors.Works(step.link);
        else if (errors.Report(step.link, step.text))
            ++logged;
    }
    EXPECT_EQ(errors.Shown(), GetParam().shown);
    EXPECT_EQ(logged, GetParam().logged);
}

// From the cases: one text reported by many links is logged once. A link that goes back to no
// error and retries with the same text is not logged again until Works has been called. A
// different text from the same link is logged.
INSTANTIATE_TEST_SUITE_P(
    Steps, uNetErrors,
    ::testing::Values(
        tErrorsCase{"NoneReported", {}, "", 0},
        tErrorsCase{"SixLinksOnOneMissingFolder",
                    {{1, kFolder}, {2, kFolder}, {3, kFolder}, {4, kFolder}, {5, kFolder}, {6, kFolder}}, kFolder, 1},
        tErrorsCase{"AnotherLinkFineKeepsLinkOnesError", {{1, kFolder}, {2, ""}}, kFolder, 1},
        tErrorsCase{"TheNewestErrorIsShown", {{1, kRefused1}, {2, kRefused2}}, kRefused2, 2},
        tErrorsCase{"ALinkBackToZeroShowsTheOtherLinksError", {{1, kRefused1}, {2, kRefused2}, {2, ""}}, kRefused1, 2},
        tErrorsCase{"TheLastLinkBackToZeroClearsIt", {{1, kRefused1}, {2, kRefused2}, {2, ""}, {1, ""}}, "", 2},
        tErrorsCase{"RetriesSayTheirErrorOnce",
                    {{1, kRefused1}, {1, ""}, {1, kRefused1}, {1, ""}, {1, kRefused1}}, kRefused1, 1},
        tErrorsCase{"AnErrorAfterTheLinkWorkedIsSaidAgain",
                    {{1, kRefused1}, {1, ""}, {1, "", true}, {1, kRefused1}}, kRefused1, 2},
        tErrorsCase{"ANewTextOfTheSameLinkIsSaid", {{1, kRefused1}, {1, "1.IP hiba: Host unreachable"}},
                    "1.IP hiba: Host unreachable", 2}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
