#pragma once
// The one application of the benchmark run: the benchmark main has none, fonts and pixmaps need a GUI
// application, and the window benchmarks need widgets, so it is a QApplication made on first use and kept for the
// whole run (it keeps argc's address).

#include <QApplication>

inline QApplication &BenchApp()
{
    static int argc = 1;
    static char name[] = "lumora_bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}
