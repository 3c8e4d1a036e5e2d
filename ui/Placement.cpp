#include "ui/Placement.h"

#include <algorithm>

bool FitPlacement(const QRect& bounds, const std::vector<QRect>& areas, QRect* fitted) {
    const QRect* best = nullptr;
    long long bestOverlap = -1;
    for (const QRect& area : areas) {
        if (!area.intersects(bounds)) continue;
        const QRect overlap = area.intersected(bounds);
        const long long size = static_cast<long long>(overlap.width()) * overlap.height();
        if (size > bestOverlap) {
            bestOverlap = size;
            best = &area;
        }
    }
    if (!best) return false;
    const int width = std::min(bounds.width(), best->width());
    const int height = std::min(bounds.height(), best->height());
    const int left = std::clamp(bounds.left(), best->left(), best->right() - width + 1);
    const int top = std::clamp(bounds.top(), best->top(), best->bottom() - height + 1);
    *fitted = QRect(left, top, width, height);
    return true;
}
