// A one-line progress bar on standard error, drawn only when it is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "jobs/Job.h"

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

// The control of a job run with `jobs` workers (0: one per core) whose progress this bar draws.
twJobs::JobControl ControlFor(int jobs, Progress& progress);

}  // namespace twCli
