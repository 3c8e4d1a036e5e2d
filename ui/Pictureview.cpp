/*
 * Shows one picture with zoom, dragging, a choice of background and a view of single channels.
 * source holds the image as given and shown the version drawn, which UpdateShown must rebuild
 * whenever source, channel or alpha changes. The picture covers laidOut times zoom, with its top
 * left corner at origin in widget coordinates. fitted tells whether a resize recomputes zoom and
 * origin: zooming, dragging and SetView turn it off, Fit and a new draft turn it on.
 */
#include "ui/Pictureview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The limits also keep zoom above zero, which the divisions in SetZoom and ZoomAt need.
constexpr double kMinZoom = 1.0 / 64;
constexpr double kMaxZoom = 64;
constexpr int kCheckerSquare = 8;

QBrush CheckerBrush() {
    QPixmap tile(2 * kCheckerSquare, 2 * kCheckerSquare);
    tile.fill(QColor(0xCC, 0xCC, 0xCC));
    QPainter painter(&tile);
    const QColor light(0xFF, 0xFF, 0xFF);
    // Two light squares on the diagonal of a 16 by 16 grey tile form the checkerboard when the
    // tile repeats.
    painter.fillRect(0, 0, kCheckerSquare, kCheckerSquare, light);
    painter.fillRect(kCheckerSquare, kCheckerSquare, kCheckerSquare, kCheckerSquare, light);
    return QBrush(tile);
}

}  // namespace

QImage ShownPicture(const QImage& source, TPictureChannel channel, bool alpha) {
    if (source.isNull()) return source;
    // The alpha setting counts only for All; a single channel is always rewritten and comes out
    // opaque.
    if (channel == TPictureChannel::All && (alpha || !source.hasAlphaChannel())) return source;
    // In this format the colours are not multiplied by alpha, so transparent pixels do not come
    // out darker than they are.
    const QImage in = source.format() == QImage::Format_ARGB32
                          ? source
                          : source.convertToFormat(QImage::Format_ARGB32);
    QImage out(in.size(), QImage::Format_RGB32);
    // One byte of each 32-bit pixel (blue, green, red, alpha in memory) as grey, or the colours
    // as they are with the alpha ignored.
    const int shift = channel == TPictureChannel::Blue    ? 0
                      : channel == TPictureChannel::Green ? 8
                      : channel == TPictureChannel::Red   ? 16
                                                          : 24;
    for (int y = 0; y < in.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (channel == TPictureChannel::All) {
            for (int x = 0; x < in.width(); ++x) to[x] = 0xFF000000u | from[x];
            continue;
        }
        for (int x = 0; x < in.width(); ++x) {
            // Pixel 0x80FF4020 viewed as Green, shift 8, gives 0x40 and is written as 0xFF404040.
            const unsigned v = (from[x] >> shift) & 0xFF;
            to[x] = 0xFF000000u | (v << 16) | (v << 8) | v;
        }
    }
    return out;
}

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {
    setObjectName("PictureView_Preview");
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(32, 32);
}

void TPictureView::SetPicture(const QImage& picture) {
    // Compared before the old state is overwritten. If the user zoomed a draft laid out at 1024 by
    // 1024, a picture of that size keeps zoom and origin; a view that is still fitted is fitted
    // anew.
    const bool sameLayout = !source.isNull() && laidOut == picture.size() && !fitted;
    source = picture;
    laidOut = picture.size();
    UpdateShown();
    if (sameLayout) {
        // The picture that follows its draft (or another plane of its size) keeps the view.
        update();
        return;
    }
    fitted = true;
    ApplyFit();
    update();
}

void TPictureView::SetDraft(const QImage& draft, const QSize& size) {
    source = draft;
    // The draft may have fewer pixels than size, as paintEvent stretches it: 256 by 256 pixels
    // laid out at 1024 by 1024 cover 512 by 512 at zoom 0.5.
    laidOut = size;
    UpdateShown();
    fitted = true;
    ApplyFit();
    update();
}

