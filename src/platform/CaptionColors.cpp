#include "CaptionColors.h"

void SetCaptionColors(const QColor& /*caption*/, const QColor& /*text*/, const QColor& /*border*/)
{
    // The window manager owns the title bar here.
}
