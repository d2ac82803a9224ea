// From a key press in the main window to the first changed pixel of the projection window on the second
// monitor, as the X server holds them: run on an X display with two side-by-side monitors (scripts/measure-
// key-to-pixel starts Xorg with the dummy driver). Arguments: steps, and "ahead" to draw slides ahead.
#include "app/uMainViews.h"
#include "bench/BenchNav.h"

#include "display/uSlideAhead.h"
#include "display/uSound.h"
#include "store/uTxTar.h"
#include "tests/display/uTextRowInk.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct ProjectionHost final : tProjectionHost {
    tMainNavigation *nav = nullptr;
    bool IsClosing() const override { return false; }
    void CloseProgram() override {}
    void ShowDia(int row) override
    {
        if (nav)
            nav->ShowDia(row);
    }
    void BringToFront() override {}
    bool MainScreenMode() const override { return false; }
    void SetMainScreenMode(bool) override {}
    bool IsMinimized() const override { return false; }
    bool InWindowStateChange() const override { return false; }
    void KeyDown(int, Qt::KeyboardModifiers) override {}
    void KeyPress(const std::string &) override {}
    void ReportError(const std::string &) override {}
    void ShowMainPopup(QPoint) override {}
    std::string SearchText() const override { return {}; }
    int SearchCaret() const override { return 0; }
};

// The main window's part here: a key steps to the next slide, from the last back to the first (a jump to a
// slide that was not drawn ahead, as when the operator picks a row; the steps after it count as well).
class MainStandIn final : public QWidget {
public:
    tMainNavigation *nav = nullptr;
    tNavList *list = nullptr;

protected:
    void keyPressEvent(QKeyEvent *) override
    {
        if (list->ItemIndex() == list->Count() - 1)
            nav->ShowDia(0);
        else
            nav->StepForward(false);
    }
};

} // namespace

// Xlib after every Qt and Lumora header: its macros (KeyPress, None, Bool) clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What one run found: the milliseconds of each step (-1: the pixels never changed), the cost of one poll, and
// the projection as the X server showed it at the end.
struct tRun {
    std::vector<double> Steps;
    double GrabMs = 0;
    QImage Shown;
};

// The screen's pixels in rect, as the X server holds them (32-bit ZPixmap on a depth-24 screen).
QImage Grab(Display *dpy, QRect rect)
{
    XImage *img = XGetImage(dpy, DefaultRootWindow(dpy), rect.x(), rect.y(), unsigned(rect.width()),
                            unsigned(rect.height()), AllPlanes, ZPixmap);
    if (!img)
        return {};
    QImage copy = QImage(reinterpret_cast<const uchar *>(img->data), img->width, img->height, img->bytes_per_line,
                         QImage::Format_RGB32)
                      .copy();
    XDestroyImage(img);
    return copy;
}

