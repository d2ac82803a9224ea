#include "platform/gui/uQtUiServices.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Works the input box from inside the event loop of its modal run, then closes it.
void WhenShown(std::function<void(QInputDialog &)> work)
{
    QTimer::singleShot(0, [work] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        work(*box);
    });
}

} // namespace

TEST(uQtUiServices, InputBoxGivesTheTextOrItsDefaultWhenCancelled)
{
    tQtUiServices ui;
    QString prompt;
    WhenShown([&](QInputDialog &box) {
        prompt = box.findChild<QLabel *>()->text();
        box.setTextValue("123456");
        box.accept();
    });
    EXPECT_EQ(ui.InputBox("Kód", "Első sor\rMásodik sor", "x"), "123456");
    EXPECT_EQ(prompt, QString::fromUtf8("Első sor\nMásodik sor"));

    WhenShown([](QInputDialog &box) { box.reject(); });
    EXPECT_EQ(ui.InputBox("Kód", "Szöveg:", "alap"), "alap");
}

TEST(uQtUiServices, PasswordBoxIsMaskedAndEmptyWhenCancelled)
{
    tQtUiServices ui;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    WhenShown([&](QInputDialog &box) {
        echo = box.findChild<QLineEdit *>()->echoMode();
        box.setTextValue("Titok123");
        box.accept();
    });
    EXPECT_EQ(ui.PasswordBox("Jelszó", "Jelszó:"), "Titok123");
    EXPECT_EQ(echo, QLineEdit::Password);

    WhenShown([](QInputDialog &box) {
        box.setTextValue("félig");
        box.reject();
    });
    EXPECT_EQ(ui.PasswordBox("Jelszó", "Jelszó:"), "");
}
