#include "cli/Progress.h"

#include <algorithm>

#include "cli/Messages.h"

namespace twCli {

// Drawn beneath the messages' prefix: the bar is redrawn in place, it is not a message.
Progress::Progress(std::ostream* out_, std::string label_, uint64_t total_)
    : out(out_ ? &Unprefixed(*out_) : nullptr), label(std::move(label_)), total(total_) {}

Progress::~Progress() {
    Finish();
}

void Progress::Update(uint64_t done) {
    if (!out) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn && now - last < std::chrono::milliseconds(100) && done < total) return;
    last = now;
    constexpr int kWidth = 30;
    const uint64_t shown = std::min(done, total);
    const int filled = total ? static_cast<int>(shown * kWidth / total) : kWidth;
    const int percent = total ? static_cast<int>(shown * 100 / total) : 100;
    *out << '\r' << label << " [" << std::string(static_cast<size_t>(filled), '#')
         << std::string(static_cast<size_t>(kWidth - filled), ' ') << "] " << percent << "% ("
         << shown << "/" << total << ")" << std::flush;
    drawn = true;
}

void Progress::Finish() {
    if (!out || !drawn) return;
    *out << "\r\x1b[K" << std::flush;
    drawn = false;
}

twJobs::JobControl ControlFor(int jobs, Progress& progress) {
    twJobs::JobControl control;
    control.workers = jobs;
    control.progress = [&progress](const twJobs::JobProgress& p) {
        progress.Update(p.entriesDone);
    };
    return control;
}

}  // namespace twCli
