#include "ui/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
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

void RestoreWindowPlacement(QWidget& window, const WindowPlacement& placement) {
    bool placed = false;
    if (placement.WindowState != -1) {
        Qt::WindowStates state = Qt::WindowNoState;
        if (placement.WindowState == 1) state = Qt::WindowMinimized;
        if (placement.WindowState == 2) state = Qt::WindowMaximized;
        window.setWindowState(state);
        // Bounds on no screen any more (a monitor that has gone) would hide the window; bounds
        // larger than the screen are fitted into its available area.
        const QRect bounds(placement.left, placement.top, placement.width, placement.height);
        std::vector<QRect> areas;
        for (const QScreen* screen : QGuiApplication::screens()) {
            areas.push_back(screen->availableGeometry());
        }
        QRect fitted;
        placed = FitPlacement(bounds, areas, &fitted);
        if (placed) window.setGeometry(fitted);
        // Here the bounds only set where the window returns to; the state stays.
        if (state != Qt::WindowNoState) window.setWindowState(state);
    }
    const QScreen* home = window.screen();
    if (!placed && home) {
        const QSize area = home->availableGeometry().size();
        if (window.width() > area.width() || window.height() > area.height()) {
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        }
    }
}

void StoreWindowPlacement(const QWidget& window, WindowPlacement& placement) {
    const Qt::WindowStates state = window.windowState();
    placement.WindowState = 0;
    if (state & Qt::WindowMinimized) placement.WindowState = 1;
    if (state & Qt::WindowMaximized) placement.WindowState = 2;
    const QRect bounds = window.geometry();
    placement.top = bounds.top();
    placement.left = bounds.left();
    placement.width = bounds.width();
    placement.height = bounds.height();
}
