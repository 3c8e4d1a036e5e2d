#include "ui/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

std::vector<QRect> AvailableAreas() {
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(screen->availableGeometry());
    }
    return areas;
}

// What the window's frame adds around its client area; none before the window is shown.
QMargins FrameOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

}  // namespace

bool FitPlacement(const QRect& bounds, const std::vector<QRect>& areas, QRect* fitted,
                  const QMargins& frame) {
    const QRect outer = bounds.marginsAdded(frame);
    const QRect* best = nullptr;
    long long bestOverlap = -1;
    for (const QRect& area : areas) {
        if (!area.intersects(outer)) continue;
        const QRect overlap = area.intersected(outer);
        const long long size = static_cast<long long>(overlap.width()) * overlap.height();
        if (size > bestOverlap) {
            bestOverlap = size;
            best = &area;
        }
    }
    if (!best) return false;
    const int horizontal = frame.left() + frame.right();
    const int vertical = frame.top() + frame.bottom();
    // The frame shrinks to the area; the client keeps a pixel at least.
    const int width = std::min(outer.width(), std::max(best->width(), horizontal + 1));
    const int height = std::min(outer.height(), std::max(best->height(), vertical + 1));
    const int left = std::clamp(outer.left(), best->left(), best->right() - width + 1);
    const int top = std::clamp(outer.top(), best->top(), best->bottom() - height + 1);
    *fitted = QRect(left, top, width, height).marginsRemoved(frame);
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
        // larger than the screen are fitted into its available area, the frame with them.
        const QRect bounds(placement.left, placement.top, placement.width, placement.height);
        QRect fitted;
        placed = FitPlacement(bounds, AvailableAreas(), &fitted, FrameOf(window));
        if (placed) window.setGeometry(fitted);
        // Here the bounds only set where the window returns to; the state stays.
        if (state != Qt::WindowNoState) window.setWindowState(state);
    }
    const QScreen* home = window.screen();
    if (!placed && home) {
        // The designed size, or the least the window's contents take, when the screen is
        // smaller: then the window fills it.
        const QSize area = home->availableGeometry().size();
        const QSize least = window.size().expandedTo(window.minimumSizeHint());
        if (least.width() > area.width() || least.height() > area.height()) {
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        }
    }
}

void KeepFrameOnScreen(QWidget& window) {
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    QRect fitted;
    if (FitPlacement(window.geometry(), AvailableAreas(), &fitted, FrameOf(window)) &&
        fitted != window.geometry()) {
        window.setGeometry(fitted);
    }
}

void StoreWindowPlacement(const QWidget& window, WindowPlacement& placement) {
    const Qt::WindowStates state = window.windowState();
    const QRect bounds = window.geometry();
    const QMargins frame = state == Qt::WindowNoState ? FrameOf(window) : QMargins();
    QRect fitted;
    if (!bounds.isValid() || !FitPlacement(bounds, AvailableAreas(), &fitted, frame)) return;
    placement.WindowState = 0;
    if (state & Qt::WindowMinimized) placement.WindowState = 1;
    if (state & Qt::WindowMaximized) placement.WindowState = 2;
    placement.top = fitted.top();
    placement.left = fitted.left();
    placement.width = fitted.width();
    placement.height = fitted.height();
}

PaneWidths ShareWidths(int total, const PaneNeeds& needs) {
    PaneWidths w;
    int left = std::max(total, 0);
    const auto give = [&left](int& to, int upTo) {
        const int given = std::clamp(upTo - to, 0, left);
        to += given;
        left -= given;
    };
    give(w.pane, needs.paneLeast);
    give(w.tree, needs.treeLeast);
    give(w.list, needs.listNeed);
    give(w.tree, std::max(needs.treeWant, needs.treeLeast));
    give(w.pane, std::max(needs.paneWant, needs.paneLeast));
    w.list += left;
    return w;
}
