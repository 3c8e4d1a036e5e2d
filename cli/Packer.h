// The pack command's work lives in the core: the walk and the files written in turn are the
// job twJobs::RunPack (jobs/Packjob), the archive's writer is archive/Pakstreamwriter. The
// command itself, its arguments and what it prints, is RunPack in cli/Commands.h.
#pragma once

#include "archive/Pakstreamwriter.h"

namespace twCli {

using twVX9::PakStreamWriter;

}  // namespace twCli
