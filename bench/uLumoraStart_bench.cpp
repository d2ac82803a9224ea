// Start-up of the real program in a new process, as a user meets it: from launching the binary to the first paint
// of the main window on an X server of its own (Xvfb), with 0, 20,000 and 80,000 verses in the song-store folder.
// Reports the time, the program's CPU time, and its resident memory: peak and current when the window shows, and
// again 2 s after it mapped, once what the start queued has run; the memory figures are the worst of the runs.
// Usual starts find the symbol scan's cache, which each folder's first start leaves; a first start finds none.
//
// Each run launches a copy of the built program from a temporary folder that holds its "lumora.ini", the stores
// and a settings file with a stored broker id (so no request leaves the machine); HOME and the configuration
// folders point into the temporary folder. LUMORA_PROGRAM names another build of the program to measure. The benchmark watches the X server on its own connection: the main
// window's MapNotify (found by its title), then its damage reports until its pixels are more than one colour.
#include "bench/BenchApp.h"
#include "bench/StoreKit.h"
#include "platform/uRegistry.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using tClock = std::chrono::steady_clock;

constexpr auto kRunTimeout = std::chrono::seconds(30);
// The program has settled: its queued start-up work has run and the first slide is drawn.
constexpr auto kSettleAfterMap = std::chrono::seconds(2);
// A painted main window has text, frames and buttons; an unpainted or cleared one is a single colour.
constexpr size_t kMinColours = 8;

pid_t Spawn(const std::vector<std::string> &args, const std::vector<std::string> &env,
            posix_spawn_file_actions_t *actions = nullptr)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), actions, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

