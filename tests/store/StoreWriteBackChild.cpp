// A start's loading of the song stores, as a program of its own that the recovery tests kill at chosen moments:
// loads the stores of the folder given, answering "Igen" to every question (a lost store's copy is loaded and
// written back), and ends.
#include "store/uTxTarLib.h"
#include "tests/support/ScriptedUiServices.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    ScriptedUiScope ui;
    ui.ui.answers = {MsgResult::Yes};
    const tLoadedStores loaded = LoadAllStores({argv[1]});
    return loaded.Failures.empty() ? 0 : 1;
}
