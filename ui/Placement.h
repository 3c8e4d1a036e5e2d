// Where a window saved in an earlier run goes now: the screens may have changed since.
#pragma once

#include <QRect>
#include <vector>

#include "support/Options.h"

class QWidget;

// The main window's placement as the options keep it.
using WindowPlacement = decltype(localOptions_t::mainForm);

// False when bounds touch none of the screens' available areas (a monitor that has gone):
// the saved placement is then not used. Otherwise *fitted is bounds shrunk to fit the area
// it overlaps most and moved inside it, so every edge of the window can be reached.
bool FitPlacement(const QRect& bounds, const std::vector<QRect>& areas, QRect* fitted);

// Puts window where placement says (fitted into today's screens, in its stored state); a
// window never placed, or placed on no screen any more, keeps its designed size unless the
// screen is smaller than that (a large scale factor): then it fills the screen.
void RestoreWindowPlacement(QWidget& window, const WindowPlacement& placement);
// The window's state and its bounds in the normal state, for the next run.
void StoreWindowPlacement(const QWidget& window, WindowPlacement& placement);
