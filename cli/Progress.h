// A one-line progress bar on standard error, drawn only when it is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace twCli {

class Progress {
  public:
    // Draws nothing when `out` is null.
    Progress(std::ostream* out, std::string label, uint64_t total);
    ~Progress();
    // Redraws at most ten times a second.
    void Update(uint64_t done);
    // Clears the line.
    void Finish();

  private:
    std::ostream* out;
    std::string label;
    uint64_t total;
    bool drawn = false;
    std::chrono::steady_clock::time_point last{};
};

}  // namespace twCli
