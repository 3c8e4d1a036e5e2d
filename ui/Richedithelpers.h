// Lines in a rich-text control, each with its own colour and weight, and the log pane that
// the log writes to.
#pragma once

#include <cstdint>
#include <string>

#include "support/Logger.h"

class QTextEdit;

// Appends text as a new last line in the colour (0xRRGGBB) and weight given; with
// scrollToEnd the caret then moves to the end, bringing the line into view.
void AppendRichEditLine(QTextEdit* edit, const std::string& text, uint32_t colour, bool bold,
                        bool scrollToEnd);
// An empty selection at the very end of the text.
void MoveCaretToEnd(QTextEdit* control);

// The log's lines in a rich-text control (the main window's log pane).
class RichEditLogSink : public LogSink {
  public:
    explicit RichEditLogSink(QTextEdit* target) : edit(target) {}
    void AppendLine(const std::string& line, uint32_t colour, bool bold) override;
    int LineCount() const override;
    void DeleteFirstLine() override;
    void Clear() override;
    // The core's failures in the window's language.
    std::string Words(const twFailures::Failure& failure) const override;

  private:
    QTextEdit* edit;
};
