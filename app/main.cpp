// Lumora: projects church-song texts during a service.

#include "core/uGlobals.h"
#include "platform/gui/uQtUiServices.h"
#include "platform/gui/uScreenMonitors.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumora64");
    tQtUiServices ui;
    tUiServicesScope uiScope(ui);

    // The settings object lives from here to the end of main; it needs the font list of the running GUI.
    std::vector<std::string> fonts;
    for (const QString &family : QFontDatabase::families())
        fonts.push_back(StdStr(family));
    tGlobals globals(std::move(fonts));
    tScreenMonitors monitors;
    globals.SetMonitorSource(&monitors);

    QLabel window("Lumora");
    window.show();
    return app.exec();
}
