/*
 * Wires every tControlBase callback to append a word to log or to count paints, then drives the
 * shown control with real mouse, key and wheel events and checks that the words appear in order.
 * OnKeyDown consumes only Down, so the test can see that a consumed key brings no character while
 * the other keys are followed by OnKeyPress.
 */
#include "core/uControlBase.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class uControlBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        control.resize(200, 100);
        control.OnPaint = [this](const QRect &) { ++paints; };
        control.OnEnter = [this] { log += "enter "; };
        control.OnExit = [this] { log += "exit "; };
        control.OnClick = [this] { log += "click "; };
        control.OnDblClick = [this] { log += "dbl "; };
        // The x coordinate is logged so the check below sees the click position, 30, arrive
        // unchanged.
        control.OnMouseDown = [this](QMouseEvent &e) { log += "down" + std::to_string(e.position().toPoint().x()) + " "; };
        control.OnMouseUp = [this](QMouseEvent &) { log += "up "; };
        control.OnMouseWheel = [this](int delta, Qt::KeyboardModifiers) { log += "wheel" + std::to_string(delta) + " "; };
        control.OnKeyDown = [this](int key, Qt::KeyboardModifiers) {
            log += "key ";
            return key == Qt::Key_Down;
        };
        control.OnKeyPress = [this](const std::string &ch) {
            log += "char[" + ch + "] ";
            return true;
        };
        other.show();
        control.show();
        // An ASSERT failure in SetUp ends the test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    }
    tControlBase control;
    QWidget other;
    std::string log;
    int paints = 0;
};

TEST_F(uControlBaseTest, TakesTheFocusAndPassesEveryEventOn)
{
    EXPECT_EQ(control.focusPolicy(), Qt::StrongFocus);
    control.activateWindow();
    control.setFocus();
    QApplication::processEvents();
    EXPECT_GT(paints, 0);
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    QTest::mouseDClick(&control, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    QTest::keyClick(&control, Qt::Key_Down);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ő"));
    QApplication::sendEvent(&control, &press);
    QTest::keyClick(&control, Qt::Key_Backspace);
    // An angle delta of 0,-120 is one notch down; the log expects wheel-120, so the vertical delta
    // is passed on as it is.
    QWheelEvent wheel(QPointF(5, 5), control.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&control, &wheel);
    // find, not equality: other entries may come before or between these groups.
    EXPECT_NE(log.find("enter down30 up click "), std::string::npos) << log;
    EXPECT_NE(log.find("dbl "), std::string::npos) << log;
    EXPECT_NE(log.find("key key char[ő] key char[\b] wheel-120 "), std::string::npos)
        << "Down is consumed; a character follows its key; Backspace comes as a character too: " << log;
}

} // namespace
