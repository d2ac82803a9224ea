// Lumora: projects church-song texts during a service.

#include "app/uAppForm.h"
#include "app/uAppIcon.h"
#include "app/uCommandLine.h"
#include "app/uDebugLog.h"
#include "app/uQtTranslation.h"
#include "app/uSecondStart.h"
#include "core/uGlobals.h"
#include "core/uLumoraIniLoader.h"
#include "core/uPaths.h"
#include "display/uSound.h"
#include "platform/gui/uQtUiServices.h"
#include "platform/gui/uScreenMonitors.h"
#include "platform/uRegistry.h"
#include "store/uTxTarLib.h"

#include <QDebug>
#include <QFontDatabase>
#include <exception>

namespace {

std::vector<std::string> Arguments()
{
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        args.push_back(StdStr(all[i]));
    return args;
}

std::vector<std::string> FontFamilies()
{
    std::vector<std::string> fonts;
    for (const QString &family : QFontDatabase::families())
        fonts.push_back(StdStr(family));
    return fonts;
}

} // namespace

int main(int argc, char *argv[])
{
    ChooseMediaBackend();
    tDebugLog::QuietTerminal(); // from the first line Qt writes
    tLumoraApplication app(argc, argv);
    QApplication::setApplicationName("Lumora64");
    QApplication::setWindowIcon(LumoraIcon());
    tQtHungarian qtHungarian;
    if (!qtHungarian.Install())
        qWarning("Qt's Hungarian translation is missing: the standard dialogs speak English.");

    const tCommandLine commandLine(Arguments());
    if (!commandLine.DebugLogFile().empty() && !tDebugLog::Start(commandLine.DebugLogFile()))
        qWarning().noquote() << "The debug log cannot be written:" << QStr(commandLine.DebugLogFile());

    tQtUiServices ui;
    tUiServicesScope uiScope(ui);

    // The settings object lives from here to the end of main; it needs the font list of the running GUI.
    tGlobals globals(FontFamilies());
    tScreenMonitors monitors;
    globals.SetMonitorSource(&monitors);
    globals.SetRegistryFile(tRegistry::DefaultFile());
    // One copy that writes the settings per settings folder: a second one would overwrite this one's saves. A copy
    // started as a projector writes none and runs beside it.
    tSettingsFolderHold settingsFolder(globals.RegistryFile());
    if (!settingsFolder.Start(commandLine.Role() == tCmdRole::Projector)) {
        tDebugLog::Stop();
        return 1;
    }
    const tLumoraIniLoader ini(ProgramDir());
    globals.SetDirectories(ini.ExeDir, ini.StoreDir, ini.IniDiaDir, ini.BreviarDir);

    int exitCode = 0;
    {
        tAppForm anchor(globals, commandLine, app.ErrorReport());
        bool started = false;
        try {
            started = anchor.FormCreate();
        } catch (const std::exception &e) {
            app.ErrorReport().AppException(e.what());
            exitCode = 1;
        }
        // A cancelled profile selection ends the program here: no event loop, no settings written.
        // The song-order editor, the slide chooser and the search dialog are created here once they are built.
        if (started)
            exitCode = app.exec();
    }
    SetCorrectionsDir({});
    tDebugLog::Stop();
    return exitCode;
}
