#include "ui/Elidedlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {

// Room on either side of the text, as a label has.
constexpr int kMargin = 1;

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
    return fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, room));
}

QSize TElidedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QMargins frame = contentsMargins();
    return {metrics.horizontalAdvance(full) + 2 * kMargin + frame.left() + frame.right(),
            metrics.height() + frame.top() + frame.bottom()};
}

QSize TElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QMargins frame = contentsMargins();
    const int least = metrics.horizontalAdvance(QString(minimumChars, QChar('0')) + QChar(0x2026));
    return {std::min(metrics.horizontalAdvance(full), least) + 2 * kMargin + frame.left() +
                frame.right(),
            metrics.height() + frame.top() + frame.bottom()};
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
    setToolTip(ShownText() == full ? QString() : full);
}
