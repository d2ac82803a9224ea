// Closing the main window in a running program: the event loop runs, the boxes are Qt's own, and the program ends
// when the event loop does.
#include "tests/app/MainFormFixture.h"

#include "platform/gui/uQtUiServices.h"
#include "tests/support/DrawnColours.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Calls fn with every window that is shown.
class tShownWindows final : public QObject {
public:
    explicit tShownWindows(std::function<void(QWidget *)> fn) : m_fn(std::move(fn))
    {
        qApp->installEventFilter(this);
    }
    ~tShownWindows() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            m_fn(static_cast<QWidget *>(watched));
        return false;
    }

private:
    std::function<void(QWidget *)> m_fn;
};

class uMainCloseTest : public MainFormFixture {};

// "Vége" with settings that cannot be saved: the error box stays until the operator presses its button, and only
// then does the program end.
TEST_F(uMainCloseTest, TheSettingsErrorBoxWaitsForTheOperatorBeforeTheProgramEnds)
{
    dir.write("taken", "a file where the settings folder would be");
    globals.SetRegistryFile(dir.path("taken/registry.reg"));
    form->resize(900, 560);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    tQtUiServices qtUi;
    tUiServicesScope scope(qtUi);

    std::vector<std::string> events;
    QString boxText;
    QImage boxShot;
    const tShownWindows watcher([&](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (!box)
            return;
        // Looked at once the event loop runs with the box open, as the operator would.
        QTimer::singleShot(0, box, [&, box = QPointer<QMessageBox>(box)] {
            if (!box || !box->isVisible())
                return;
            events.push_back("box open");
            boxText = box->text();
            boxShot = box->grab().toImage();
            QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
            events.push_back("box answered");
        });
    });
    QTimer::singleShot(0, form.get(), [this] {
        QTest::mouseClick(form->findChild<QPushButton *>("EndBtn"), Qt::LeftButton);
    });
    // A close that never ends the program fails here instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QApplication::exit(7); });
    watchdog.start(60000);
    const int exitCode = QApplication::exec();
    events.push_back("program ended");

    EXPECT_EQ(exitCode, 0) << "the close ended the event loop";
    EXPECT_EQ(events, (std::vector<std::string>{"box open", "box answered", "program ended"}));
    EXPECT_EQ(StdStr(boxText), "A beállítások mentése nem sikerült, a módosítások a program következő "
                               "indításakor elvesznek!\n" + globals.LastRegistryError());
    EXPECT_FALSE(form->isVisible());
    if (!boxShot.isNull()) {
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
        QDir().mkpath(folder);
        boxShot.save(folder + "/closing-settings-error.png");
        EXPECT_GT(DrawnColours(boxShot), 8u) << "the box shows its icon and text";
    }
}

} // namespace
