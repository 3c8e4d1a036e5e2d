// A text in the preview pane: read-only, with line numbers in a margin, drawn row by row from
// a TextRows (lines cut into rows of at most TextRows::kRowBytes bytes; a row that goes on a
// line has no number). Only the rows on screen are laid out, so a text of any length or line
// length shows at once and costs little beyond its bytes and 4 bytes a row. Text can be
// selected with the mouse or the keyboard and copied.
#pragma once

#include <QAbstractScrollArea>
#include <algorithm>
#include <memory>

#include "support/Textrows.h"

class TTextView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit TTextView(QWidget* parent = nullptr);
    ~TTextView() override;

    // Shows rows (made off the GUI thread; null or empty for nothing), from the top.
    void SetRows(std::shared_ptr<const TextRows> rows);
    const TextRows* Rows() const { return rows.get(); }
    // The whole text, and the selected part (UTF-8 bytes turned into text).
    QString PlainText() const;
    QString SelectedText() const;
    // Selects the bytes [from, to) of the text (clamped); SelectAll selects everything.
    void Select(size_t from, size_t to);
    void SelectAll();
    // Selects [from, to) and scrolls so that its start is on screen.
    void Reveal(size_t from, size_t to);
    // The selection as bytes of the text: where it starts and ends.
    size_t SelectionStart() const { return std::min(anchor, caret); }
    size_t SelectionEnd() const { return std::max(anchor, caret); }
    // Puts the selection on the clipboard.
    void Copy() const;
    // The first row on screen.
    size_t FirstShownRow() const;
    // The margin's width for the current line count.
    int NumberWidth() const;
    // A row as drawn: tabs out to columns of 8, control characters as their pictures.
    static QString ShownRow(std::string_view row);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int RowHeight() const;
    int RowsOnScreen() const;
    void UpdateScrollBars();
    // The byte of the text under a point of the viewport.
    size_t OffsetAt(const QPoint& point) const;

    std::shared_ptr<const TextRows> rows;
    size_t anchor = 0;  // the selection runs from anchor to caret (bytes of the text)
    size_t caret = 0;
};
