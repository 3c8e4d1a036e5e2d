#include "cli/Selection.h"

#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"

namespace twCli {

std::vector<int> NamedOrAllEntries(const twVX9::vxPakFile& archive,
                                   const std::vector<std::string>& names, CommandIo& io,
                                   bool* failed) {
    if (names.empty()) return AllEntries(archive);
    std::vector<std::string> missing;
    std::vector<int> chosen = FindEntries(archive, names, &missing);
    for (const std::string& name : missing) io.err << "No entry " << TextField(name) << "\n";
    if (!missing.empty()) *failed = true;
    return chosen;
}

}  // namespace twCli
