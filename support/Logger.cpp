/*
 * Messages and errors meet in Append, which stamps the text, hands it to the installed sink and
 * then trims the sink from the top. The sink is borrowed, so its owner must call
 * SetLogSink(nullptr) before destroying it.
 */
#include "support/Logger.h"

#include <cstdio>
#include <utility>

#include "support/Platform.h"

namespace {

LogSink* sink = nullptr;
std::function<std::tm()> logClock;

std::tm Now() {
    if (logClock) return logClock();
    return twPlatform::LocalTimeNow();
}

void Append(const std::string& text, uint32_t colour, bool bold) {
    if (!sink) return;
    // The new line goes in before the trimming, so a log of 64 lines grows to 65 and then loses
    // its oldest.
    sink->AppendLine(FormatLogTimestamp(Now()) + ": " + text, colour, bold);
    while (sink->LineCount() > kLogLineCap) sink->DeleteFirstLine();
}

}  // namespace

std::string LogSink::Words(const twFailures::Failure& failure) const {
    return twFailures::FailureText(failure);
}

void SetLogSink(LogSink* newSink) {
    sink = newSink;
}
LogSink* GetLogSink() {
    return sink;
}
void SetLogClock(std::function<std::tm()> newClock) {
    logClock = std::move(newClock);
}

std::string FormatLogTimestamp(const std::tm& t) {
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

void LogMessage(const std::string& text, bool bold) {
    Append(text, kLogColourBlack, bold);
}
void LogError(const std::string& text) {
    Append(text, kLogColourRed, true);
}
void LogFailure(const twFailures::Failure& failure) {
    // Checked here too, since Words is called on the sink before Append can test it.
    if (sink) LogError(sink->Words(failure));
}
void ClearLog() {
    if (sink) sink->Clear();
}