void TPictureView::Clear() {
    // With source empty, the next SetPicture starts fitted. The channel, alpha and background
    // settings stay.
    source = QImage();
    shown = QImage();
    laidOut = QSize();
    update();
}

void TPictureView::UpdateShown() {
    // Drawn as it is: the painter converts only the pixels it samples, where converting the
    // whole picture to premultiplied alpha first would take longer than decoding it.
    shown = ShownPicture(source, channel, alpha);
}

void TPictureView::SetBackground(TPictureBackground value) {
    background = value;
    update();
}

void TPictureView::SetChannel(TPictureChannel value) {
    if (channel == value) return;
    channel = value;
    UpdateShown();
    update();
}

void TPictureView::SetAlpha(bool on) {
    if (alpha == on) return;
    alpha = on;
    UpdateShown();
    update();
}

void TPictureView::Fit() {
    fitted = true;
    ApplyFit();
    update();
}

void TPictureView::ApplyFit() {
    if (source.isNull() || width() < 1 || height() < 1) return;
    const double fit = std::min(static_cast<double>(width()) / source.width(),
                                static_cast<double>(height()) / source.height());
    zoom = std::clamp(fit, kMinZoom, kMaxZoom);
    origin =
        QPointF((width() - source.width() * zoom) / 2, (height() - source.height() * zoom) / 2);
    emit ZoomChanged(zoom);
}

void TPictureView::SetZoom(double value) {
    // Around the view's centre.
    const double factor = value / zoom;
    ZoomAt(factor, QPointF(width() / 2.0, height() / 2.0));
}

void TPictureView::SetView(double value, const QPointF& at) {
    zoom = std::clamp(value, kMinZoom, kMaxZoom);
    // Taken as given, even when the zoom was clamped: unlike ZoomAt, no point of the picture is
    // held in place.
    origin = at;
    fitted = false;
    update();
    emit ZoomChanged(zoom);
}

void TPictureView::ZoomAt(double factor, const QPointF& position) {
    // Clamped first, so that origin follows the real change and the picture stands still at a
    // limit. From zoom 1 to 2 at position 100 with origin 40, origin becomes 100 - 60 * 2 = -20,
    // and picture point 60 is still at 100.
    const double next = std::clamp(zoom * factor, kMinZoom, kMaxZoom);
    // The picture's point under the position stays there.
    origin = position - (position - origin) * (next / zoom);
    zoom = next;
    fitted = false;
    update();
    emit ZoomChanged(zoom);
}

void TPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (shown.isNull()) return;
    const QRectF target(origin, QSizeF(laidOut.width() * zoom, laidOut.height() * zoom));
    switch (background) {
        case TPictureBackground::Checkerboard:
            // The squares start at the picture's corner, so they move with it during a drag.
            painter.setBrushOrigin(target.topLeft());
            painter.fillRect(target, CheckerBrush());
            break;
        case TPictureBackground::Black:
            painter.fillRect(target, Qt::black);
            break;
        case TPictureBackground::White:
            painter.fillRect(target, Qt::white);
            break;
    }
    // Shrunk pictures are smoothed; enlarged ones show their pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          target.width() < shown.width() || target.height() < shown.height());
    painter.drawImage(target, shown);
}

void TPictureView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fitted) ApplyFit();
}

void TPictureView::wheelEvent(QWheelEvent* event) {
    if (source.isNull()) return;
    // A usual wheel notch is 120: one zooms by 1.25, two by 1.5625, a finer step of 30 by about
    // 1.06. Purely horizontal scrolling leaves y at 0.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    ZoomAt(std::pow(1.25, steps), event->position());
    event->accept();
}

void TPictureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || source.isNull()) return;
    dragging = true;
    dragFrom = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void TPictureView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) return;
    origin += event->position() - dragFrom;
    // The start moves along, so each event adds only the distance since the one before.
    dragFrom = event->position();
    // Otherwise the next resize would move a dragged picture back to its fitted place.
    fitted = false;
    update();
}

void TPictureView::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button does not end the drag.
    if (event->button() != Qt::LeftButton) return;
    dragging = false;
    unsetCursor();
}
