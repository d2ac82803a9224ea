#include "display/uMonitors.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRect>
#include <gtest/gtest.h>

namespace {

// The two-screen cases run in a child copy of this binary started on the offscreen platform with a screens
// file, since the screens of a running application are fixed when it starts.
constexpr const char *kTwoScreensVar = "LUMORA_TEST_TWO_SCREENS";

} // namespace

TEST(uMonitors, InvalidIndexesGiveTheFallbackDescriptionAndEmptyArea)
{
    const int count = MonitorCount();
    ASSERT_GE(count, 1);
    EXPECT_EQ(MonitorDescription(-1), "Monitor #-1");
    EXPECT_EQ(MonitorDescription(count), "Monitor #" + std::to_string(count));
    EXPECT_EQ(MonitorTopLeft(count), QPoint(0, 0));
    EXPECT_EQ(MonitorSize(-1), QSize(0, 0));
}

TEST(uMonitors, TwoScreensFromTheOffscreenScreensFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", QString("offscreen:configfile=") + LUMORA_FIXTURES + "/uMonitors/screens.json");
    env.insert(kTwoScreensVar, "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=uMonitorsOnTwoScreens.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 3 tests")) << out.toStdString();
}

namespace {

void AreaAndDescriptionOfEachScreen()
{
    ASSERT_EQ(MonitorCount(), 2);
    EXPECT_EQ(MonitorTopLeft(0), QPoint(0, 0));
    EXPECT_EQ(MonitorSize(0), QSize(1024, 768));
    EXPECT_EQ(MonitorTopLeft(1), QPoint(1024, 0));
    EXPECT_EQ(MonitorSize(1), QSize(800, 600));
    EXPECT_EQ(MonitorDescription(0), "#1 \"Main\" ( 0 ; 0 ) / ( 1024 x 768 )");
    EXPECT_EQ(MonitorDescription(1), "#2 \"Projector\" ( 1024 ; 0 ) / ( 800 x 600 )");
}

void IndexesOutsideTheTwoScreens()
{
    EXPECT_EQ(MonitorDescription(2), "Monitor #2");
    EXPECT_EQ(MonitorDescription(-1), "Monitor #-1");
    EXPECT_EQ(MonitorSize(2), QSize(0, 0));
}

// A box left where a monitor went is on none; one over the seam of the two is not on one either. A box brought
// back is centred on a monitor, or put at its corner when it is larger.
void WhereABoxStands()
{
    struct Case { QRect box; bool onAMonitor; };
    for (const Case &c : {Case{{408, 302, 188, 84}, true}, Case{{1330, 258, 188, 84}, true},
                          Case{{1000, 100, 188, 84}, false}, Case{{1900, 100, 188, 84}, false},
                          Case{{1500, 550, 188, 84}, false}})
        EXPECT_EQ(OnAMonitor(c.box), c.onAMonitor) << c.box.x() << "," << c.box.y();
    EXPECT_EQ(CentredOnMonitor(QSize(188, 84), 0), QPoint(418, 342));
    EXPECT_EQ(CentredOnMonitor(QSize(188, 84), 1), QPoint(1330, 258));
    EXPECT_EQ(CentredOnMonitor(QSize(1000, 700), 1), QPoint(1024, 0));
}

class tChildCase : public ::testing::Test {
public:
    explicit tChildCase(void (*body)()) : m_body(body) {}
    void TestBody() override { m_body(); }

private:
    void (*m_body)();
};

// Registered only in the child, so that the normal run neither lists nor skips them.
const bool childCasesRegistered = [] {
    if (qEnvironmentVariableIsEmpty(kTwoScreensVar))
        return false;
    for (auto [name, body] : {std::pair{"AreaAndDescriptionOfEachScreen", &AreaAndDescriptionOfEachScreen},
                              std::pair{"IndexesOutsideTheTwoScreens", &IndexesOutsideTheTwoScreens},
                              std::pair{"WhereABoxStands", &WhereABoxStands}})
        ::testing::RegisterTest("uMonitorsOnTwoScreens", name, nullptr, nullptr, __FILE__, __LINE__,
                                [body = body]() -> ::testing::Test * { return new tChildCase(body); });
    return true;
}();

} // namespace
