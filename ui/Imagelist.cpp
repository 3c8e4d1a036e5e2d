#include "ui/Imagelist.h"

#include <QIcon>
#include <QImage>

#include "images/Bitmap.h"
#include "images/Bitmaphelpers.h"

int TImageList::Add(const QImage& image) {
    QImage sized = image;
    // The list's size in device-independent pixels: an image drawn for a high-density screen
    // (an icon at scale 2) keeps its ratio and its sharpness.
    const qreal ratio = sized.isNull() ? 1.0 : sized.devicePixelRatio();
    const int w = qRound(width * ratio);
    const int h = qRound(height * ratio);
    if (!sized.isNull() && (sized.width() != w || sized.height() != h)) {
        sized = sized.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        sized.setDevicePixelRatio(ratio);
    }
    if (sized.isNull()) {
        sized = QImage(width, height, QImage::Format_ARGB32);
        sized.fill(Qt::transparent);
    }
    images.push_back(QPixmap::fromImage(sized));
    return Count() - 1;
}

int TImageList::Add(const QPixmap& pixmap) {
    return Add(pixmap.toImage());
}

int TImageList::AddPixmap(const QPixmap& pixmap) {
    images.push_back(pixmap);
    return Count() - 1;
}

int TImageList::AddIcon(const QIcon& icon) {
    return Add(icon.pixmap(width, height).toImage());
}

int TImageList::AddBitmap(const Bitmap& bitmap) {
    if (bitmap.Empty() || bitmap.Format() != PixelFormat::pf32bit) return Add(QImage());
    // The view only looks at the bitmap's pixels, and a pixmap made of it would still view
    // them: the list keeps a copy of its own.
    const bool anyAlpha = !HasNoAlpha(bitmap);
    const QImage view(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                      anyAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return Add(view.copy());
}

void TImageList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    images.erase(images.begin() + index);
}

const QPixmap& TImageList::Image(int index) const {
    if (index < 0 || index >= Count()) return none;
    return images[static_cast<size_t>(index)];
}
