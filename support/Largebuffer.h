// Memory for the program's few large buffers: an archive's directory, an entry's data, a
// texture and a decoded picture. Such a buffer is fresh memory written from start to end once,
// and every 4 KiB page of it costs the kernel a page fault (dear on a virtual machine: a fresh
// 64 MiB picture once spent 190 ms in them). So a block of kLargeBlockBytes or more is a
// mapping of its own, on a large-page boundary and marked for large pages (32 faults for
// 64 MiB instead of 16,384), and it goes back to the system the moment it is let go of. A
// smaller block is malloc's. Everything else in the program uses the system's allocator.
//
// Reuse is asked for where it pays: a BufferPool keeps the blocks its buffers let go of, so
// that the next buffer of the same size (the archive opened again, the next picture of a
// worker) finds its pages there instead of having the kernel clear new ones. The pool's owner
// decides how long that lasts: the kept blocks go back to the system with the pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace twMemory {

// Blocks of this size or more are mappings of their own; their length is rounded up to it.
constexpr size_t kLargeBlockBytes = size_t{2} << 20;

// Why a buffer could not be had: the bytes asked for and the system's error number (ENOMEM
// when the memory or the address space ran out; EOVERFLOW for a size no block can have).
struct BufferFailure {
    size_t bytes = 0;
    int systemError = 0;
};
// "not enough memory for N bytes"
std::string DescribeFailure(const BufferFailure& failure);

namespace detail {
class Shelf;
}

// Keeps the large blocks that its buffers let go of, for the next buffer of the same rounded
// length; at most keepBytes and keepCount of them, the oldest given back first. Usable from
// any thread: a buffer may be let go of elsewhere than where it was taken. A buffer that
// outlives its pool goes back to the system when it goes.
class BufferPool {
  public:
    explicit BufferPool(size_t keepBytes = size_t{128} << 20, size_t keepCount = 8);
    ~BufferPool();
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // Gives every kept block back to the system now.
    void Release();
    // The bytes of the blocks kept now.
    size_t KeptBytes() const;

  private:
    friend class LargeBuffer;
    template <class T>
    friend class LargeAllocator;
    std::shared_ptr<detail::Shelf> shelf;
};

namespace detail {
// A block of at least `bytes` bytes: a kept one of its rounded length from shelf (when given),
// else a fresh one. Every byte is zero when zeroed is set (a kept block is cleared, fresh pages
// are zero already); otherwise a kept block holds what its last owner left. Null with *failure
// set.
void* TakeBlock(size_t bytes, const std::shared_ptr<Shelf>& shelf, bool zeroed,
                BufferFailure* failure);
// Lets go of a block TakeBlock gave for `bytes`: to the shelf while it exists, else back to
// the system.
void GiveBlock(void* block, size_t bytes, const std::weak_ptr<Shelf>& shelf) noexcept;
}  // namespace detail

// A block of bytes that has one owner: move-only, let go of when it goes (to the pool it came
// from while that exists, else to the system).
class LargeBuffer {
  public:
    LargeBuffer() = default;
    ~LargeBuffer() { Reset(); }
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Replaces the contents with size bytes, every one zero: fresh pages, or a block the pool
    // kept, cleared. False, with the buffer empty and *failure set, when the memory cannot be
    // had. A size of 0 leaves the buffer empty and succeeds.
    bool AllocateZeroed(size_t size, BufferFailure* failure = nullptr, BufferPool* pool = nullptr);
    // The same without the clearing, for a caller that writes every byte itself: the bytes are
    // unspecified (a kept block holds what its last owner left).
    bool Allocate(size_t size, BufferFailure* failure = nullptr, BufferPool* pool = nullptr);
    // Lets go of the block now; the buffer is empty afterwards.
    void Reset() noexcept;
    // Makes the buffer hold its first size bytes only (no more than it holds); the block stays.
    void Shorten(size_t size) { size_ = size < size_ ? size : size_; }

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    explicit operator bool() const { return size_ != 0; }
    uint8_t* begin() { return data_; }
    uint8_t* end() { return data_ + size_; }
    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + size_; }
    uint8_t& operator[](size_t i) { return data_[i]; }
    const uint8_t& operator[](size_t i) const { return data_[i]; }

  private:
    bool Take(size_t size, bool zeroed, BufferFailure* failure, BufferPool* pool);

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t asked_ = 0;  // what the block was taken for, to let go of it the same way
    std::weak_ptr<detail::Shelf> home_;
};

// The same memory for a std::vector whose array is one of the large buffers: large arrays are
// mappings of their own, kept by the pool given (if any) when let go of. Vectors of equal pools
// may exchange their arrays.
template <class T>
class LargeAllocator {
  public:
    using value_type = T;
    // A vector's array goes with it when it is moved or swapped, pool and all.
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    LargeAllocator() = default;
    explicit LargeAllocator(BufferPool* pool) {
        if (pool) shelf_ = pool->shelf;
    }
    template <class U>
    LargeAllocator(const LargeAllocator<U>& other) : shelf_(other.shelf_) {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        BufferFailure failure;
        void* block = detail::TakeBlock(n * sizeof(T), shelf_.lock(), false, &failure);
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t n) noexcept { detail::GiveBlock(p, n * sizeof(T), shelf_); }

    template <class U>
    bool operator==(const LargeAllocator<U>& other) const {
        return !shelf_.owner_before(other.shelf_) && !other.shelf_.owner_before(shelf_);
    }
    template <class U>
    bool operator!=(const LargeAllocator<U>& other) const {
        return !(*this == other);
    }

  private:
    template <class U>
    friend class LargeAllocator;
    std::weak_ptr<detail::Shelf> shelf_;
};

// A vector whose array is one of the large buffers.
template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace twMemory
