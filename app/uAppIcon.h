#pragma once
// The application's icon: light rising from an open song book, drawn at every size the desktop and the splash
// window ask for.

#include <QIcon>

QIcon LumoraIcon();
