// Lumora: projects church-song texts during a service.

#include "app/uStoreOverview.h"
#include "core/uGlobals.h"
#include "core/uLumoraIniLoader.h"
#include "core/uPaths.h"
#include "platform/gui/uQtUiServices.h"
#include "platform/gui/uScreenMonitors.h"
#include "store/uTxTarLib.h"

#include <QApplication>
#include <QFontDatabase>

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

    const tLumoraIniLoader ini(ProgramDir());
    globals.SetDirectories(ini.ExeDir, ini.StoreDir, ini.IniDiaDir, ini.BreviarDir);

    // The program folder's stores first, then the song-store folder's; files that cannot be read are skipped.
    SetCorrectionsDir(ini.StoreDir);
    tLoadedStores loaded = LoadAllStores({ini.ExeDir, ini.StoreDir});
    loaded.ReportFailures();
    globals.SetKotetList(std::make_shared<tKotetList>(std::move(loaded.List)));

    std::vector<const tKotet *> shown;
    for (const auto &store : *globals.KotetList())
        shown.push_back(store.get());
    tStoreOverview window;
    window.ShowStores(shown);
    window.show();
    const int exitCode = app.exec();
    SetCorrectionsDir({});
    return exitCode;
}
