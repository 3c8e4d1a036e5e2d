#include "ui/Richedithelpers.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "ui/Failuretexts.h"

void AppendRichEditLine(QTextEdit* edit, const std::string& text, uint32_t colour, bool bold,
                        bool scrollToEnd) {
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format = cursor.charFormat();
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    if (colour == kLogColourBlack) {
        // Plain lines take the palette's text colour, so they stay readable on a dark theme.
        format.clearForeground();
    } else {
        format.setForeground(QColor((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    }
    if (!edit->document()->isEmpty()) cursor.insertBlock(cursor.blockFormat(), format);
    cursor.insertText(QString::fromStdString(text), format);
    if (scrollToEnd) MoveCaretToEnd(edit);
}

void MoveCaretToEnd(QTextEdit* control) {
    QTextCursor cursor = control->textCursor();
    cursor.movePosition(QTextCursor::End);
    control->setTextCursor(cursor);
    control->ensureCursorVisible();
}

void RichEditLogSink::AppendLine(const std::string& line, uint32_t colour, bool bold) {
    AppendRichEditLine(edit, line, colour, bold, true);
}

std::string RichEditLogSink::Words(const twFailures::Failure& failure) const {
    return TranslatedFailure(failure).toStdString();
}

int RichEditLogSink::LineCount() const {
    QTextDocument* document = edit->document();
    return document->isEmpty() ? 0 : document->blockCount();
}

void RichEditLogSink::DeleteFirstLine() {
    QTextDocument* document = edit->document();
    if (document->blockCount() <= 1) {
        edit->clear();
        return;
    }
    QTextCursor cursor(document->firstBlock());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void RichEditLogSink::Clear() {
    edit->clear();
}