void KillAndReap(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// An X server of the benchmark's own, on the first free display number (Xvfb chooses it and writes it back),
// with a black root so that an unpainted window is one colour. Stopped by its process id.
class tXvfb {
public:
    tXvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0); // not the benchmark's output
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env;
        for (char **e = environ; *e; ++e)
            env.emplace_back(*e);
        // -noreset: the server would reset when a run's last client leaves, and refuse the next run meanwhile.
        m_pid = Spawn({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-br",
                       "-noreset", "+extension", "DAMAGE"},
                      env, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~tXvfb() { KillAndReap(m_pid); }
    tXvfb(const tXvfb &) = delete;
    tXvfb &operator=(const tXvfb &) = delete;

    const std::string &Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

tXvfb &Xvfb()
{
    static tXvfb server;
    return server;
}

// A temporary folder laid out for one verse count: bin/lumora (a copy of the built program) with bin/lumora.ini
// naming ../stores/, the stores, the settings file, and the home and configuration folders.
class tStartFolder {
public:
    explicit tStartFolder(int stores)
    {
        char pattern[] = "/tmp/lumora_start_XXXXXX";
        m_root = mkdtemp(pattern);
        fs::create_directories(m_root + "/bin");
        fs::create_directories(m_root + "/stores");
        fs::create_directories(m_root + "/home/.config");
        fs::create_directories(m_root + "/run");
        fs::permissions(m_root + "/run", fs::perms::owner_all);
        const char *program = getenv("LUMORA_PROGRAM"); // another build, to compare
        fs::copy_file(program ? program : LUMORA_PROGRAM, Program());
        std::ofstream(m_root + "/bin/lumora.ini") << "LmrDir=../stores/\n";
        MakeStores(m_root + "/stores/", stores);
        tRegistry settings(m_root + "/config/registry.reg");
        settings.WriteInt("Software\\Lumora", "MqttId", 123456);
        settings.WriteString("Software\\Lumora", "WebService", "https://127.0.0.1:9");
        settings.Save();
    }
    ~tStartFolder() { fs::remove_all(m_root); }
    tStartFolder(const tStartFolder &) = delete;
    tStartFolder &operator=(const tStartFolder &) = delete;

    std::string Program() const { return m_root + "/bin/lumora"; }
    // What the program keeps in its cache folder is gone, as on a PC where it never ran.
    void ForgetCaches() const { fs::remove_all(m_root + "/home/.cache"); }

    std::vector<std::string> Environment(const std::string &display) const
    {
        std::map<std::string, std::string> vars;
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            const size_t eq = entry.find('=');
            vars[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
        }
        vars["DISPLAY"] = display;
        vars["QT_QPA_PLATFORM"] = "xcb";
        vars["HOME"] = m_root + "/home";
        vars["XDG_CONFIG_HOME"] = m_root + "/home/.config";
        vars["XDG_DATA_HOME"] = m_root + "/home/.local/share";
        vars["XDG_CACHE_HOME"] = m_root + "/home/.cache";
        vars["XDG_RUNTIME_DIR"] = m_root + "/run";
        vars["LUMORA_CONFIG_DIR"] = m_root + "/config";
        vars.erase("XAUTHORITY");
        std::vector<std::string> env;
        for (const auto &[name, value] : vars)
            env.push_back(name + "=" + value);
        return env;
    }

private:
    std::string m_root;
};

int IgnoreXError(Display *, XErrorEvent *)
{
    return 0; // a window may go away between an event and the request that follows it
}

std::string WindowTitle(Display *dpy, Window w)
{
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    return title;
}

// The main window's titles: "Lumora" until the settings are applied, then "Lumora – <version or file>" or
// "Lumora * <file>". The splash ("Lumora64") and the projection and photo windows have other titles.
bool IsMainTitle(const std::string &title)
{
    return title == "Lumora" || title.rfind("Lumora \u2013 ", 0) == 0 || title.rfind("Lumora * ", 0) == 0;
}

// The picture as a PPM file, for looking at what the benchmark saw.
void SavePpm(XImage *image, int width, int height, const std::string &file)
{
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const char rgb[] = {char((p >> 16) & 0xff), char((p >> 8) & 0xff), char(p & 0xff)};
            out.write(rgb, 3);
        }
}

// Distinct colours in the window's visible part (up to kMinColours, enough to tell painted from blank). With
// LUMORA_START_SHOT set, a painted window is also saved to that file.
size_t WindowColours(Display *dpy, Window w)
{
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable)
        return 0;
    const int width = std::min(attrs.width, WidthOfScreen(attrs.screen) - std::max(attrs.x, 0));
    const int height = std::min(attrs.height, HeightOfScreen(attrs.screen) - std::max(attrs.y, 0));
    if (width <= 0 || height <= 0)
        return 0;
    XImage *image = XGetImage(dpy, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < height && colours.size() < kMinColours; y += 2)
        for (int x = 0; x < width && colours.size() < kMinColours; x += 2)
            colours.insert(XGetPixel(image, x, y));
    if (const char *shot = getenv("LUMORA_START_SHOT"); shot && colours.size() >= kMinColours)
        SavePpm(image, width, height, shot);
    XDestroyImage(image);
    return colours.size();
}

