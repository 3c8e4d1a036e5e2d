// A text in the preview pane: read-only, not wrapped, with line numbers in a margin.
#pragma once

#include <QPlainTextEdit>

class TTextView : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TTextView(QWidget* parent = nullptr);
    // The margin's width for the current line count.
    int NumberWidth() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class TLineNumbers;
    void PaintNumbers(QPaintEvent* event);
    void UpdateMargin();

    QWidget* numbers;
};
