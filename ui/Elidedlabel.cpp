/*
 * Draws one line of text cut to the width at hand. setText keeps the full string and asks for a
 * new layout, tooltip and repaint; ShownText works out the cut afresh at each call, so that
 * painting and the tooltip agree without a cached copy.
 */
#include "ui/Elidedlabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace {

// Room on either side of the text, as a label has.
constexpr int kMargin = 1;

// The width text takes, rounded up: eliding measures to the fraction of a pixel, and a hint
// rounded down would elide the text it was made for.
int TextWidth(const QFont& font, const QString& text) {
    // An advance of 40.2 pixels gives 41 after rounding up and 42 with the spare pixel.
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

}  // namespace

TElidedLabel::TElidedLabel(int minimumChars_, QWidget* parent)
    : QFrame(parent), minimumChars(minimumChars_) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TElidedLabel::setText(const QString& text) {
    if (text == full) return;
    full = text;
    setAccessibleDescription(text);
    updateGeometry();
    UpdateToolTip();
    update();
}

QString TElidedLabel::ShownText() const {
    const int room = contentsRect().width() - 2 * kMargin;
    // A label narrower than its margins would give a negative width, hence the floor of 0.
    return fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, room));
}

QSize TElidedLabel::sizeHint() const {
    const QMargins frame = contentsMargins();
    return {TextWidth(font(), full) + 2 * kMargin + frame.left() + frame.right(),
            fontMetrics().height() + frame.top() + frame.bottom()};
}

QSize TElidedLabel::minimumSizeHint() const {
    const QMargins frame = contentsMargins();
    // With minimumChars 3 this measures "000…"; a full text that is narrower than that sets the
    // minimum instead.
    const int least = TextWidth(font(), QString(minimumChars, QChar('0')) + QChar(0x2026));
    return {std::min(TextWidth(font(), full), least) + 2 * kMargin + frame.left() + frame.right(),
            fontMetrics().height() + frame.top() + frame.bottom()};
}

void TElidedLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(kMargin, 0, -kMargin, 0);
    style()->drawItemText(&painter, room, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    UpdateToolTip();
}

void TElidedLabel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        UpdateToolTip();
    }
}

void TElidedLabel::UpdateToolTip() {
    // An empty string takes the tooltip away, so it shows up just while the text is cut.
    setToolTip(ShownText() == full ? QString() : full);
}
