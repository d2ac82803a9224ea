// Options for the sanitizer builds of the tests. Qt comes from the distribution, not built for the thread
// checker: its locks are futexes the checker cannot see, so what it reports from inside Qt is noise.
#if defined(__SANITIZE_ADDRESS__)
// Libraries that keep what they allocated once to the end of the process: the session bus library (a buffer, in
// a process that ran on a real X display), and the sound system's client library (what it allocates when Qt's
// media set-up first connects to the sound server, and while a sound plays through it).
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libpulse.so\n";
}
#endif

#if defined(__SANITIZE_THREAD__)
// The tests fork only to run a helper program (broker, socat, a second Lumora) at once.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}

extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Network.so.6\n"
           // fontconfig's own locks are atomics the checker cannot see; Qt serialises calls into it with a
           // futex lock. The GUI thread and the symbol scan both reach it through QFontMetrics.
           "race:libfontconfig.so\n";
}
#endif
