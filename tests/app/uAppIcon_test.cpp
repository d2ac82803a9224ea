#include "app/uAppIcon.h"

#include "app/uSplash.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

// The application's window icon for one test; none again afterwards.
struct WindowIconScope {
    WindowIconScope() { QApplication::setWindowIcon(LumoraIcon()); }
    ~WindowIconScope() { QApplication::setWindowIcon(QIcon()); }
};

} // namespace

TEST(uAppIcon, DrawnAtEveryDesktopSizeWhileTheApplicationHasNone)
{
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    const QList<QSize> sizes = LumoraIcon().availableSizes();
    const QList<QSize> expected = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    EXPECT_EQ(sizes, expected);
}

// Once set as the window icon it is drawn no more: the splash shows the very picture the windows have.
TEST(uAppIcon, TheSplashSharesTheWindowIconsPicture)
{
    WindowIconScope icon;
    EXPECT_EQ(LumoraIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    TSplashForm splash;
    const QPixmap shown = splash.findChild<QLabel *>("Pic")->pixmap();
    ASSERT_EQ(shown.size(), QSize(256, 256));
    EXPECT_EQ(shown.cacheKey(), QApplication::windowIcon().pixmap(256, 256).cacheKey());
}

// Painted straight into a box it looks as its picture of that size does, the glow cut at the square.
TEST(uAppIcon, PaintedIntoABoxAsItsPicture)
{
    QImage painted(300, 300, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::black);
    {
        QPainter p(&painted);
        PaintLumoraIcon(p, QRectF(22, 22, 256, 256));
    }
    QImage picture(300, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::black);
    {
        QPainter p(&picture);
        p.drawPixmap(22, 22, LumoraIcon().pixmap(256, 256));
    }
    int differing = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            const QColor a = painted.pixelColor(x, y), b = picture.pixelColor(x, y);
            differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 12;
        }
    EXPECT_LT(differing, 50);
    EXPECT_EQ(painted.pixelColor(150, 285), QColor(Qt::black)) << "no glow below the icon";
    EXPECT_GT(painted.pixelColor(150, 132).red(), 200) << "the light above the book";
}
