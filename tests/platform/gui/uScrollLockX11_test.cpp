#include "platform/gui/uScrollLockX11.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Offscreen the state is remembered; on an X display (run under Xvfb) it is the keyboard's indicator. Both follow
// a synthetic press and the operator's key.
TEST(uScrollLockX11, PressesAndTheKeyFlipTheState)
{
    const std::unique_ptr<tScrollLock> lock = CreateScrollLock();
    const bool remembered = dynamic_cast<tMemoryScrollLock *>(lock.get()) != nullptr;
    if (QGuiApplication::platformName() == "offscreen") {
        EXPECT_TRUE(remembered);
    }
    if (QGuiApplication::platformName() == "xcb") {
        EXPECT_FALSE(remembered) << "the X keyboard's indicator";
    }
    const bool before = lock->State();
    lock->Press();
    EXPECT_EQ(lock->State(), !before);
    lock->KeyPressed();
    EXPECT_EQ(lock->State(), before);
    lock->Press();
    lock->Press();
    EXPECT_EQ(lock->State(), before);
}

// Without an X keyboard to ask, Caps Lock reads as off, so the password hint stays hidden.
TEST(uScrollLockX11, CapsLockIsOffWhereNoIndicatorCanBeRead)
{
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "the X keyboard's own state";
    EXPECT_FALSE(CapsLockProbe()());
}
