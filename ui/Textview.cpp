#include "ui/Textview.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>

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

TTextView::TTextView(QWidget* parent) : QPlainTextEdit(parent), numbers(new TLineNumbers(this)) {
    setObjectName("TextView_Preview");
    setReadOnly(true);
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
