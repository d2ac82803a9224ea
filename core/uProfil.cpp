#include "core/uProfil.h"

void SetProfileDefaults(tProfil &profile, const std::string &defaultFont)
{
    profile.Flags &= ~ProfilRight::General;
}
