// Host test harness: plays the runtime. It builds descriptors and constant blocks the way a
// runtime must, fills every lane that must not matter with junk, places pixel memory against
// PROT_NONE guard pages so that an over-read or over-write faults, and runs calls that are meant
// to fault in a forked child.
#ifndef U16_TESTS_HARNESS_H
#define U16_TESTS_HARNESS_H

#include <gtest/gtest.h>
#include <unorm16_rgbx/unorm16_rgbx.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace u16test {

using unorm16_rgbx::ImageDescriptor;

// ---------------------------------------------------------------------------------------------
// Instruction-set copies and their tables.
struct Copy {
    const char* isa;                 // "AVX10", "SSE41", "SSE3"
    const void* const* plain;        // 1027 slots
    const void* const* transposed;   // 6155 slots
    bool avx;                        // 256-bit values travel in ymm registers
};

// All three copies (copies.h), whether or not this processor can run them (tables can always be
// inspected).
const std::vector<Copy>& all_copies();
// The copies whose instructions this processor has.
const std::vector<Copy>& runnable_copies();
// Test-name suffix for value-parameterised tests over copies, as a copy and as the name generator
// INSTANTIATE_TEST_SUITE_P takes, and how failures print a copy.
std::string copy_name(const Copy& c);
std::string copy_param_name(const ::testing::TestParamInfo<Copy>& i);
inline void PrintTo(const Copy& c, std::ostream* os) { *os << c.isa; }

// ---------------------------------------------------------------------------------------------
// Constant blocks: filled by fill_constant_blocks, then every byte outside the named slots is
// poisoned with a NaN pattern, so reading a wrong slot shows. Both blocks sit in a read-only page
// between guard pages: the read block right after the leading guard, the write block right before
// the trailing one.
const void* read_anchor();
const void* write_anchor();

// ---------------------------------------------------------------------------------------------
// Pixel memory.
enum class Guard {
    After,   // the first byte after the last texel is on a PROT_NONE page
    Before,  // the byte before texel (0, 0, 0) is on a PROT_NONE page
};

struct Shape {
    int32_t width = 1, height = 1, depth = 1;  // depth 1 for 2D images
    int64_t rowPad = 0;    // bytes of padding after each row
    int64_t slicePad = 0;  // bytes of padding after each slice (3D)
};

// Values that lanes which must not matter receive; each profile picks different ones.
constexpr int kJunkProfiles = 5;

class Image {
public:
    Image(const Shape& shape, Guard guard, int dims);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int dims() const { return dims_; }
    const Shape& shape() const { return shape_; }
    int64_t row_pitch() const { return rowPitch_; }
    int64_t slice_pitch() const { return slicePitch_; }

    // The pixel memory: every byte from texel (0,0,0) to the last byte of the last texel.
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    std::size_t bytes() const { return bytes_; }
    int64_t offset(int32_t x, int32_t y, int32_t z = 0) const;

    void fill_random(uint64_t seed);
    // Texel (x, y) of slice 0 set to (r, g, b).
    void set(int32_t x, int32_t y, uint16_t r, uint16_t g = 0, uint16_t b = 0);
    std::vector<uint8_t> snapshot() const { return {data_, data_ + bytes_}; }

    // The descriptor for this image, in a read-only page. Lanes 2 (2D) and 3 of maxIndex and size
    // hold the junk of the given profile. Valid until the next call with another profile.
    const ImageDescriptor* descriptor(int junkProfile = 0);

private:
    Shape shape_;
    int dims_;
    int64_t rowPitch_ = 0, slicePitch_ = 0;
    std::size_t bytes_ = 0;
    uint8_t* map_ = nullptr;
    std::size_t mapBytes_ = 0;
    uint8_t* data_ = nullptr;
    uint8_t* descPage_ = nullptr;
    int descProfile_ = -1;
};

// Pixel memory in which every row (of every slice) has a region of pages of its own, so that each
// row can be guarded by itself. The middle page boundary of each region splits it into a low and
// a high half; arrange() places the rows so that one column starts (Side::Low) or ends
// (Side::High) on that boundary and makes the half before (Low) or after (High) it PROT_NONE.
//   every row's end guarded:    arrange(Side::High, width - 1)
//   every row's start guarded:  arrange(Side::Low, 0)
enum class Side { Low, High };

class PagedRows {
public:
    // dims 2: lane 2 of the descriptor's extents holds junk; dims 3: depth (or layers) is real.
    PagedRows(int32_t width, int32_t height, int32_t depth, int dims);
    ~PagedRows();
    PagedRows(const PagedRows&) = delete;
    PagedRows& operator=(const PagedRows&) = delete;

    using Fill = std::function<void(uint8_t* texel, int32_t x, int32_t y, int32_t z)>;
    using RowUsed = std::function<bool(int32_t y, int32_t z)>;
    // Places and guards the rows; rows for which `used` is false become PROT_NONE entirely. fill,
    // if given, writes every texel before the guards go up; afterwards only texels of the
    // accessible halves may be written.
    void arrange(Side side, int32_t col, const RowUsed& used = {}, const Fill& fill = {});

    int32_t width() const { return w_; }
    int32_t height() const { return h_; }
    int32_t depth() const { return d_; }
    int64_t row_pitch() const { return static_cast<int64_t>(region_); }
    int64_t slice_pitch() const { return row_pitch() * h_; }
    uint8_t* data() { return data_; }
    uint8_t* texel(int32_t x, int32_t y, int32_t z = 0) {
        return data_ + z * slice_pitch() + y * row_pitch() + 6 * int64_t{x};
    }
    void set(int32_t x, int32_t y, uint16_t r, uint16_t g, uint16_t b);  // slice 0
    void fill_random(uint64_t seed);  // every texel of every used row

