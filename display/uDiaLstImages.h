#pragma once
// The small pictures of the list controls, drawn once when first asked for: the search-bar and search buttons
// ("dialstclose", "dialstnext", "dialstprev", "dialstsearch") and the mark-column cursors.

#include "display/uDiaLstLogic.h"

#include <QCursor>
#include <QPixmap>
#include <QString>

// A button picture by name; a null pixmap for an unknown name.
QPixmap DiaLstImage(const QString &name);
// The cursor over a mark column ("skip", "kapocs", "sound", "soundforward"); the arrow for None.
QCursor DiaLstCursor(tDiaLstColumn column);