long StatusKiB(pid_t pid, const std::string &field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The CPU time the process has used in all its threads, also those that have ended (the store readers, the symbol
// scan), in milliseconds: a figure that a busy machine disturbs less than the wall-clock time.
double CpuMs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name = text.rfind(')'); // the program's name may hold spaces
    if (name == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(name + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) { // fields 14 and 15: user and system time in ticks
        if (i == 14)
            utime = std::stod(field);
        if (i == 15)
            stime = std::stod(field);
    }
    return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct tStartResult {
    double Seconds = 0;
    double CpuMs = 0;
    double PeakRssMiB = 0;
    double RssMiB = 0;
    double CpuAfterMs = 0;      // at runFor after the launch
    double SettledRssMiB = 0;   // kSettleAfterMap after the main window mapped
    double SettledPeakMiB = 0;
};

// How long the program runs on after its main window's first paint; it is killed at the later of the two.
struct tLaunchWait {
    std::chrono::seconds RunFor{}; // after the launch: the CPU time then
    bool Settle = false;           // kSettleAfterMap after the map: the memory then
};

// The memory figures of the worst run so far.
void KeepWorst(tStartResult &worst, const tStartResult &run)
{
    worst.PeakRssMiB = std::max(worst.PeakRssMiB, run.PeakRssMiB);
    worst.RssMiB = std::max(worst.RssMiB, run.RssMiB);
    worst.SettledRssMiB = std::max(worst.SettledRssMiB, run.SettledRssMiB);
    worst.SettledPeakMiB = std::max(worst.SettledPeakMiB, run.SettledPeakMiB);
}

// Launches the program and waits for its main window's first non-blank paint; kills it then, or after what wait
// asks for. A settled window must still be painted.
std::optional<tStartResult> LaunchToMainWindow(const tStartFolder &folder, std::string &error,
                                               tLaunchWait wait = {})
{
    error.clear();
    Display *dpy = XOpenDisplay(Xvfb().Display().c_str());
    if (!dpy) {
        error = "cannot open the X display " + Xvfb().Display();
        return std::nullopt;
    }
    XSetErrorHandler(IgnoreXError);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        XCloseDisplay(dpy);
        error = "the X server has no DAMAGE extension";
        return std::nullopt;
    }
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    const tClock::time_point start = tClock::now();
    posix_spawn_file_actions_t quiet; // the program's own log lines would bury the table
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn({folder.Program()}, folder.Environment(Xvfb().Display()), &quiet);
    posix_spawn_file_actions_destroy(&quiet);
    std::optional<tStartResult> result;
    Window main = None;
    tClock::time_point mapped;
    Damage damage = None;
    pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
    while (!result && tClock::now() - start < kRunTimeout) {
        if (!XPending(dpy)) {
            poll(&pfd, 1, 100);
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                error = "the program ended before its main window showed";
                XCloseDisplay(dpy);
                return std::nullopt;
            }
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        bool check = false;
        if (ev.type == MapNotify && main == None && IsMainTitle(WindowTitle(dpy, ev.xmap.window))) {
            main = ev.xmap.window;
            mapped = tClock::now();
            damage = XDamageCreate(dpy, main, XDamageReportNonEmpty);
            check = true; // it may have painted before the damage object existed
        } else if (ev.type == damageEvent + XDamageNotify &&
                   reinterpret_cast<XDamageNotifyEvent &>(ev).drawable == main) {
            XDamageSubtract(dpy, damage, None, None);
            check = true;
        }
        if (check && WindowColours(dpy, main) >= kMinColours) {
            const double seconds = std::chrono::duration<double>(tClock::now() - start).count();
            result = tStartResult{seconds, CpuMs(pid), StatusKiB(pid, "VmHWM") / 1024.0,
                                  StatusKiB(pid, "VmRSS") / 1024.0};
        }
    }
    if (damage != None)
        XDamageDestroy(dpy, damage);
    XSync(dpy, False);
    if (result && wait.Settle) {
        std::this_thread::sleep_until(mapped + kSettleAfterMap);
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            error = "the program ended before its window settled";
            result.reset();
        } else if (WindowColours(dpy, main) < kMinColours) {
            error = "the main window was blank once settled";
            result.reset();
        } else {
            result->SettledRssMiB = StatusKiB(pid, "VmRSS") / 1024.0;
            result->SettledPeakMiB = StatusKiB(pid, "VmHWM") / 1024.0;
        }
    }
    if (result && wait.RunFor.count() > 0) {
        std::this_thread::sleep_until(start + wait.RunFor);
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            error = "the program ended before " + std::to_string(wait.RunFor.count()) + " s";
            result.reset();
        } else {
            result->CpuAfterMs = CpuMs(pid);
        }
    }
    KillAndReap(pid);
    XCloseDisplay(dpy);
    if (!result && error.empty())
        error = main == None ? "no main window within the time limit" : "the main window stayed blank";
    return result;
}

// The program's first ten seconds: long enough for the symbol scan it starts after the first paint to end.
constexpr std::chrono::seconds kFirstSeconds(10);

