// A picture in the preview pane: fitted to the view or at any zoom, zoomed with the wheel around
// the cursor and panned by dragging, over a checkerboard, black or white, with alpha on or off
// or a single channel shown as grey.
#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

enum class TPictureBackground { Checkerboard, Black, White };
// Which channels show: all of them, or one as grey.
enum class TPictureChannel { All, Red, Green, Blue, Alpha };

// The picture as it is shown: source (32-bit ARGB, not premultiplied) with the channel chosen
// as grey (opaque), or with alpha ignored (opaque) when alpha is off. Shares source's pixels
// when nothing changes.
QImage ShownPicture(const QImage& source, TPictureChannel channel, bool alpha);

class TPictureView : public QWidget {
    Q_OBJECT
  public:
    explicit TPictureView(QWidget* parent = nullptr);

    // A new picture, shown fitted.
    void SetPicture(const QImage& picture);
    // A smaller draft of a picture of size, drawn stretched to it until SetPicture brings the
    // picture itself.
    void SetDraft(const QImage& draft, const QSize& size);
    // The size the picture is laid out at (the draft's picture's while a draft is shown).
    QSize LaidOutSize() const { return laidOut; }
    void Clear();
    const QImage& Picture() const { return source; }
    // The picture with the channel and alpha settings applied (what Save and Copy take).
    const QImage& Shown() const { return shown; }

    void SetBackground(TPictureBackground value);
    void SetChannel(TPictureChannel value);
    void SetAlpha(bool on);
    TPictureBackground Background() const { return background; }
    TPictureChannel Channel() const { return channel; }
    bool Alpha() const { return alpha; }

    // Fitted to the view (enlarged or shrunk, aspect kept, centred), or at a zoom (1 = 1:1).
    void Fit();
    void SetZoom(double zoom);
    // Zooms by factor keeping the picture's point under position (view coordinates) in place.
    void ZoomAt(double factor, const QPointF& position);
    // Shows the picture at zoom with its top left corner at origin (a view kept from before).
    void SetView(double zoom, const QPointF& origin);
    bool Fitted() const { return fitted; }
    double Zoom() const { return zoom; }
    // Where the picture's top left corner lies in the view.
    QPointF Origin() const { return origin; }

  signals:
    // The zoom changed (by the wheel, Fit, 1:1 or a resize while fitted).
    void ZoomChanged(double zoom);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void UpdateShown();
    void ApplyFit();

    QImage source;
    QImage shown;
    QSize laidOut;
    TPictureBackground background = TPictureBackground::Checkerboard;
    TPictureChannel channel = TPictureChannel::All;
    bool alpha = true;
    bool fitted = true;
    double zoom = 1;
    QPointF origin;
    bool dragging = false;
    QPointF dragFrom;
};
