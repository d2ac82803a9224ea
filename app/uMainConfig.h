#pragma once
// The settings the main window applies, read from the settings object in one place: the profile's list, tab,
// button and display values and the machine-wide ones, so the window and the navigation read plain values.

#include "app/uMainNavLogic.h"

#include <array>
#include <string>
#include <vector>

class tGlobals;

struct tMainSettings {
    int32_t Role = 0;
    int32_t DiaLstSplit = 30;
    std::string ListName;
    int32_t ListSize = 10;
    bool LstSearch = true;
    bool HideOnScrollLock = false;
    bool UseSongLst = true;
    int32_t FotoFormUsage = 0;
    bool LargeBtns = false;
    int32_t NDiaLists = 1;
    std::vector<std::string> DiaListFiles; // element k is the start-up file of tab k + 1
    bool NoQuerySave = false;
    bool AlwaysDiaTabs = false;
    bool IndentedLst = true;
    bool UseDblDia = true;
    int32_t LstLimit1 = 20;
    int32_t LstLimit2 = 60;
    bool FxxGrp = true;
    bool HideFxx = false;
    std::array<std::string, 12> FxxCaptions;
    std::vector<int32_t> LmrFlags; // per store: shown, in the song list, favourite
    bool AutoSndFwd = true;
    tNavSettings Nav;
};

tMainSettings MainSettingsOf(const tGlobals &globals);
