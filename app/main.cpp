// Lumora: projects church-song texts during a service.

#include "app/uStoreOverview.h"
#include "core/uGlobals.h"
#include "core/uLumoraIniLoader.h"
#include "core/uPaths.h"
#include "platform/gui/uQtUiServices.h"
#include "platform/gui/uScreenMonitors.h"
#include "store/uTxTar.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>

namespace {

// Every store file of the song-store folder; a file that cannot be read is skipped and reported.
std::vector<std::unique_ptr<tKotet>> LoadStores(const std::string &folder)
{
    std::vector<std::unique_ptr<tKotet>> stores;
    std::string errors;
    const QStringList files = QDir(QStr(folder)).entryList({"*.lmr"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files) {
        auto store = std::make_unique<tKotet>();
        const tResult result = store->Load(folder + StdStr(file));
        if (result)
            stores.push_back(std::move(store));
        else
            errors += result.Message + "\n";
    }
    if (!errors.empty())
        ErrorBox(errors);
    return stores;
}

} // namespace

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

    const std::vector<std::unique_ptr<tKotet>> stores = LoadStores(ini.StoreDir);
    std::vector<const tKotet *> shown;
    for (const auto &store : stores)
        shown.push_back(store.get());
    tStoreOverview window;
    window.ShowStores(shown);
    window.show();
    return app.exec();
}
