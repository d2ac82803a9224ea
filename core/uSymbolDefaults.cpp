/*
 * Fills a profile's nine quick symbols with their default code points.
 */
#include "core/uSymbolDefaults.h"

void SetDefaultSymbols(tQuickSymbols &symbols)
{
    symbols = {198, 230, 338, 339, 8211, 8212, 8222, 8221, 8230};
}
