// extract and validate: the command-line front of the core's extraction and validation jobs.
#pragma once

#include "archive/Pakpaths.h"
#include "jobs/Extractjob.h"

namespace twCli {

// The path rules and the plan live in the core; these names stay for the callers here.
using twJobs::PlannedFile;
using twVX9::OutputComponents;

// The plan's files, with a line in *skipped ("path: skipped: reason") for each refused entry.
std::vector<PlannedFile> PlanExtraction(const twVX9::vxPakFile& archive,
                                        const std::vector<int>& entries,
                                        std::vector<std::string>* skipped);

}  // namespace twCli
