// A one-line text of the status bar that gives way when the bar is short of room: it shows
// as much of its text as fits, whole characters only, ending in "…", with the full text in its
// tooltip; its minimum width is a few characters of its font, so that the bar's other parts
// keep their room.
#pragma once

#include <QFrame>
#include <QString>

class TElidedLabel : public QFrame {
    Q_OBJECT
  public:
    // minimumChars: how many characters of the font it keeps at least (fewer when its text
    // is shorter).
    explicit TElidedLabel(int minimumChars, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return full; }
    // The text as drawn at the current width: the whole text, or its start ending in "…".
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void UpdateToolTip();

    QString full;
    int minimumChars;
};