    // The descriptor of the current arrangement (junk in the lanes beyond dims, as profile 0 of
    // Image::descriptor); a test may change its junk lanes.
    ImageDescriptor* desc() { return &desc_; }

private:
    int32_t w_, h_, d_;
    int dims_;
    std::size_t ps_ = 0, half_ = 0, region_ = 0, mapBytes_ = 0;
    uint8_t* map_ = nullptr;
    uint8_t* data_ = nullptr;
    Side side_ = Side::High;
    alignas(16) ImageDescriptor desc_{};
};

// Address space for an image with pitches of gigabytes (each below 4 GiB): everything PROT_NONE
// until a texel is placed or a row opened, which makes the pages of that texel or row accessible.
// The image's last byte is the last byte of a page, and the reserved range reaches 2 GiB before
// texel (0, 0, 0) and on past the end, so an address formed from a truncated or sign-extended
// 32-bit product lands on an inaccessible page (or on an open row, as a wrong value) rather than
// in unrelated memory.
class SparseImage {
public:
    SparseImage(int64_t rowPitch, int64_t slicePitch, int32_t width, int32_t height, int32_t depth);
    ~SparseImage();
    SparseImage(const SparseImage&) = delete;
    SparseImage& operator=(const SparseImage&) = delete;
    bool ok() const { return ok_; }  // false where the address space cannot be reserved
    const ImageDescriptor* desc() const { return &desc_; }
    uint8_t* data() { return data_; }
    int64_t row_pitch() const { return desc_.rowPitch; }
    uint8_t* texel(int32_t x, int32_t y, int32_t z = 0);
    // Texel (x, y, z), made readable and writable.
    uint8_t* place(int32_t x, int32_t y, int32_t z);
    // Row (y, z) made readable and writable, exactly the pages that hold it, and filled with
    // texels drawn from the seed; returns its first texel.
    uint8_t* open_row(int32_t y, int32_t z, uint64_t seed);
    // Every row of every slice opened as open_row does, each with a seed of its own; the gaps
    // between rows stay PROT_NONE. With a pitch that is a multiple of the page size, every row
    // then ends right before an inaccessible page, as the last one does.
    void open_rows(uint64_t seed);

private:
    int32_t width_ = 0, height_ = 0, depth_ = 0;
    std::size_t reserve_ = 0;
    bool ok_ = false;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    alignas(16) ImageDescriptor desc_{};
};

// A copy of a descriptor whose bytes before `firstRead` lie on a PROT_NONE page, so a routine
// that reads a field it must not read faults.
class GuardedDescriptor {
public:
    GuardedDescriptor(const ImageDescriptor& d, int firstRead);
    ~GuardedDescriptor();
    GuardedDescriptor(const GuardedDescriptor&) = delete;
    GuardedDescriptor& operator=(const GuardedDescriptor&) = delete;
    const ImageDescriptor* desc() const { return desc_; }

private:
    uint8_t* map_ = nullptr;
    const ImageDescriptor* desc_ = nullptr;
};

// Little-endian 16-bit access to pixel memory.
uint16_t get16(const uint8_t* p);
void put16(uint8_t* p, uint16_t v);

// A buffer of n bytes whose end lies on a guard page as closely as a start aligned to `align`
// allows (align 1: the byte after the last is on the guard page); the memory is MAP_SHARED, so a
// forked child's writes are seen by the parent.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t n, std::size_t align = 16);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;
    uint8_t* data() { return data_; }
    template <class T> T* as() { return reinterpret_cast<T*>(data_); }

private:
    uint8_t* map_ = nullptr;
    std::size_t mapBytes_ = 0;
    uint8_t* data_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Running a call in a forked child.
struct ChildOutcome {
    bool exited = false;
    int exitCode = 0;
    int signal = 0;
    bool killed_by(int sig) const { return !exited && signal == sig; }
    bool clean() const { return exited && exitCode == 0; }
    std::string describe() const;
};
// Runs fn in a child with the default action for SIGILL, SIGSEGV and SIGBUS and no core dump.
ChildOutcome in_child(const std::function<void()>& fn);

// Calls run one after another in one child, which records the call it has begun, so that a fault
// names the call that raised it.
struct ChildCalls {
    ChildOutcome child;
    int reached = -1;  // the last call begun; -1 when the child ended before the first
    bool clean() const { return child.clean(); }
    // How the child ended and in which call, that call named by name(index).
    std::string describe(const std::function<std::string(std::size_t)>& name) const;
};
// Runs call(0) to call(n - 1) in one child, as in_child runs fn.
ChildCalls in_child_each(std::size_t n, const std::function<void(std::size_t)>& call);

// Empty when equal; otherwise the first few differing byte offsets with both values.
std::string byte_differences(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got);

// ---------------------------------------------------------------------------------------------
// Small value helpers.
uint32_t bits(float f);
float from_bits(uint32_t b);
float quiet_nan();

// Seeded generator shared by the random cases (splitmix64).
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next();
    uint32_t u32() { return static_cast<uint32_t>(next() >> 32); }
    // Uniform in [lo, hi].
    int32_t range(int32_t lo, int32_t hi);
    bool chance(int percent) { return range(0, 99) < percent; }

private:
    uint64_t s_;
};

}  // namespace u16test

// The AVX10 eight-pixel writes take their four 256-bit values in ymm registers; only AVX-compiled
// code can place them there, so that caller lives in its own translation unit built with -mavx.
// q holds four vectors of eight floats, q[8k .. 8k+7] for argument k. Call only when the
// processor has AVX.
extern "C" void u16test_call_write8_avx(const void* fn, const void* desc, const float* q,
                                        int32_t x, int32_t y, int32_t lane2, int32_t lane3);

#endif  // U16_TESTS_HARNESS_H
