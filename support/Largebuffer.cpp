#include "support/Largebuffer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "support/Platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOVREL_POISON_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVREL_POISON_BLOCKS 1
#endif
#endif
#ifdef TOVREL_POISON_BLOCKS
#include <sanitizer/asan_interface.h>
#endif

namespace twMemory {

namespace {

// A mapping's rounding leaves bytes past the end of the buffer that are the program's to
// touch as far as the system is concerned; AddressSanitizer is told they are not, and neither
// is a kept block, so that an overrun or a use after the buffer went is reported as it would be
// with malloc's blocks.
void MarkUnusable(void* block, size_t bytes) {
#ifdef TOVREL_POISON_BLOCKS
    ASAN_POISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}
void MarkUsable(void* block, size_t bytes) {
#ifdef TOVREL_POISON_BLOCKS
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

bool IsLarge(size_t bytes) {
    return bytes >= kLargeBlockBytes;
}

// The length of the mapping for a large block; 0 when none can be that long.
size_t MappedLength(size_t bytes) {
    if (bytes > SIZE_MAX / 2) return 0;
    return (bytes + kLargeBlockBytes - 1) & ~(kLargeBlockBytes - 1);
}

void Unmap(void* block, size_t length) {
    MarkUsable(block, length);
    twPlatform::UnmapLargePages(block, length);
}

}  // namespace

std::string DescribeFailure(const BufferFailure& failure) {
    return "not enough memory for " + std::to_string(failure.bytes) + " bytes";
}

namespace detail {

// The blocks a pool keeps, each with its length; the oldest first.
class Shelf {
  public:
    Shelf(size_t bytesKept, size_t blocksKept) : keepBytes(bytesKept), keepCount(blocksKept) {}
    ~Shelf() { Release(); }

    // A kept block of exactly this length, or null.
    void* Take(size_t length) {
        const std::lock_guard<std::mutex> hold(lock);
        for (size_t i = kept.size(); i-- > 0;) {
            if (kept[i].length != length) continue;
            void* block = kept[i].block;
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
            keptBytes -= length;
            return block;
        }
        return nullptr;
    }

    // Keeps the block; what no longer fits goes back to the system, oldest first.
    void Keep(void* block, size_t length) {
        MarkUnusable(block, length);
        std::vector<Kept> gone;
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (length > keepBytes || keepCount == 0) {
                gone.push_back({block, length});
            } else {
                kept.push_back({block, length});
                keptBytes += length;
                while (keptBytes > keepBytes || kept.size() > keepCount) {
                    gone.push_back(kept.front());
                    keptBytes -= kept.front().length;
                    kept.erase(kept.begin());
                }
            }
        }
        for (const Kept& k : gone) Unmap(k.block, k.length);
    }

    void Release() {
        std::vector<Kept> gone;
        {
            const std::lock_guard<std::mutex> hold(lock);
            gone.swap(kept);
            keptBytes = 0;
        }
        for (const Kept& k : gone) Unmap(k.block, k.length);
    }

    size_t KeptBytes() const {
        const std::lock_guard<std::mutex> hold(lock);
        return keptBytes;
    }

  private:
    struct Kept {
        void* block;
        size_t length;
    };
    const size_t keepBytes;
    const size_t keepCount;
    mutable std::mutex lock;
    std::vector<Kept> kept;
    size_t keptBytes = 0;
};

void* TakeBlock(size_t bytes, const std::shared_ptr<Shelf>& shelf, bool zeroed,
                BufferFailure* failure) {
    if (!IsLarge(bytes)) {
        void* block =
            zeroed ? std::calloc(bytes == 0 ? 1 : bytes, 1) : std::malloc(bytes == 0 ? 1 : bytes);
        if (!block && failure) *failure = BufferFailure{bytes, ENOMEM};
        return block;
    }
    const size_t length = MappedLength(bytes);
    if (length == 0) {
        if (failure) *failure = BufferFailure{bytes, EOVERFLOW};
        return nullptr;
    }
    void* block = shelf ? shelf->Take(length) : nullptr;
    if (block) {
        MarkUsable(block, bytes);
        if (zeroed) std::memset(block, 0, bytes);
        return block;
    }
    int error = 0;
    block = twPlatform::MapLargePages(length, &error);
    if (!block && shelf) {
        // What the pool keeps may be what stands in the way (an address-space limit): give it
        // back and try once more.
        shelf->Release();
        block = twPlatform::MapLargePages(length, &error);
    }
    if (!block) {
        if (failure) *failure = BufferFailure{bytes, error};
        return nullptr;
    }
    MarkUnusable(static_cast<uint8_t*>(block) + bytes, length - bytes);
    return block;
}

void GiveBlock(void* block, size_t bytes, const std::weak_ptr<Shelf>& shelf) noexcept {
    if (!block) return;
    if (!IsLarge(bytes)) {
        std::free(block);
        return;
    }
    const size_t length = MappedLength(bytes);
    if (auto home = shelf.lock()) {
        try {
            home->Keep(block, length);
            return;
        } catch (const std::bad_alloc&) {
            // No room to note it: it goes back to the system instead.
        }
    }
    Unmap(block, length);
}

}  // namespace detail

BufferPool::BufferPool(size_t keepBytes, size_t keepCount)
    : shelf(std::make_shared<detail::Shelf>(keepBytes, keepCount)) {}

BufferPool::~BufferPool() = default;

void BufferPool::Release() {
    shelf->Release();
}

size_t BufferPool::KeptBytes() const {
    return shelf->KeptBytes();
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      asked_(std::exchange(other.asked_, 0)),
      home_(std::move(other.home_)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        Reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        asked_ = std::exchange(other.asked_, 0);
        home_ = std::move(other.home_);
    }
    return *this;
}

void LargeBuffer::Reset() noexcept {
    if (data_) detail::GiveBlock(data_, asked_, home_);
    data_ = nullptr;
    size_ = asked_ = 0;
    home_.reset();
}

bool LargeBuffer::AllocateZeroed(size_t size, BufferFailure* failure, BufferPool* pool) {
    return Take(size, true, failure, pool);
}

bool LargeBuffer::Allocate(size_t size, BufferFailure* failure, BufferPool* pool) {
    return Take(size, false, failure, pool);
}

bool LargeBuffer::Take(size_t size, bool zeroed, BufferFailure* failure, BufferPool* pool) {
    Reset();
    if (size == 0) return true;
    std::shared_ptr<detail::Shelf> shelf = pool ? pool->shelf : nullptr;
    void* block = detail::TakeBlock(size, shelf, zeroed, failure);
    if (!block) return false;
    data_ = static_cast<uint8_t*>(block);
    size_ = asked_ = size;
    home_ = shelf;
    return true;
}

}  // namespace twMemory
