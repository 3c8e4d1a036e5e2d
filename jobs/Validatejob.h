// Validation: reads entries and compares their checksum with the stored one.
#pragma once

#include <vector>

#include "jobs/Job.h"

namespace twVX9 {
class vxPakFile;
}

namespace twJobs {

// Checks one entry on the calling thread with the caller's open archive, reading it piece by
// piece: Done when the checksums match, Mismatch with both values, Unreadable with the
// archive's error text (a negative size is unreadable too) and its reason in `detail`. control's
// cancel stops the read between pieces (NotRun); its progress hears of the bytes read.
EntryResult ValidateEntry(twVX9::vxPakFile& archive, int index, const JobControl& control = {});

// Checks the given entries (one, a selection, a folder's, or all of them) on the workers
// control asks for. Entries that share the same data (offset, size and stored checksum) are
// read once and the result reused. result.entries holds, in the order given, every entry that
// is not Done (and the Done ones when control.reportDone is set).
JobResult RunValidation(const twVX9::vxPakFile& archive, const std::vector<int>& entries,
                        const JobControl& control);

}  // namespace twJobs
