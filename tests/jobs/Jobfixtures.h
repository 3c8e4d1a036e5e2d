// Small archives for the job tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/Pakwriter.h"
#include "archive/Vx9pakfile.h"
#include "jobs/Job.h"

// The whole content of a file, "" when it cannot be read.
inline std::string FileContents(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// `copies` entries "shared/N" whose records all point at the data of the first one, "one"
// (size bytes of a repeating pattern), written to path.
inline bool WriteSharedRegionArchive(const std::string& path, int copies, size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7);
    twVX9::PakWriter writer(1);
    writer.Add("one", data);
    for (int i = 0; i < copies; ++i) writer.Add("shared/" + std::to_string(i), {});
    if (!writer.WriteTo(path)) return false;
    twVX9::vxPakFile first;
    if (!first.Open(path)) return false;
    const twVX9::vxPakEntry& one = first.GetEntry(0);
    for (int i = 1; i <= copies; ++i) {
        twVX9::PakWriterEntry& e = writer.Entries()[static_cast<size_t>(i)];
        e.offset = one.GetOffset();
        e.size = one.GetSize();
        e.checksum = one.GetChecksum();
    }
    return writer.WriteTo(path);
}

// A job on one entry against its cancel: run whole, cancelled before the read starts, or
// cancelled by its first progress report.
struct OneEntryCancelCase {
    const char* name;
    bool cancelFirst;
    bool cancelOnReport;
    twJobs::EntryStatus status;
};
inline const OneEntryCancelCase kOneEntryCancelCases[] = {
    {"whole", false, false, twJobs::EntryStatus::Done},
    {"cancelled before", true, false, twJobs::EntryStatus::NotRun},
    {"cancelled part way", false, true, twJobs::EntryStatus::NotRun},
};

// The control of such a case, with its cancel flag and the last progress it reported.
struct OneEntryControl {
    explicit OneEntryControl(const OneEntryCancelCase& c) : cancel(c.cancelFirst) {
        control.cancel = &cancel;
        control.progress = [this, onReport = c.cancelOnReport](const twJobs::JobProgress& p) {
            last = p;
            if (onReport) cancel = true;
        };
    }
    OneEntryControl(const OneEntryControl&) = delete;
    OneEntryControl& operator=(const OneEntryControl&) = delete;

    std::atomic<bool> cancel;
    twJobs::JobProgress last;
    twJobs::JobControl control;
};

// An archive at path holding "big.bin": 1 MiB of fill, compressed.
inline std::vector<uint8_t> WriteOneBigEntryArchive(const std::string& path, uint8_t fill) {
    const std::vector<uint8_t> big(1u << 20, fill);
    twVX9::PakWriter writer(1);
    writer.Add("big.bin", big);
    return writer.WriteTo(path) ? big : std::vector<uint8_t>();
}
