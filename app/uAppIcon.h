#pragma once
// The application's icon: light rising from an open song book, drawn at every size the desktop and the splash
// window ask for, and straight into the preview until the first slide.

#include <QIcon>

class QPainter;
class QRectF;

// The application's window icon once it has one, so that the windows, the splash and whoever else shows it
// share one set of pictures; drawn anew only while the application has none (before main sets it).
QIcon LumoraIcon();
// Draws the icon into box, at its size, without keeping a picture of it.
void PaintLumoraIcon(QPainter &painter, const QRectF &box);
