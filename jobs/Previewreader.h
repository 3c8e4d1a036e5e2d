// What the preview pane shows of one entry, read without writing anything to disk: a picture
// (any mip level, cube face, array element or volume slice of a texture), the head of a text,
// or any range of its bytes. Each read says why when it fails. One reader serves one entry and
// is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/Chunkindex.h"
#include "archive/Vx9pakfile.h"
#include "images/Bitmap.h"
#include "support/Failure.h"
#include "support/Pictureinfo.h"

namespace twImageFiles {
class DDSImage;
struct DdsLayout;
}  // namespace twImageFiles

namespace twJobs {

// The most of a text that is read and shown.
constexpr size_t kPreviewTextBytes = size_t{8} << 20;

enum class PreviewKind { Picture, Text, Bytes };

// Which plane of a texture: mip level, image (cube face or array element) and volume slice.
struct PicturePlane {
    int mip = 0;
    int image = 0;
    int slice = 0;
};

struct PreviewPicture {
    std::unique_ptr<Bitmap> bitmap;  // 32-bit; null on failure
    // The whole picture's size and format (DecodePreview's info).
    twPictures::PictureInfo info;
    // What can be chosen: mip levels, images (6 for a cube map) and the slices of the chosen
    // level (1 unless the texture is a volume). 1 each for a PNG.
    int fullWidth = 0;  // level 0's size, whatever the plane
    int fullHeight = 0;
    int mipCount = 1;
    int imageCount = 1;
    int sliceCount = 1;
    bool cubeMap = false;
    twFailures::Failure reason;  // on failure: why, with the entry's path
};

struct PreviewText {
    bool ok = false;
    std::string text;            // UTF-8
    bool latin1 = false;         // the bytes are no valid UTF-8 and were read as Latin-1
    bool cut = false;            // the entry holds more than was read
    twFailures::Failure reason;  // when not ok
};

// True when the bytes (an entry's head) read as text: no NUL and few other control bytes, and
// valid UTF-8 or mostly printable Latin-1. Empty data is text.
bool LooksLikeText(const uint8_t* data, size_t size);
// True when the bytes are valid UTF-8; a sequence cut off by the end of the data counts as
// valid when cutEnd is set (a head read from a longer text).
bool IsValidUtf8(const uint8_t* data, size_t size, bool cutEnd);
std::string Latin1ToUtf8(const uint8_t* data, size_t size);

// Where pattern occurs in data: forward, the first match that starts at or after from; else
// the last one that starts before from. Letter case of ASCII is ignored when asked. -1 when
// there is none or the pattern is empty.
int64_t FindPattern(const uint8_t* data, size_t size, std::string_view pattern, size_t from,
                    bool forward, bool ignoreCase);

class PreviewReader {
  public:
    PreviewReader();
    ~PreviewReader();
    PreviewReader(const PreviewReader&) = delete;
    PreviewReader& operator=(const PreviewReader&) = delete;

    // Opens its own stream on the archive `opened` has open, for the entry at index, with the
    // asset image key (16 bytes, copied). False with *reason (OpenCode::NotOpen or Changed,
    // ReadCode::NoEntry).
    bool Open(const twVX9::vxPakFile& opened, int index, const uint8_t* key,
              twFailures::Failure* reason);
    int Index() const { return index; }
    const twVX9::vxPakEntry& Entry() const { return entry; }
    // The entry's size in bytes (0 for a negative size).
    uint64_t Size() const;
    // While *cancel is true, reads stop early and fail with ReadCode::Cancelled.
    void SetCancel(const std::atomic<bool>* flag) { cancel = flag; }

    // The view that suits the entry: Picture for the kinds the core decodes (HasPreviewKind),
    // Text when its head looks like text, else Bytes. Reads at most 4 KiB.
    PreviewKind Suggest();

    // The plane of the picture (mip, image and slice are clamped to what the picture has).
    // The entry's bytes and a texture's parsed levels are kept for the next plane.
    PreviewPicture ReadPicture(const PicturePlane& plane);
    // For a large texture: the first mip level whose sides are both at most maxSide, a quick
    // draft to show while level 0 is decoded; 0 when the entry is no texture that decodes, has
    // no such level, or its level 0 fits already.
    int DraftLevel(int maxSide);
    // The head of the entry as text: at most limit bytes, UTF-8, or Latin-1 when they are no
    // valid UTF-8 (then turned into UTF-8).
    PreviewText ReadText(size_t limit = kPreviewTextBytes);
    // Bytes [offset, offset + size) of the entry, fewer at its end (none at or past it).
    // Inflates only the chunks that hold them. False with *reason.
    bool ReadBytes(uint64_t offset, size_t size, std::vector<uint8_t>* out,
                   twFailures::Failure* reason);
    // The whole entry when it holds at most limit bytes (for decoders the caller has). False
    // with *reason.
    bool ReadAll(uint64_t limit, twMemory::LargeBuffer* out, twFailures::Failure* reason);
    // FindPattern over the whole entry, read a window at a time (a match across two windows
    // is found; memory stays a window's): *found is the match's offset, -1 when there is none.
    // False with *reason when the entry cannot be read or the search is cancelled.
    bool Find(std::string_view pattern, uint64_t from, bool forward, bool ignoreCase,
              int64_t* found, twFailures::Failure* reason);

  private:
    bool Cancelled() const { return cancel && cancel->load(); }
    bool ReadChunked(uint64_t offset, size_t size, uint8_t* out, twFailures::Failure* reason);
    bool LoadTexture(PreviewPicture* result);

    twVX9::vxPakFile archive;
    twVX9::vxPakEntry entry;
    int index = -1;
    uint8_t key[16] = {};
    const std::atomic<bool>* cancel = nullptr;
    // The entry's bytes and pictures read in turn (plane after plane) reuse their memory.
    twMemory::BufferPool buffers;

    // Random access into a chunked entry: the index once, and the chunks read last.
    std::unique_ptr<twVX9::ChunkIndex> chunks;
    bool rebuilt = false;
    std::vector<std::pair<size_t, std::vector<uint8_t>>> recent;  // most recent first

    // A texture once loaded.
    std::unique_ptr<twImageFiles::DDSImage> texture;
    std::unique_ptr<twImageFiles::DdsLayout> layout;
    twPictures::PictureInfo textureInfo;
    twFailures::Failure textureFailure;  // why it did not load, kept so that it is not read again
};

}  // namespace twJobs
