// Finding entries by name over a whole archive: the entries' file names, folded to lower
// case, held once in one block so that a search is a scan of that block rather than a walk
// over every entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Namematch.h"

namespace twVX9 {

class vxPakFile;

class NameSearchIndex {
  public:
    // Collects the file names (the part after the last "/", "\" or ":") of every entry with a
    // path; entries without one are never found.
    void Build(const vxPakFile& archive);
    void Clear();
    bool Empty() const { return starts.empty(); }

    // The entries whose file name the filter matches, in directory order. A filter with a "/"
    // matches the whole path instead (the name part of the pattern's rules still apply).
    std::vector<int> Find(const NameFilter& filter, const vxPakFile& archive) const;

  private:
    std::string names;             // lower-case names one after another, nothing between
    std::vector<uint32_t> starts;  // where each name begins in names; one more at the end
    std::vector<int> entries;      // the entry of each name
};

}  // namespace twVX9
