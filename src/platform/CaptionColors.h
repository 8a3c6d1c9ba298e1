// Title-bar colours for the program's windows, where the system lets a
// program choose them (Windows 11's desktop window manager). Elsewhere the
// window manager draws the title bar in its own colours.
#pragma once

#include <QColor>

void SetCaptionColors(const QColor& caption, const QColor& text, const QColor& border);
