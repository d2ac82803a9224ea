#include "app/uSplash.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(uSplash, ProgressWithoutASplashWindowDoesNothing)
{
    ASSERT_EQ(TSplashForm::Instance(), nullptr);
    TSplashForm::SetProgress(50, "Kötetek...");
}

TEST(uSplash, ShowsPositionAndTextOfEachStep)
{
    TSplashForm splash;
    splash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    ASSERT_EQ(TSplashForm::Instance(), &splash);
    auto *bar = splash.findChild<QProgressBar *>("Progress");
    auto *label = splash.findChild<QLabel *>("Lbl");
    ASSERT_TRUE(bar && label);

    TSplashForm::SetProgress(20, "Kötetek...");
    EXPECT_EQ(bar->value(), 20);
    EXPECT_EQ(label->text(), QString::fromUtf8("Kötetek..."));
    TSplashForm::SetProgress(41, "zsoltar.lmr");
    EXPECT_EQ(bar->value(), 41);
    EXPECT_EQ(label->text(), "zsoltar.lmr");
}

TEST(uSplash, LayoutHasTheIconAboveBarAndText)
{
    TSplashForm splash;
    EXPECT_EQ(splash.size(), QSize(256, 310));
    auto *pic = splash.findChild<QLabel *>("Pic");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->geometry(), QRect(0, 0, 256, 256));
    EXPECT_FALSE(pic->pixmap().isNull());
    EXPECT_TRUE(splash.windowFlags() & Qt::SplashScreen);

    TSplashForm::SetProgress(90, "Ablakok...");
    QImage shot(splash.size(), QImage::Format_ARGB32);
    splash.render(&shot);
    shot.save("uSplash.png"); // kept in the test's build folder for a look
    // The icon's dark ground at its corner area, the golden light in its middle, the bar below the icon.
    EXPECT_LT(qGray(shot.pixel(30, 30)), 80);
    const QColor light = shot.pixelColor(128, 110);
    EXPECT_GT(light.red(), 200);
    EXPECT_GT(light.green(), 150);
    const QRect bar = splash.findChild<QProgressBar *>("Progress")->geometry();
    EXPECT_GE(bar.top(), 256);
    EXPECT_LT(splash.findChild<QLabel *>("Lbl")->geometry().top(), 310);
}

TEST(uSplash, EndsAsTheProgressTarget)
{
    {
        TSplashForm splash;
    }
    EXPECT_EQ(TSplashForm::Instance(), nullptr);
    TSplashForm::SetProgress(100, "Főablak...");
}

} // namespace

// A dialog shown during the start-up is never under the splash: the splash steps aside while any is shown and comes
// back when the last is gone.
TEST(uSplash, StepsAsideWhileAStartUpDialogIsShown)
{
    TSplashForm splash;
    splash.show();
    QDialog profile, password;
    profile.show();
    EXPECT_FALSE(splash.isVisible());
    password.show();
    profile.hide();
    EXPECT_FALSE(splash.isVisible()) << "another dialog is still up";
    password.hide();
    EXPECT_TRUE(splash.isVisible());
    QWidget plainWindow;
    plainWindow.show();
    EXPECT_TRUE(splash.isVisible()) << "only dialogs make it step aside";
}