// A folder for stores x 4000 verses, started once for its first ten seconds: the copied program and the stores
// come into the page cache, and the symbol scan leaves its cache, as the first start on a PC does.
tStartFolder &FolderFor(int stores)
{
    static std::map<int, std::unique_ptr<tStartFolder>> folders;
    auto &folder = folders[stores];
    if (!folder) {
        folder = std::make_unique<tStartFolder>(stores);
        std::string ignored;
        LaunchToMainWindow(*folder, ignored, {.RunFor = kFirstSeconds});
    }
    return *folder;
}

// Launches the program iterations times and reports the start time and the worst memory figures. A first start
// finds nothing in its cache folder, as on a new PC: the symbol scan runs in it.
void MeasureLaunches(benchmark::State &state, bool firstStart)
{
    BenchApp(); // the store generator's model code runs, as everywhere else, inside an application
    const int stores = int(state.range(0));
    if (Xvfb().Display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    tStartFolder &folder = FolderFor(stores);
    std::string error;
    tStartResult last, worst;
    for (auto _ : state) {
        if (firstStart)
            folder.ForgetCaches();
        const std::optional<tStartResult> run = LaunchToMainWindow(folder, error, {.Settle = true});
        if (!run) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(run->Seconds);
        last = *run;
        KeepWorst(worst, *run);
    }
    if (firstStart) // the folders' later starts find the cache again
        LaunchToMainWindow(folder, error, {.RunFor = kFirstSeconds});
    state.counters["verses"] = stores * kKitSongsPerStore * kKitVersesPerSong;
    state.counters["cpu_ms"] = last.CpuMs;
    state.counters["peak_rss_MiB"] = worst.PeakRssMiB;
    state.counters["rss_at_window_MiB"] = worst.RssMiB;
    state.counters["rss_2s_after_map_MiB"] = worst.SettledRssMiB;
    state.counters["peak_2s_after_map_MiB"] = worst.SettledPeakMiB;
}

// A usual start: the symbol scan's cache is there. Memory varies a little from run to run: several runs, and the
// worst counts.
// Arg: the number of stores (1000 songs x 4 verses each).
void BM_LaunchToMainWindow(benchmark::State &state)
{
    MeasureLaunches(state, false);
}
BENCHMARK(BM_LaunchToMainWindow)->Arg(0)->Arg(5)->Arg(20)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first start on a PC: the symbol scan runs once the window has painted, and what it used is in the figures
// 2 s after the map.
// Arg: the number of stores (1000 songs x 4 verses each).
void BM_FirstLaunchToMainWindow(benchmark::State &state)
{
    MeasureLaunches(state, true);
}
BENCHMARK(BM_FirstLaunchToMainWindow)->Arg(5)->Arg(20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the start-up costs a machine with few cores: the processor time of all the program's threads in its first
// ten seconds (reported as the time), with the resident memory when the main window shows. The folder's first start
// made the symbol scan's cache, as the first start on a PC does.
// Arg: the number of stores (1000 songs x 4 verses each).
void BM_CpuInFirstTenSeconds(benchmark::State &state)
{
    BenchApp();
    const int stores = int(state.range(0));
    if (Xvfb().Display().empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    tStartFolder &folder = FolderFor(stores);
    std::string error;
    tStartResult last;
    for (auto _ : state) {
        const std::optional<tStartResult> run = LaunchToMainWindow(folder, error, {.RunFor = kFirstSeconds});
        if (!run) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(run->CpuAfterMs / 1000.0);
        last = *run;
    }
    state.counters["verses"] = stores * kKitSongsPerStore * kKitVersesPerSong;
    state.counters["launch_ms"] = last.Seconds * 1000.0;
    state.counters["cpu_at_window_ms"] = last.CpuMs;
    state.counters["rss_at_window_MiB"] = last.RssMiB;
}
BENCHMARK(BM_CpuInFirstTenSeconds)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
