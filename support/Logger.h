// The log: timestamped lines, black or red, bold or not, at most kLogLineCap of them.
// The lines live in a sink that the program installs (the main window's log pane, a
// capturing sink in tests); without a sink the operations do nothing.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "support/Failure.h"

constexpr int kLogLineCap = 64;
constexpr uint32_t kLogColourBlack = 0x000000;  // 0xRRGGBB
constexpr uint32_t kLogColourRed = 0xFF0000;

class LogSink {
  public:
    virtual ~LogSink() = default;
    // Adds one formatted line at the end, in the given colour and weight.
    virtual void AppendLine(const std::string& line, uint32_t colour, bool bold) = 0;
    virtual int LineCount() const = 0;
    virtual void DeleteFirstLine() = 0;
    virtual void Clear() = 0;
    // A failure in the sink's words: English (FailureText) unless the sink has its own.
    virtual std::string Words(const twFailures::Failure& failure) const;
};

// Installs the sink (not owned); null removes it.
void SetLogSink(LogSink* sink);
LogSink* GetLogSink();
// Replaces the clock that stamps the lines (tests); an empty function restores local time.
void SetLogClock(std::function<std::tm()> clock);

// "dd/mm/yyyy hh:nn:ss" of the given local time.
std::string FormatLogTimestamp(const std::tm& time);

// timestamp + ": " + text, black, bold as asked.
void LogMessage(const std::string& text, bool bold);
// timestamp + ": " + text, red and bold.
void LogError(const std::string& text);
// timestamp + ": " + the failure in the sink's words, red and bold.
void LogFailure(const twFailures::Failure& failure);
// Deletes every line.
void ClearLog();
