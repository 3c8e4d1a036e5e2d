/*
 * Shows binary data of a known size as rows of offset, hex pairs and characters, without holding
 * all of it, and parses typed offsets and hex byte strings. SetSize resets the view; from then on
 * scrolling, resizing and jumping lead to RequestShown, which emits NeedBytes when the block held
 * doesn't cover the rows on screen. The owner answers with SetBytes or SetFailure, and paintEvent
 * draws whatever is there. The vertical scroll bar counts lines, so its value is the one record of
 * the position.
 */
#include "ui/Hexview.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ui/Texts.h"

std::string FormatHexLine(uint64_t offset, const uint8_t* bytes, size_t count) {
    char text[32];
    std::snprintf(text, sizeof text, "%08llX ", static_cast<unsigned long long>(offset));
    std::string line = text;
    count = std::min<size_t>(count, THexView::kBytesPerLine);
    for (size_t i = 0; i < THexView::kBytesPerLine; ++i) {
        if (i == 8) line += ' ';
        if (i < count) {
            std::snprintf(text, sizeof text, " %02X", bytes[i]);
            line += text;
        } else {
            // Pads a short last line, so that its characters start in the same column as those of
            // a full one.
            line += "   ";
        }
    }
    line += "  ";
    for (size_t i = 0; i < count; ++i) {
        line += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
    }
    return line;
}

// Takes pairs of hex digits set apart by white space: "4D 5A" gives two bytes, while "4D5A", "4D
// 5" and a lone "4D" are refused. On false, *bytes keeps its old value.
bool ParseHexBytes(const std::string& text, std::string* bytes) {
    std::string parsed;
    size_t pairs = 0;
    for (size_t i = 0; i < text.size();) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const bool pair =
            i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            (i + 2 == text.size() || std::isspace(static_cast<unsigned char>(text[i + 2])));
        if (!pair) return false;
        parsed += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        ++pairs;
        i += 2;
    }
    if (pairs < 2) return false;
    *bytes = std::move(parsed);
    return true;
}

// Decimal unless marked as hex by a leading 0x or $ or a trailing h: "0x10", "$10" and "10h" all
// give 16, and a bare "FF" is refused. White space is dropped even between digits, so "1 000" is
// 1000.
bool ParseOffset(const std::string& typed, uint64_t* offset) {
    std::string text;
    for (char c : typed) {
        if (!std::isspace(static_cast<unsigned char>(c))) text += c;
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text = text.substr(2);
        base = 16;
    } else if (text.size() > 1 && text[0] == '$') {
        text = text.substr(1);
        base = 16;
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        text.pop_back();
        base = 16;
    }
    if (text.empty()) return false;
    uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        // Tested before multiplying, so value can't wrap; the largest result accepted is 2^63.
        if (value > ((uint64_t{1} << 63) - static_cast<uint64_t>(digit)) / base) return false;
        value = value * base + static_cast<uint64_t>(digit);
    }
    *offset = value;
    return true;
}

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("HexView_Preview");
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);
    // The painter takes the viewport's font while the measuring uses the widget's; the columns
    // line up only if both are the same.
    viewport()->setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        RequestShown();
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));
}

int THexView::LineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

int THexView::VisibleLines() const {
    return std::max(1, viewport()->height() / LineHeight());
}

uint64_t THexView::FirstShown() const {
    return static_cast<uint64_t>(verticalScrollBar()->value()) * kBytesPerLine;
}

// Counts one line more than fits whole, for the line cut off at the bottom edge.
uint64_t THexView::EndShown() const {
    return std::min(size, FirstShown() + static_cast<uint64_t>(VisibleLines() + 1) * kBytesPerLine);
}

// Also true when there is nothing to show, so an empty view asks for no bytes.
bool THexView::HasShownBytes() const {
    return FirstShown() >= EndShown() ||
           (FirstShown() >= heldOffset && EndShown() <= heldOffset + held.size());
}

void THexView::SetSize(uint64_t bytes) {
    size = bytes;
    held.clear();
    heldOffset = 0;
    asked = false;
    failure.clear();
    marked = -1;
    // Comes after the resets above: moving the scroll bar can call RequestShown at once, which
    // must see the new size and no old block.
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    RequestShown();
    viewport()->update();
}

void THexView::SetBytes(uint64_t offset, std::vector<uint8_t> bytes) {
    heldOffset = offset;
    held = std::move(bytes);
    failure.clear();
    // An answer to an earlier request leaves the newer one pending.
    if (asked && offset == askedOffset) asked = false;
    RequestShown();
    viewport()->update();
}

