// Extraction planning on hostile paths ("..", absolute parts, control bytes, ":", collisions,
// paths 100,000 parts deep): every planned file lands inside the output folder under plain
// names, no two land on one path nor one where another needs a folder, and every entry is
// either planned or skipped with a reason.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive/Pakpaths.h"
#include "archive/Vx9pakfile.h"
#include "fuzz/Fuzzpaths.h"
#include "jobs/Extractjob.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// A name extraction may create: not empty, "." or "..", no separator, no ":", no control byte.
bool IsPlainName(const std::string& part) {
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || twVX9::IsControlByte(b)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The component rule alone, on paths far deeper than an archive can hold.
    for (const std::string& path : PathsFromInput(data, size, 16, 1u << 20)) {
        twFailures::Failure reason;
        const std::vector<std::string> parts = twVX9::OutputComponents(path, &reason);
        Check(parts.empty() == static_cast<bool>(reason));
        size_t bytes = 0;
        for (const std::string& part : parts) {
            Check(IsPlainName(part));
            bytes += part.size();
        }
        Check(bytes <= path.size());
    }

    const std::vector<std::string> paths = PathsFromInput(data, size, 512, 32767);
    const std::vector<uint8_t> image = ArchiveOfPaths(paths);
    twVX9::vxPakFile pak;
    if (image.empty() || !pak.OpenMemory("fuzz.pak", image.data(), image.size())) return 0;
    std::vector<int> entries;
    for (int i = 0; i < pak.GetEntryCount(); ++i) entries.push_back(i);

    const twJobs::ExtractPlan plan = twJobs::PlanExtraction(pak, entries);
    Check(plan.files.size() + plan.skipped.size() == entries.size());
    for (const twJobs::EntryResult& skipped : plan.skipped) {
        Check(skipped.status == twJobs::EntryStatus::Skipped && static_cast<bool>(skipped.failure));
    }
    // The planned files as a tree of names: a name holds a file or a folder, never both, and
    // no file is planned twice. Costs what the names hold, however deep they go.
    std::map<std::pair<size_t, std::string>, size_t> children;
    std::vector<bool> isFile{false};
    int previous = -1;
    for (const twJobs::PlannedFile& file : plan.files) {
        Check(file.index > previous);  // in the order asked
        previous = file.index;
        Check(!file.components.empty());
        size_t node = 0;
        for (size_t i = 0; i < file.components.size(); ++i) {
            const std::string& part = file.components[i];
            Check(IsPlainName(part));
            const bool last = i + 1 == file.components.size();
            const auto found = children.find({node, part});
            if (found == children.end()) {
                const size_t child = isFile.size();
                isFile.push_back(last);
                children.emplace(std::make_pair(node, part), child);
                node = child;
            } else {
                Check(!last && !isFile[found->second]);
                node = found->second;
            }
        }
    }
    return 0;
}
