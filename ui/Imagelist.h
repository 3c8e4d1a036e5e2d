// A list of images of one fixed size, addressed by index (list views, trees, tool bars).
#pragma once

#include <QPixmap>
#include <vector>

class Bitmap;
class QIcon;
class QImage;

class TImageList {
  public:
    TImageList(int imageWidth, int imageHeight) : width(imageWidth), height(imageHeight) {}

    int Width() const { return width; }
    int Height() const { return height; }
    int Count() const { return static_cast<int>(images.size()); }

    // Adds a copy of the image, scaled to the list's size when it has another; returns its index.
    int Add(const QImage& image);
    int Add(const QPixmap& pixmap);
    // A pixmap of the list's size in device-independent pixels (its device pixel ratio may be
    // above 1, for a sharp picture on a high-density screen), kept as it is.
    int AddPixmap(const QPixmap& pixmap);
    // The icon drawn at the list's size.
    int AddIcon(const QIcon& icon);
    // A 32-bit bitmap; one whose alpha bytes are all 0 carries no alpha and shows opaque.
    int AddBitmap(const Bitmap& bitmap);
    // Removes one image; the images after it move down by one. Out of range: nothing happens.
    void Delete(int index);
    void Clear() { images.clear(); }

    // The image, or a null pixmap when the index is out of range.
    const QPixmap& Image(int index) const;

  private:
    int width;
    int height;
    std::vector<QPixmap> images;
    QPixmap none;
};
