#include "ui/Textview.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace {

constexpr int kTabColumns = 8;
constexpr int kMarginPadding = 8;

}  // namespace

TTextView::TTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("TextView_Preview");
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    UpdateScrollBars();
}

TTextView::~TTextView() = default;

void TTextView::SetRows(std::shared_ptr<const TextRows> shown) {
    rows = std::move(shown);
    anchor = caret = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    UpdateScrollBars();
    viewport()->update();
}

QString TTextView::PlainText() const {
    return rows ? QString::fromStdString(rows->Text()) : QString();
}

QString TTextView::SelectedText() const {
    if (!rows) return QString();
    const size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    return QString::fromUtf8(rows->Text().data() + from, static_cast<qsizetype>(to - from));
}

void TTextView::Select(size_t from, size_t to) {
    const size_t size = rows ? rows->Text().size() : 0;
    anchor = std::min(from, size);
    caret = std::min(to, size);
    viewport()->update();
}

void TTextView::Reveal(size_t from, size_t to) {
    Select(from, to);
    if (!rows || rows->RowCount() == 0) return;
    const size_t row = rows->RowAt(std::min(from, rows->Text().size()));
    const size_t first = FirstShownRow();
    const size_t shown = static_cast<size_t>(RowsOnScreen());
    if (row < first || row >= first + shown) {
        // A third of the screen above it, as a find in a text shows its hit.
        const size_t top = row > shown / 3 ? row - shown / 3 : 0;
        verticalScrollBar()->setValue(static_cast<int>(std::min<size_t>(top, INT_MAX)));
    }
    // The hit's column within the row, as far left as it goes.
    const std::string_view text = rows->Text();
    const size_t start = rows->RowStart(row);
    const QString before = ShownRow(text.substr(start, std::min(from, text.size()) - start));
    const int x = fontMetrics().horizontalAdvance(before);
    QScrollBar* bar = horizontalScrollBar();
    if (x < bar->value() || x > bar->value() + viewport()->width() - NumberWidth() - 40) {
        bar->setValue(std::max(0, x - viewport()->width() / 3));
    }
}

void TTextView::SelectAll() {
    Select(0, rows ? rows->Text().size() : 0);
}

void TTextView::Copy() const {
    if (anchor != caret) QApplication::clipboard()->setText(SelectedText());
}

size_t TTextView::FirstShownRow() const {
    return static_cast<size_t>(std::max(0, verticalScrollBar()->value()));
}

int TTextView::RowHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

int TTextView::RowsOnScreen() const {
    return std::max(1, viewport()->height() / RowHeight());
}

int TTextView::NumberWidth() const {
    int digits = 1;
    for (size_t count = rows ? std::max<size_t>(1, rows->LineCount()) : 1; count >= 10;
         count /= 10) {
        ++digits;
    }
    return kMarginPadding + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

QString TTextView::ShownRow(std::string_view row) {
    const QString text = QString::fromUtf8(row.data(), static_cast<qsizetype>(row.size()));
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\t') {
            do shown += QLatin1Char(' ');
            while (shown.size() % kTabColumns != 0);
        } else if (u < 0x20) {
            shown += QChar(static_cast<char16_t>(0x2400 + u));  // the control pictures
        } else if (u == 0x7F) {
            shown += QChar(static_cast<char16_t>(0x2421));
        } else {
            shown += c;
        }
    }
    return shown;
}

void TTextView::UpdateScrollBars() {
    const size_t count = rows ? rows->RowCount() : 0;
    const int shown = RowsOnScreen();
    const size_t maximum = count > static_cast<size_t>(shown) ? count - shown : 0;
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<size_t>(maximum, INT_MAX)));
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setSingleStep(1);
    // The widest row at the width of its bytes (a fixed font; tabs may take a little more).
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    const qint64 textWidth =
        static_cast<qint64>(rows ? rows->WidestRow() : 0) * charWidth + charWidth;
    const qint64 room = viewport()->width() - NumberWidth();
    horizontalScrollBar()->setRange(
        0, static_cast<int>(std::clamp<qint64>(textWidth - room, 0, qint64{INT_MAX})));
    horizontalScrollBar()->setPageStep(static_cast<int>(std::max<qint64>(1, room)));
    horizontalScrollBar()->setSingleStep(charWidth);
}

void TTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) UpdateScrollBars();
}

void TTextView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int height = RowHeight();
    const int margin = NumberWidth();
    const int ascent = fontMetrics().ascent();
    const QRect area = viewport()->rect();
    painter.fillRect(area, palette().base());
    painter.fillRect(QRect(0, 0, margin, area.height()), palette().alternateBase());
    if (!rows) return;
    const size_t first = FirstShownRow();
    const size_t last = std::min(rows->RowCount(), first + static_cast<size_t>(RowsOnScreen()) + 1);
    const size_t from = std::min(anchor, caret), to = std::max(anchor, caret);
    const int x0 = margin + 2 - horizontalScrollBar()->value();
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    for (size_t k = first; k < last; ++k) {
        const int y = static_cast<int>(k - first) * height;
        if (!rows->Continues(k)) {
            painter.setPen(palette().placeholderText().color());
            painter.drawText(QRect(0, y, margin - 4, height), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(static_cast<qulonglong>(rows->LineOf(k) + 1)));
        }
        painter.save();
        painter.setClipRect(QRect(margin, y, area.width() - margin, height));
        const std::string_view row = rows->Row(k);
        const size_t start = rows->RowStart(k);
        // The selected part of the row, drawn over a highlight.
        if (from < to && from <= start + row.size() && to > start) {
            const size_t a = std::max(from, start) - start;
            const size_t b = std::min(to, start + row.size()) - start;
            const int left = fontMetrics().horizontalAdvance(ShownRow(row.substr(0, a)));
            int right = fontMetrics().horizontalAdvance(ShownRow(row.substr(0, b)));
            // A selected line end shows as a little room after the row.
            if (to > start + row.size()) right += fontMetrics().horizontalAdvance(QLatin1Char(' '));
            painter.fillRect(QRect(x0 + left, y, std::max(1, right - left), height),
                             palette().highlight());
        }
        painter.setPen(palette().text().color());
        // A long row is drawn from a little left of the view to a little past it.
        const QString shown = ShownRow(row);
        const int visible = (area.width() - margin) / std::max(1, charWidth) + 8;
        const int column = std::max(0, horizontalScrollBar()->value() / std::max(1, charWidth) - 4);
        if (shown.size() > 2 * visible && column < shown.size()) {
            const int x = x0 + fontMetrics().horizontalAdvance(shown.left(column));
            painter.drawText(x, y + ascent, shown.mid(column, visible));
        } else {
            painter.drawText(x0, y + ascent, shown);
        }
        painter.restore();
    }
}

size_t TTextView::OffsetAt(const QPoint& point) const {
    if (!rows || rows->RowCount() == 0) return 0;
    const size_t k = std::min(rows->RowCount() - 1,
                              FirstShownRow() + static_cast<size_t>(std::max(0, point.y())) /
                                                    static_cast<size_t>(RowHeight()));
    const std::string_view row = rows->Row(k);
    const int x = point.x() - (NumberWidth() + 2 - horizontalScrollBar()->value());
    // The first character whose middle lies right of x, walking the row once.
    size_t at = 0;
    int left = 0;
    int column = 0;
    while (at < row.size()) {
        size_t next = at + 1;
        while (next < row.size() && (static_cast<uint8_t>(row[next]) & 0xC0) == 0x80) ++next;
        QString piece;
        if (row[at] == '\t') {
            piece = QString(kTabColumns - column % kTabColumns, QLatin1Char(' '));
        } else {
            piece = ShownRow(row.substr(at, next - at));
        }
        const int width = fontMetrics().horizontalAdvance(piece);
        if (x < left + width / 2) break;
        left += width;
        column += static_cast<int>(piece.size());
        at = next;
    }
    return rows->RowStart(k) + at;
}

void TTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    caret = OffsetAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor = caret;
    viewport()->update();
}

void TTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    caret = OffsetAt(event->position().toPoint());
    viewport()->update();
}

void TTextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
        verticalScrollBar()->setValue(0);
    } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        QAbstractScrollArea::keyPressEvent(event);  // arrows and pages scroll
    }
}