// The reason replaces the rows and holds back further requests until SetBytes or SetSize clears
// it.
void THexView::SetFailure(const QString& reason) {
    failure = reason;
    asked = false;
    viewport()->update();
}

bool THexView::GoTo(uint64_t offset, uint64_t length) {
    if (offset >= size) return false;
    marked = static_cast<int64_t>(offset);
    // At least one byte is marked and none past the end: with size 100, offset 90 and length 20,
    // ten are.
    markedLength = std::clamp<uint64_t>(length, 1, size - offset);
    verticalScrollBar()->setValue(static_cast<int>(offset / kBytesPerLine));
    // The scroll bar signals nothing when its value stays the same, so the request is made here
    // too.
    RequestShown();
    viewport()->update();
    return true;
}

void THexView::UpdateScrollRange() {
    const uint64_t lines = (size + kBytesPerLine - 1) / kBytesPerLine;
    const int visible = VisibleLines();
    // The last page stays full: 50 lines with 20 visible give a range of 0 to 30.
    const uint64_t top = lines > static_cast<uint64_t>(visible) ? lines - visible : 0;
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<uint64_t>(top, INT32_MAX)));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const int lineWidth = fontMetrics().horizontalAdvance(QString(78, QLatin1Char('0'))) + 8;
    horizontalScrollBar()->setRange(0, std::max(0, lineWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexView::RequestShown() {
    if (HasShownBytes() || !failure.isEmpty()) return;
    // A screen more on each side, so that scrolling a little needs no new read.
    const uint64_t screen = static_cast<uint64_t>(VisibleLines() + 1) * kBytesPerLine;
    const uint64_t from = FirstShown() > screen ? FirstShown() - screen : 0;
    const uint64_t to = std::min(size, EndShown() + screen);
    if (asked && askedOffset <= FirstShown() && askedOffset + askedSize >= EndShown()) return;
    // Noted before the signal, since a directly connected slot may call SetBytes before emit
    // returns.
    asked = true;
    askedOffset = from;
    askedSize = static_cast<size_t>(to - from);
    emit NeedBytes(askedOffset, askedSize);
}

void THexView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
    RequestShown();
}

void THexView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setPen(palette().text().color());
    const int lineHeight = LineHeight();
    const int ascent = fontMetrics().ascent();
    const int left = 4 - horizontalScrollBar()->value();
    if (!failure.isEmpty()) {
        painter.drawText(viewport()->rect().adjusted(4, 4, -4, -4),
                         Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, failure);
        return;
    }
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int y = 0;
    for (uint64_t offset = FirstShown(); offset < EndShown(); offset += kBytesPerLine) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kBytesPerLine, size - offset));
        std::string line;
        if (offset >= heldOffset && offset + count <= heldOffset + held.size()) {
            line = FormatHexLine(offset, held.data() + (offset - heldOffset), count);
        } else {
            // Bytes not here yet: the line shows its offset alone until SetBytes repaints.
            char text[32];
            std::snprintf(text, sizeof text, "%08llX ", static_cast<unsigned long long>(offset));
            line = text;
        }
        // The marked bytes' hex pairs (after the offset, " XX" per byte, one more space in the
        // middle) and their characters.
        const uint64_t markFrom = marked >= 0 ? static_cast<uint64_t>(marked) : size;
        // With no mark both ends equal size, which leaves the range below empty.
        const uint64_t markTo = marked >= 0 ? markFrom + markedLength : size;
        const uint64_t from = std::max(markFrom, offset);
        const uint64_t to = std::min(markTo, offset + count);
        if (from < to) {
            for (uint64_t b = from; b < to; ++b) {
                const int at = static_cast<int>(b - offset);
                // Byte 0 has its digits at column 10, byte 8 at 35, past the extra space.
                const int column = 9 + 3 * at + (at >= 8 ? 1 : 0) + 1;
                painter.fillRect(left + column * charWidth, y, 2 * charWidth, lineHeight,
                                 palette().highlight());
                const int character = 9 + 3 * kBytesPerLine + 1 + 2 + at;
                painter.fillRect(left + character * charWidth, y, charWidth, lineHeight,
                                 palette().highlight());
            }
        }
        // Drawn after the highlight, which would otherwise cover the text.
        painter.drawText(left, y + ascent, QString::fromLatin1(line.c_str()));
        y += lineHeight;
    }
}
