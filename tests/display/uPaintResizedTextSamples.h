#pragma once
// Slide texts shared by the layout tests and the layout benchmark.

#include "core/uRoutines.h"

// Six lines of a verse with chords, a bold word, a soft hyphen and slurs.
inline tTxtLines SampleVerseWithChords()
{
    tTxtLines lines;
    for (const char *line : {
             "\\GD;Áldjad, \\GA;lelkem, az \\GH-m;Urat, \\GG;dicsérd \\GD;szent \\GA7;nevét,",
             "\\GD;ő megbocsátja \\GE-m;vétkeid \\GA;és \\GD;meg\\-gyógyít \\GA;téged.",
             "\\GG;Szívem \\GD;hálát \\GE-m;ad, \\GC;zeng az \\GD;én \\GG;dalom,",
             "\\B\\GC;Mert\\b ő \\GG;jó, \\GD;mert \\GE-m;örök a \\GD/F+;szeretete,",
             "\\GG;ki \\GC;kegyelmével \\GA-m;megkoronáz, \\GD;mindenkor \\GG;véd,",
             "\\GC;ha\\(llelu\\)ja, \\GD;halle\\(luja, \\GG;ámen.\\)",
         })
        lines.Add(line);
    return lines;
}
