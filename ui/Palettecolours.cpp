/*
 * Derives colours and icon tints from a palette. Blend mixes two palette colours for the gallery
 * background and for placeholder text, and FollowPalette puts the latter into a field. PaletteIcon
 * wraps an icon in an engine that draws it through the base icon, tests whether the result is
 * grey, and if so recolours it. The engine reads the application palette at each drawing, while
 * the colours FollowPalette sets stay as computed until it is called again.
 */
#include "ui/Palettecolours.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

namespace {

QColor Blend(const QColor& from, const QColor& to, double share) {
    // A share of 0 gives from, 1 gives to. The mix lies between two values that are not negative,
    // so adding 0.5 and truncating rounds it: 255 towards 0 by a third gives 170.
    const auto mix = [share](int a, int b) { return static_cast<int>(a + (b - a) * share + 0.5); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

// True when every visible pixel is a shade of grey: a symbolic icon.
bool IsOneColour(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        // Reads plain 32-bit pixels, so the caller must convert to ARGB32 first; premultiplied
        // values would make the colour differences look smaller.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            // Nearly transparent pixels show too little colour to judge. An image with no others
            // counts as one colour.
            if (qAlpha(p) < 16) continue;
            const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
            if (high - low > 24) return false;
        }
    }
    return true;
}

class TPaletteIconEngine : public QIconEngine {
  public:
    explicit TPaletteIconEngine(const QIcon& icon) : base(icon) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // size is in device pixels.
        const QPixmap drawn = base.pixmap(size, QIcon::Normal, state);
        // The icon was drawn in Normal mode, so the test does not see a disabled or selected look;
        // for a grey icon the mode comes in below, through the palette colour.
        QImage image = drawn.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || !IsOneColour(image.convertToFormat(QImage::Format_ARGB32))) {
            return base.pixmap(size, mode, state);
        }
        const QPalette palette = QApplication::palette();
        const QPalette::ColorGroup group =
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        const QPalette::ColorRole role =
            mode == QIcon::Selected ? QPalette::HighlightedText : QPalette::WindowText;
        {
            // The block ends the painter before the image is turned into a pixmap.
            QPainter painter(&image);
            // SourceIn keeps each pixel's alpha and replaces its colour, so smooth edges survive.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), palette.color(group, role));
        }
        QPixmap tinted = QPixmap::fromImage(image);
        tinted.setDevicePixelRatio(scale);
        return tinted;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap shown = scaledPixmap(rect.size() * ratio, mode, state, ratio);
        // scaledPixmap sets no ratio on icons of several colours, so it is set here for both
        // kinds. A 16 by 16 rect at ratio 2 asks for 32 by 32 pixels.
        shown.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, shown);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return base.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return base.availableSizes(mode, state);
    }
    QString iconName() override { return base.name(); }
    bool isNull() override { return base.isNull(); }
    QString key() const override { return QStringLiteral("TPaletteIconEngine"); }
    QIconEngine* clone() const override { return new TPaletteIconEngine(base); }

  private:
    QIcon base;
};

}  // namespace

QColor GalleryBackground(const QPalette& palette) {
    return Blend(palette.color(QPalette::Base), palette.color(QPalette::Text), 1.0 / 3);
}

QColor ReadablePlaceholder(const QPalette& palette) {
    return Blend(palette.color(QPalette::Text), palette.color(QPalette::Base), 0.45);
}

void FollowPalette(QWidget* field) {
    // From the parent's palette: the field's own holds the colour set before.
    QPalette palette = field->parentWidget() ? field->parentWidget()->palette() : field->palette();
    QPalette own = field->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // ReadablePlaceholder reads the current group, so each group is made current in turn to
        // get its own colour.
        palette.setCurrentColorGroup(group);
        own.setColor(group, QPalette::PlaceholderText, ReadablePlaceholder(palette));
    }
    field->setPalette(own);
}

QIcon PaletteIcon(const QIcon& icon) {
    if (icon.isNull()) return icon;
    // The new QIcon owns the engine and deletes it.
    return QIcon(new TPaletteIconEngine(icon));
}
