// Where a window saved in an earlier run goes now: the screens may have changed since.
#pragma once

#include <QRect>
#include <vector>

// False when bounds touch none of the screens' available areas (a monitor that has gone):
// the saved placement is then not used. Otherwise *fitted is bounds shrunk to fit the area
// it overlaps most and moved inside it, so every edge of the window can be reached.
bool FitPlacement(const QRect& bounds, const std::vector<QRect>& areas, QRect* fitted);
