#include "ui/Textview.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

// The margin beside the text that shows each line's number.
class TLineNumbers : public QWidget {
  public:
    explicit TLineNumbers(TTextView* owner) : QWidget(owner), view(owner) {}
    QSize sizeHint() const override { return QSize(view->NumberWidth(), 0); }

  protected:
    void paintEvent(QPaintEvent* event) override { view->PaintNumbers(event); }

  private:
    TTextView* view;
};

namespace {

// Characters laid out per turn of the event loop: a few milliseconds' work.
constexpr qsizetype kPieceChars = 64 * 1024;

}  // namespace

TTextView::TTextView(QWidget* parent)
    : QPlainTextEdit(parent),
      numbers(new TLineNumbers(this)),
      pieces(new QTimer(this)),
      trimming(new QTimer(this)) {
    pieces->setInterval(0);
    connect(pieces, &QTimer::timeout, this, &TTextView::AddPiece);
    trimming->setInterval(0);
    connect(trimming, &QTimer::timeout, this, &TTextView::TrimRetired);
    setObjectName("TextView_Preview");
    setReadOnly(true);
    // Nothing here is edited: no undo steps for the text as it is put in piece by piece.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateMargin(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& area, int dy) {
        if (dy != 0) {
            numbers->scroll(0, dy);
        } else {
            numbers->update(0, area.y(), numbers->width(), area.height());
        }
    });
    UpdateMargin();
}

TTextView::~TTextView() = default;

void TTextView::SetTextInPieces(const QString& text) {
    pieces->stop();
    pending = text;
    next = 0;
    LetGoOfDocument();
    AddPiece();
}

// Emptying a document of a few MiB at once (clear(), or deleting it) holds the window up for a
// tenth of a second. A long text's document is swapped for a new one instead, and emptied from
// the event loop a piece at a time while nothing shows it.
void TTextView::LetGoOfDocument() {
    QTextDocument* old = document();
    if (old->characterCount() <= kPieceChars) {
        clear();
        return;
    }
    auto* fresh = new QTextDocument(this);
    fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh));
    fresh->setDefaultFont(old->defaultFont());
    fresh->setDefaultTextOption(old->defaultTextOption());
    fresh->setDocumentMargin(old->documentMargin());
    fresh->setUndoRedoEnabled(false);
    // Without a parent the old one is not deleted by setDocument.
    old->setParent(nullptr);
    setDocument(fresh);
    retired.emplace_back(old);
    trimming->start();
}

void TTextView::TrimRetired() {
    if (retired.empty()) {
        trimming->stop();
        return;
    }
    QTextDocument* document = retired.back().get();
    // Taken from the end, so that no block is moved.
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    const int end = cursor.position();
    if (end > kPieceChars) {
        cursor.setPosition(end - static_cast<int>(kPieceChars), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return;
    }
    retired.pop_back();
}

void TTextView::AddPiece() {
    if (next >= pending.size()) {
        pieces->stop();
        pending.clear();
        next = 0;
        return;
    }
    // Whole lines where there is a line end near the piece's end.
    qsizetype end = std::min(pending.size(), next + kPieceChars);
    if (end < pending.size()) {
        const qsizetype lineEnd = pending.lastIndexOf(QLatin1Char('\n'), end - 1);
        if (lineEnd > next) end = lineEnd + 1;
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(pending.mid(next, end - next));
    next = end;
    if (next < pending.size()) {
        pieces->start();
    } else {
        pending.clear();
        next = 0;
        pieces->stop();
        moveCursor(QTextCursor::Start);
    }
}

int TTextView::NumberWidth() const {
    int digits = 1;
    for (int count = std::max(1, blockCount()); count >= 10; count /= 10) ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void TTextView::UpdateMargin() {
    setViewportMargins(NumberWidth(), 0, 0, 0);
}

void TTextView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    numbers->setGeometry(QRect(area.left(), area.top(), NumberWidth(), area.height()));
}

void TTextView::PaintNumbers(QPaintEvent* event) {
    QPainter painter(numbers);
    painter.fillRect(event->rect(), palette().alternateBase());
    painter.setPen(palette().placeholderText().color());
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top()) {
            painter.drawText(0, top, numbers->width() - 4, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top += height;
    }
}
