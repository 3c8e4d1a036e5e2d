// A text in the preview pane: read-only, not wrapped, with line numbers in a margin.
#pragma once

#include <QPlainTextEdit>
#include <memory>
#include <vector>

class QTimer;

class TTextView : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit TTextView(QWidget* parent = nullptr);
    ~TTextView() override;
    // The margin's width for the current line count.
    int NumberWidth() const;
    // Replaces the text with text, laid out piece by piece from the event loop so that a long
    // text never holds up the window; the first piece is shown at once.
    void SetTextInPieces(const QString& text);
    // Pieces of the text are still to come.
    bool Loading() const { return next < pending.size(); }
    // The document of an earlier long text is still being emptied.
    bool LettingGo() const { return !retired.empty(); }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class TLineNumbers;
    void PaintNumbers(QPaintEvent* event);
    void UpdateMargin();

    void AddPiece();
    void LetGoOfDocument();
    void TrimRetired();

    QWidget* numbers;
    QString pending;
    qsizetype next = 0;
    QTimer* pieces;
    // Documents of earlier long texts, emptied piece by piece and then deleted.
    std::vector<std::unique_ptr<QTextDocument>> retired;
    QTimer* trimming;
};
