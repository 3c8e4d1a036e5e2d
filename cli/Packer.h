// The pack command's writer lives in the core (archive/Pakstreamwriter); the command itself,
// walking the folder and reporting, is RunPack in cli/Commands.h.
#pragma once

#include "archive/Pakstreamwriter.h"

namespace twCli {

using twVX9::PakStreamWriter;

}  // namespace twCli