// Sends key presses to the main window and waits for the projection's pixels to change, on its own connection.
tRun Measure(unsigned long mainWindow, QRect shown, QRect band, int steps)
{
    tRun run;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return run;
    const Window root = DefaultRootWindow(dpy);
    const auto grab = [&] { return Grab(dpy, band); };
    const auto grabStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        grab();
    run.GrabMs = Ms(std::chrono::steady_clock::now() - grabStart) / 20;
    XKeyEvent key{};
    key.display = dpy;
    key.window = mainWindow;
    key.root = root;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(dpy, XK_Right);
    for (int i = 0; i < steps; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // a speaker's pace
        const QImage before = grab();
        key.type = KeyPress;
        const auto start = std::chrono::steady_clock::now();
        XSendEvent(dpy, mainWindow, True, KeyPressMask, reinterpret_cast<XEvent *>(&key));
        XFlush(dpy);
        bool changed = false;
        while (!changed && Ms(std::chrono::steady_clock::now() - start) < 2000)
            changed = grab() != before;
        run.Steps.push_back(changed ? Ms(std::chrono::steady_clock::now() - start) : -1);
        key.type = KeyRelease;
        XSendEvent(dpy, mainWindow, True, KeyReleaseMask, reinterpret_cast<XEvent *>(&key));
        XFlush(dpy);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the last step's frame is on the screen
    run.Shown = Grab(dpy, shown);
    XCloseDisplay(dpy);
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const bool drawAhead = argc > 2 && std::strcmp(argv[2], "ahead") == 0;
    QApplication app(argc, argv);
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2) {
        std::fprintf(stderr, "two monitors are needed, found %d\n", int(screens.size()));
        return 2;
    }

    // Two verses in turn, so that every step changes the rows the band watches.
    std::vector<std::unique_ptr<tLiteral>> verses;
    tDiaLstLogic listLogic;
    const std::vector<std::vector<std::string>> texts = {
        {"\\GC;Győzelmet vett \\GG;Jézus a halál felett,", "örvendezzünk \\GAm;ő benne, dicsérjük őt!",
         "Dicsőség, \\GF;dicsőség, \\GC;alleluja!", "Az égben és a földön mindörökké, ámen."},
        {"\\GD;Áldjad, \\GA;lelkem, az \\GH-m;Urat, \\GG;dicsérd \\GD;szent \\GA7;nevét,",
         "\\GD;ő megbocsátja \\GE-m;vétkeid \\GA;és \\GD;meggyógyít \\GA;téged.", "\\GG;Szívem \\GD;hálát \\GE-m;ad,",
         "\\GC;zeng az \\GD;én \\GG;dalom, ámen."},
    };
    for (int i = 0; i < 12; ++i) {
        auto verse = std::make_unique<tLiteral>();
        verse->Name = "Ének/" + std::to_string(i + 1) + ".";
        verse->Lines = texts[size_t(i % 2)];
        listLogic.Items().Add(verse.get());
        verses.push_back(std::move(verse));
    }
    tProjectionSettings settings;
    settings.AkkordOn = true;
    settings.ScrProj = 1;
    const auto read = [&] { return settings; };
    ProjectionHost projectionHost;
    tDiaLstView list(listLogic);
    MainStandIn main;
    main.setGeometry(screens[0]->geometry().adjusted(100, 100, -100, -100));
    main.show();
    tProjektedForm form(&projectionHost, std::make_unique<tLayoutTextPainter>(read), read);
    if (drawAhead)
        form.DrawSlidesAhead(std::make_unique<tSlideAhead>(
            [](const tProjectionSettings &s) { return std::make_unique<tLayoutTextPainter>([s] { return s; }); }));
    tProjektionView projectionView(form.Logic());
    BenchNavigation navigation(list, projectionView);
    tMainNavigation &nav = navigation.nav;
    main.nav = &nav;
    main.list = &list;
    projectionHost.nav = &nav;
    form.show();
    form.Logic().SetProjecting(true);
    nav.ShowDia(0);
    main.activateWindow();

    const QRect shown = form.geometry();
    // A thin band across the text's middle rows: the two verses differ there, and a small grab keeps the
    // polling step (the measurement's resolution) at a fraction of a millisecond.
    const QRect band(shown.x(), shown.y() + shown.height() / 2 - 8, shown.width(), 16);
    const unsigned long mainWindow = main.winId();
    // The measuring side runs on a thread with its own X connection, so it never waits on the GUI's.
    tRun run;
    std::thread measuring([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        run = Measure(mainWindow, shown, band, steps);
        // exit, not quit: quit asks the windows first, and the projection window refuses to close.
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    app.exec();
    measuring.join();

    // Changed pixels alone could be chords over a blank verse: the verse's own rows must hold text.
    const auto *last = dynamic_cast<const tLiteralBase *>(form.Logic().CurrentItem());
    const int ink = last && !run.Shown.isNull() ? LeastSlideRowInk(run.Shown, *last, form.Logic().ShownProps(), settings)
                                                : 0;
    if (ink < 500) {
        std::fprintf(stderr, "the verse is not on the projection (%d text pixels in its thinnest row)\n", ink);
        return 1;
    }
    std::vector<double> &result = run.Steps;
    result.erase(std::remove_if(result.begin(), result.end(), [](double v) { return v < 0; }), result.end());
    if (result.empty()) {
        std::fprintf(stderr, "no step changed the projection's pixels\n");
        return 1;
    }
    std::sort(result.begin(), result.end());
    std::printf("two monitors of %dx%d, drawn ahead %s: n=%zu (of %d), median %.1f ms, p90 %.1f ms, "
                "max %.1f ms (one grab %.2f ms)\n",
                shown.width(), shown.height(), drawAhead ? "on" : "off", result.size(), steps,
                result[result.size() / 2], result[result.size() * 9 / 10], result.back(), run.GrabMs);
    return 0;
}
