#include <memory>
#include <utility>

#include "archive/Vx9pakfile.h"
#include "cli/Commands.h"
#include "cli/Selection.h"
#include "images/Assetimage.h"
#include "images/Bitmaphelpers.h"
#include "images/Pngwriter.h"
#include "jobs/Previewjob.h"
#include "support/Platform.h"

namespace twCli {

namespace {

// "WxH" with both between 1 and 16384.
bool ParseSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    const auto number = [](const std::string& digits, int* value) {
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        *value = std::atoi(digits.c_str());
        return *value >= 1 && *value <= 16384;
    };
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

}  // namespace

int RunPreview(const PreviewOptions& options, CommandIo& io) {
    int width = 0;
    int height = 0;
    if (options.size && !ParseSize(*options.size, &width, &height)) {
        io.err << "--size wants WIDTHxHEIGHT, each from 1 to 16384, not " << *options.size << "\n";
        return kExitUnusable;
    }
    twVX9::vxPakFile archive;
    if (!OpenArchive(archive, options.archive, io)) return kExitUnusable;
    const int index = NamedEntry(archive, options.archive, options.entry, io);
    if (index < 0) return kExitFailed;
    const twVX9::vxPakEntry& entry = archive.GetEntry(index);
    uint8_t key[kAssetKeySize];
    MakeAssetKey(options.keyPhrase, key);
    twJobs::PreviewResult preview = twJobs::DecodePreview(archive, index, key);
    std::unique_ptr<Bitmap>& bitmap = preview.bitmap;
    if (!bitmap || bitmap->Empty() || bitmap->Format() != PixelFormat::pf32bit) {
        // The decoders' reason, then the verdict; a kind without preview has only the verdict.
        if (twJobs::HasPreviewKind(entry.GetFileName()) && preview.reason) {
            io.err << twFailures::FailureText(preview.reason) << "\n";
        }
        io.err << TextField(entry.GetPath()) << ": no preview can be made of this entry\n";
        return kExitFailed;
    }
    // A picture whose alpha is 0 everywhere has none: written opaque, as the window shows it.
    MakeOpaqueWithoutAlpha(*bitmap);
    if (options.size) {
        Bitmap scaled;
        if (!ScaleBitmap(*bitmap, scaled, width, height)) {
            io.err << TextField(entry.GetPath()) << ": unable to scale the preview\n";
            return kExitFailed;
        }
        *bitmap = std::move(scaled);
    }
    // The place the user named: "-" is standard output, a FIFO or device is written into, a
    // link is followed; a file is replaced whole, an interrupted run leaves nothing behind, and
    // the archive being read is never written. The picture is not needed afterwards, so the
    // writer works in its memory.
    std::string why;
    switch (WritePngFile(std::move(*bitmap), PngEffort::Small, options.output,
                         &archive.GetIdentity(), &why)) {
        case PngWriteFailure::None:
            break;
        case PngWriteFailure::Output:
            io.err << TextField(why) << "\n";
            return kExitFailed;
        case PngWriteFailure::NoPicture:
        case PngWriteFailure::OutOfMemory:
            io.err << "Unable to write " << TextField(options.output) << ": not enough memory\n";
            return kExitFailed;
    }
    return kExitOk;
}

}  // namespace twCli
