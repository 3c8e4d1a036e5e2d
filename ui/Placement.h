// Where a window saved in an earlier run goes now: the screens may have changed since.
#pragma once

#include <QMargins>
#include <QRect>
#include <vector>

#include "support/Options.h"

class QWidget;

// The main window's placement as the options keep it.
using WindowPlacement = decltype(localOptions_t::mainForm);

// bounds: a window's client area; frame: the margins its frame (title bar, borders) adds.
// False when the frame touches none of the screens' available areas (a monitor that has gone):
// the saved placement is then not used. Otherwise *fitted is the client area of the frame
// shrunk to fit the area it overlaps most and moved inside it, so that the title bar and every
// edge of the window can be reached.
bool FitPlacement(const QRect& bounds, const std::vector<QRect>& areas, QRect* fitted,
                  const QMargins& frame = QMargins());

// Puts window where placement says (fitted into today's screens, in its stored state); a
// window never placed, or placed on no screen any more, keeps its designed size unless the
// screen is smaller than that (a large scale factor): then it fills the screen.
void RestoreWindowPlacement(QWidget& window, const WindowPlacement& placement);
// Once the window is shown and its frame known: moves a normal window whose frame is not
// inside the screens (its title bar above the top) back into them.
void KeepFrameOnScreen(QWidget& window);
// The window's state and its bounds in the normal state, for the next run; bounds whose frame
// is off the screens are stored fitted into them, and bounds on no screen are not stored.
void StoreWindowPlacement(const QWidget& window, WindowPlacement& placement);

// How the folder tree, the file list and the preview pane beside them share a width.
struct PaneNeeds {
    int treeLeast = 0;  // the tree's names still readable
    int treeWant = 0;   // the tree's width as the user left it (or its whole names)
    int listNeed = 0;   // the list's Filename, Offset, Size and Checksum columns in full
    int paneLeast = 0;  // the pane's tools whole (the pane is never narrower)
    int paneWant = 0;   // the pane's width as the user left it
};
struct PaneWidths {
    int tree = 0;
    int list = 0;
    int pane = 0;
};
// The widths in `total`, given out in this order: the pane its least and the tree its least,
// then the list up to its need, the tree up to its want, the pane up to its want, and the rest
// to the list. So the list gets its columns first, and no width saved at another scale or in a
// larger window takes them from it; what cannot be given is taken from the list first, from
// the tree next.
PaneWidths ShareWidths(int total, const PaneNeeds& needs);
