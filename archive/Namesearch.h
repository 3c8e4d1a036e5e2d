// Finding entries by name over a whole archive: the keys (CaseKey) of the entries' file
// names, held once in one block so that a search is a scan of that block rather than a walk
// over every entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Largebuffer.h"
#include "support/Namematch.h"

namespace twVX9 {

class vxPakFile;

class NameSearchIndex {
  public:
    // Collects the file names (the part after the last "/", "\" or ":") of every entry with a
    // path; entries without one are never found.
    // The arrays' memory comes from pool when one is given, and goes back to it with Clear.
    void Build(const vxPakFile& archive, twMemory::BufferPool* pool = nullptr);
    // Lets go of every array.
    void Clear();
    bool Empty() const { return starts.empty(); }

    // The entries the filter matches (by NameFilter's rule: the file name, or the whole path
    // for a pattern with "/" or "\\"), in directory order.
    std::vector<int> Find(const NameFilter& filter, const vxPakFile& archive) const;

  private:
    twMemory::LargeVector<char> names;       // the names' keys one after another, nothing between
    twMemory::LargeVector<uint32_t> starts;  // where each name begins in names; one more at the end
    twMemory::LargeVector<int> entries;      // the entry of each name
};

}  // namespace twVX9
