/*
 * Builds the memory the tests hand to the library, laid out so that a stray access hits an
 * inaccessible page, and runs calls that may crash in forked children. The image classes each fill
 * an ImageDescriptor that points at their texels and at one constant page, built on first use and
 * shared by all of them. Image, PagedRows and GuardedBuffer use shared mappings, so the parent can
 * inspect what a child stored before it died. Small helpers for byte access, random numbers and
 * reporting differences complete the set.
 */
#include "harness.h"

#include "copies.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace u16test {

namespace {

std::size_t page_size() {
    static const std::size_t p = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return p;
}

// Works for any non-zero multiple, not just powers of two: 4097 to 4096 gives 8192, and 0 stays 0.
std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// perror reads errno, so this must be called before anything else can change it.
[[noreturn]] void die(const char* what) {
    std::perror(what);
    std::abort();
}

// Shared anonymous mapping: a forked child's stores land where the parent sees them.
uint8_t* map_shared(std::size_t n) {
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) die("mmap");
    return static_cast<uint8_t*>(p);
}

// mprotect needs a page-aligned start and acts on whole pages, so callers pass page boundaries.
void protect(uint8_t* p, std::size_t n, int prot) {
    if (mprotect(p, n, prot) != 0) die("mprotect");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
const std::vector<Copy>& all_copies() {
    static const std::vector<Copy> copies = [] {
        std::vector<Copy> r;
        for (const u16copies::CopyInfo& c : u16copies::kCopies) {
            const u16copies::Tables t = u16copies::tables_of(c);
            r.push_back({c.isa, t.plain, t.transposed, c.avx});
        }
        return r;
    }();
    return copies;
}

const std::vector<Copy>& runnable_copies() {
    static const std::vector<Copy> copies = [] {
        std::vector<Copy> r;
        for (const Copy& c : all_copies()) {
            // The lookup cannot return null here, because all_copies() takes its names from the
            // same list that find_copy() searches.
            if (u16copies::find_copy(c.isa)->runs_here()) r.push_back(c);
        }
        return r;
    }();
    return copies;
}

std::string copy_name(const Copy& c) { return c.isa; }
std::string copy_param_name(const ::testing::TestParamInfo<Copy>& i) { return copy_name(i.param); }

// ---------------------------------------------------------------------------------------------
namespace {

// Both pointers are anchors inside their blocks, not block starts; slot offsets count from them
// and may be negative.
struct ConstantPage {
    const uint8_t* readAnchor;
    const uint8_t* writeAnchor;
};

// Overwrites every 16-byte vector of a block that is not one of its named slots.
void poison_gaps(uint8_t* anchor, std::ptrdiff_t from, std::ptrdiff_t to,
                 std::initializer_list<std::ptrdiff_t> slots) {
    const uint32_t poison = 0x7FC0DEADu;  // a quiet NaN that is also a large odd integer
    // A slot is spared only if its offset equals one of these 16-byte steps exactly. A read of any
    // other vector gets the poison, so a result that depends on it goes visibly wrong.
    for (std::ptrdiff_t off = from; off < to; off += 16) {
        bool named = false;
        for (std::ptrdiff_t s : slots) named |= (s == off);
        if (named) continue;
        for (int k = 0; k < 4; ++k) std::memcpy(anchor + off + 4 * k, &poison, 4);
    }
}

const ConstantPage& constant_page() {
    static const ConstantPage page = [] {
        namespace rc = unorm16_rgbx::read_constants;
        namespace wc = unorm16_rgbx::write_constants;
        unorm16_rgbx::ConstantBlocks blocks;
        unorm16_rgbx::fill_constant_blocks(blocks);

        // Three pages: guard, body, guard. The read block touches the first guard and the write
        // block the last, so reading before the one or past the other faults.
        const std::size_t ps = page_size();
        uint8_t* map = map_shared(3 * ps);
        uint8_t* body = map + ps;
        uint8_t* readBlock = body;                                // right after the first guard
        uint8_t* writeBlock = body + ps - wc::kBlockBytes;        // right before the last guard
        // Fills the space between the blocks with a value other than zero; it has to come before
        // the copies, which overwrite their share.
        std::memset(body, 0xEE, ps);
        std::memcpy(readBlock, blocks.readBlock, rc::kBlockBytes);
        std::memcpy(writeBlock, blocks.writeBlock, wc::kBlockBytes);
        uint8_t* ra = readBlock + rc::kAnchorOffset;
        uint8_t* wa = writeBlock + wc::kAnchorOffset;
        // Poisoning writes into the body, so it must be done before the page turns read-only
        // below.
        poison_gaps(ra, -static_cast<std::ptrdiff_t>(rc::kAnchorOffset),
                    static_cast<std::ptrdiff_t>(rc::kBlockBytes - rc::kAnchorOffset),
                    {rc::kReadScale, rc::kHalf, rc::kOne, rc::kRoundingLimit, rc::kLaneIndex,
                     rc::kHighWordMask, rc::kFour});
        poison_gaps(wa, -static_cast<std::ptrdiff_t>(wc::kAnchorOffset),
                    static_cast<std::ptrdiff_t>(wc::kBlockBytes - wc::kAnchorOffset),
                    {wc::kWriteUpperClamp, wc::kWriteScale, wc::kPackBias32, wc::kPackBias16,
                     wc::kAbsMask});
        protect(map, ps, PROT_NONE);
        protect(body, ps, PROT_READ);  // the library never writes a constant block
        protect(body + ps, ps, PROT_NONE);
        // The mapping is never released, so the anchors stay valid until the process ends.
        return ConstantPage{ra, wa};
    }();
    return page;
}

}  // namespace

const void* read_anchor() { return constant_page().readAnchor; }
const void* write_anchor() { return constant_page().writeAnchor; }

// ---------------------------------------------------------------------------------------------
Image::Image(const Shape& shape, Guard guard, int dims) : shape_(shape), dims_(dims) {
    if (shape.width < 1 || shape.height < 1 || shape.depth < 1 || (dims == 2 && shape.depth != 1))
        std::abort();
    rowPitch_ = 6 * static_cast<int64_t>(shape.width) + shape.rowPad;
    slicePitch_ = rowPitch_ * shape.height + shape.slicePad;
    // The last row counts without its padding, so the extent ends with the last texel. Width 5,
    // height 3, depth 1 and a row pad of 2 give a pitch of 32 and 2 x 32 + 30 = 94 bytes.
    bytes_ = static_cast<std::size_t>((shape.depth - 1) * slicePitch_ +
                                      (shape.height - 1) * rowPitch_ + 6 * int64_t{shape.width});
    const std::size_t ps = page_size();
    const std::size_t body = round_up(bytes_, ps);
    mapBytes_ = body + 2 * ps;
    map_ = map_shared(mapBytes_);
    protect(map_, ps, PROT_NONE);
    protect(map_ + ps + body, ps, PROT_NONE);
    // Only one end can touch a guard exactly, as the extent is rarely a whole number of pages. For
    // 94 bytes and 4096-byte pages, Before starts the data at the body's first byte, and the other
    // choice starts it at 4096 - 94 = 4002.
    data_ = guard == Guard::Before ? map_ + ps : map_ + ps + body - bytes_;

    // The descriptor sits at the end of its own page, followed by a guard page.
    void* d = mmap(nullptr, 2 * ps, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (d == MAP_FAILED) die("mmap");
    descPage_ = static_cast<uint8_t*>(d);
    protect(descPage_ + ps, ps, PROT_NONE);
    fill_random(0x5eed);
}

Image::~Image() {
    munmap(map_, mapBytes_);
    munmap(descPage_, 2 * page_size());
}

int64_t Image::offset(int32_t x, int32_t y, int32_t z) const {
    // Widened to 64 bits before multiplying, so large images do not overflow; negative coordinates
    // give offsets before the data.
    return int64_t{z} * slicePitch_ + int64_t{y} * rowPitch_ + 6 * int64_t{x};
}

void Image::fill_random(uint64_t seed) {
    Rng rng(seed);
    // Row and slice padding is filled too. The last copy is cut to what remains: with 94 bytes,
    // the step at 88 writes 6.
    for (std::size_t i = 0; i < bytes_; i += 8) {
        uint64_t v = rng.next();
        std::memcpy(data_ + i, &v, std::min<std::size_t>(8, bytes_ - i));
    }
}

void Image::set(int32_t x, int32_t y, uint16_t r, uint16_t g, uint16_t b) {
    uint8_t* t = data_ + offset(x, y);
    put16(t, r);
    put16(t + 2, g);
    put16(t + 4, b);
}

// Fields that a read has no business using get junk from the chosen profile, so a result that
// depends on them shows up as a difference between profiles. The record stays at one address, so a
// pointer from an earlier call sees the new profile's values.
const ImageDescriptor* Image::descriptor(int junkProfile) {
    static const int32_t junkIndex[kJunkProfiles][2] = {
        {INT_MIN, INT_MAX}, {-1, -1}, {INT_MAX, INT_MIN}, {0, 0}, {-7, 123456}};
    static const float junkSize[kJunkProfiles][2] = {
        {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()},
        {-1.0f, std::numeric_limits<float>::quiet_NaN()},
        {std::numeric_limits<float>::infinity(), 0.0f},
        {0.0f, -0.0f},
        {1e30f, -3.5f}};
    const std::size_t ps = page_size();
    // The record's last byte is the last of its page, so reading past it hits the guard page.
    auto* desc = reinterpret_cast<ImageDescriptor*>(descPage_ + ps - sizeof(ImageDescriptor));
    // Nothing is rewritten for the profile already in place; the page is then still read-only from
    // last time.
    if (descProfile_ == junkProfile) return desc;
    protect(descPage_, ps, PROT_READ | PROT_WRITE);
    // Brings negative numbers into range as well: with five profiles, -1 becomes (-1 + 5) % 5 = 4.
    const int p = ((junkProfile % kJunkProfiles) + kJunkProfiles) % kJunkProfiles;
    const int32_t m[3] = {shape_.width - 1, shape_.height - 1, shape_.depth - 1};
    for (int k = 0; k < 3; ++k) {
        desc->maxIndex[k] = m[k];
        desc->size[k] = static_cast<float>(m[k] + 1);
    }
    // A 2D image has no depth limit to honour, so the third lane is junk; the fourth is junk for
    // 3D images too.
    if (dims_ == 2) {
        desc->maxIndex[2] = junkIndex[p][0];
        desc->size[2] = junkSize[p][0];
    }
    desc->maxIndex[3] = junkIndex[p][1];
    desc->size[3] = junkSize[p][1];
    desc->rowPitch = rowPitch_;
    desc->slicePitch = dims_ == 3 ? slicePitch_ : int64_t{0x7777777};  // 2D never uses it
    desc->data = data_;
    desc->readConstants = read_anchor();
    desc->writeConstants = write_anchor();
    protect(descPage_, ps, PROT_READ);  // the library never writes a descriptor
    descProfile_ = junkProfile;
    return desc;
}

// ---------------------------------------------------------------------------------------------
PagedRows::PagedRows(int32_t width, int32_t height, int32_t depth, int dims)
    : w_(width), h_(height), d_(depth), dims_(dims) {
    if (w_ < 1 || h_ < 1 || d_ < 1 || (dims == 2 && d_ != 1)) std::abort();
    ps_ = page_size();
    // Each row owns a region of two equal halves, and each half can hold a whole row. That lets
    // arrange() put any column of the row at the middle without leaving the region.
    half_ = round_up(6 * static_cast<std::size_t>(w_), ps_);
    region_ = 2 * half_;
    mapBytes_ = region_ * static_cast<std::size_t>(h_) * d_ + 2 * ps_;
    map_ = map_shared(mapBytes_);
    // With the last column ending at the middle, the whole row lies in the open lower half, so
    // every texel can be reached.
    arrange(Side::High, w_ - 1);
}

PagedRows::~PagedRows() { munmap(map_, mapBytes_); }

// Puts the edge between open and closed memory right beside column col of each row. High keeps col
// and the columns below it, Low keeps col and those above. Rows for which used returns false are
// closed entirely; an empty used keeps them all.
void PagedRows::arrange(Side side, int32_t col, const RowUsed& used, const Fill& fill) {
    side_ = side;
    // An earlier arrangement may have closed pages, so everything is opened before fill writes.
    protect(map_, mapBytes_, PROT_READ | PROT_WRITE);
    // High makes column col end at the middle, Low makes it start there. With half_ = 4096 and col
    // = 10, High gives 4096 - 60 - 6 = 4030, so the texel covers bytes 4090 to 4095; Low gives
    // 4036, so it starts at 4096.
    const int64_t off = static_cast<int64_t>(half_) - 6 * int64_t{col} - (side == Side::High ? 6 : 0);
    data_ = map_ + ps_ + off;
    // Runs while all pages are open, so columns about to be closed get values too. Without fill
    // the old bytes stay where they are while data_ moves, so texels do not keep their values
    // across a change of side or column.
    if (fill) {
        for (int32_t z = 0; z < d_; ++z)
            for (int32_t y = 0; y < h_; ++y)
                for (int32_t x = 0; x < w_; ++x) fill(texel(x, y, z), x, y, z);
    }
    protect(map_, ps_, PROT_NONE);
    protect(map_ + mapBytes_ - ps_, ps_, PROT_NONE);
    for (int32_t z = 0; z < d_; ++z) {
        for (int32_t y = 0; y < h_; ++y) {
            uint8_t* region = map_ + ps_ + (static_cast<std::size_t>(z) * h_ + y) * region_;
            if (used && !used(y, z)) protect(region, region_, PROT_NONE);
            else protect(side == Side::Low ? region : region + half_, half_, PROT_NONE);
        }
    }
    desc_ = ImageDescriptor{};
    desc_.maxIndex[0] = w_ - 1;
    desc_.maxIndex[1] = h_ - 1;
    desc_.size[0] = static_cast<float>(w_);
    desc_.size[1] = static_cast<float>(h_);
    desc_.maxIndex[2] = dims_ == 3 ? d_ - 1 : INT_MIN;
    desc_.size[2] = dims_ == 3 ? static_cast<float>(d_) : std::numeric_limits<float>::quiet_NaN();
    desc_.maxIndex[3] = INT_MAX;
    desc_.size[3] = -std::numeric_limits<float>::infinity();
    desc_.rowPitch = row_pitch();
    desc_.slicePitch = dims_ == 3 ? slice_pitch() : int64_t{0x7777777};  // 2D never uses it
    desc_.data = data_;
    desc_.readConstants = read_anchor();
    desc_.writeConstants = write_anchor();
}

void PagedRows::set(int32_t x, int32_t y, uint16_t r, uint16_t g, uint16_t b) {
    uint8_t* t = texel(x, y);
    put16(t, r);
    put16(t + 2, g);
    put16(t + 4, b);
}

// Writes every column of every row, so it needs an arrangement that leaves them all open, such as
// the constructor's.
void PagedRows::fill_random(uint64_t seed) {
    Rng rng(seed);
    for (int32_t z = 0; z < d_; ++z)
        for (int32_t y = 0; y < h_; ++y)
            for (int32_t x = 0; x < w_; ++x)
                for (int c = 0; c < 3; ++c) put16(texel(x, y, z) + 2 * c, static_cast<uint16_t>(rng.u32()));
}

// ---------------------------------------------------------------------------------------------
SparseImage::SparseImage(int64_t rowPitch, int64_t slicePitch, int32_t width, int32_t height,
                         int32_t depth)
    : width_(width), height_(height), depth_(depth) {
    const std::size_t ps = page_size();
    const std::size_t lead = (std::size_t{1} << 31) + ps;  // the reach of a negative 32-bit offset
    const std::size_t bytes =
        static_cast<std::size_t>((depth - 1) * slicePitch + (height - 1) * rowPitch + 6 * int64_t{width});
    // The extra 1 MiB stays closed behind the data and also gives place() a second page to open
    // after the last texel.
    reserve_ = lead + round_up(bytes, ps) + (std::size_t{1} << 20);
    // Reserves address space without access or committed memory, which makes huge pitches
    // affordable; place() and open_row() open the pages a test needs.
    void* p = mmap(nullptr, reserve_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ok_ = p != MAP_FAILED;
    // Too large a reservation is not fatal: ok_ stays false, the descriptor is left unfilled and
    // the destructor unmaps nothing.
    if (!ok_) return;
    base_ = static_cast<uint8_t*>(p);
    // Aligns the end of the extent, not its start, with a page boundary, so the byte after the
    // last texel is on another page.
    data_ = base_ + lead + round_up(bytes, ps) - bytes;
    desc_.maxIndex[0] = width - 1;
    desc_.maxIndex[1] = height - 1;
    desc_.maxIndex[2] = depth - 1;
    desc_.maxIndex[3] = 0;
    desc_.size[0] = static_cast<float>(width);
    desc_.size[1] = static_cast<float>(height);
    desc_.size[2] = static_cast<float>(depth);
    desc_.size[3] = 1.0f;
    desc_.rowPitch = rowPitch;
    desc_.slicePitch = slicePitch;
    desc_.data = data_;
    desc_.readConstants = read_anchor();
    desc_.writeConstants = write_anchor();
}

SparseImage::~SparseImage() {
    if (ok_) munmap(base_, reserve_);
}

uint8_t* SparseImage::texel(int32_t x, int32_t y, int32_t z) {
    return data_ + int64_t{z} * desc_.slicePitch + int64_t{y} * desc_.rowPitch + 6 * int64_t{x};
}

uint8_t* SparseImage::place(int32_t x, int32_t y, int32_t z) {
    uint8_t* t = texel(x, y, z);
    const std::size_t ps = page_size();
    const uintptr_t page = reinterpret_cast<uintptr_t>(t) & ~uintptr_t{ps - 1};
    // Two pages, because a texel can straddle a boundary: one that starts 4094 bytes into a
    // 4096-byte page ends on the next.
    protect(reinterpret_cast<uint8_t*>(page), 2 * ps, PROT_READ | PROT_WRITE);
    return t;
}

uint8_t* SparseImage::open_row(int32_t y, int32_t z, uint64_t seed) {
    uint8_t* row = texel(0, y, z);
    const std::size_t ps = page_size();
    const uintptr_t first = reinterpret_cast<uintptr_t>(row) / ps * ps;
    // Whole pages are opened, so bytes beside the row become reachable too. A 6000-byte row
    // starting 4000 bytes into a page ends at 10000, which opens three 4096-byte pages.
    const uintptr_t end = round_up(reinterpret_cast<uintptr_t>(row) + 6 * static_cast<std::size_t>(width_), ps);
    protect(reinterpret_cast<uint8_t*>(first), end - first, PROT_READ | PROT_WRITE);
    Rng rng(seed);
    for (int32_t x = 0; x < width_; ++x)
        for (int c = 0; c < 3; ++c) put16(row + 6 * x + 2 * c, static_cast<uint16_t>(rng.u32()));
    return row;
}

void SparseImage::open_rows(uint64_t seed) {
    for (int32_t z = 0; z < depth_; ++z)
        for (int32_t y = 0; y < height_; ++y) open_row(y, z, seed + static_cast<uint64_t>(z) * height_ + y);
}

// ---------------------------------------------------------------------------------------------
GuardedDescriptor::GuardedDescriptor(const ImageDescriptor& d, int firstRead) {
    const std::size_t ps = page_size();
    void* m = mmap(nullptr, 2 * ps, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) die("mmap");
    map_ = static_cast<uint8_t*>(m);
    // Byte firstRead of the record falls on the first byte of the second page. The fields before
    // it lie in the first page, which is closed below, so touching them faults; firstRead must lie
    // within the record.
    uint8_t* rec = map_ + ps - firstRead;
    std::memcpy(rec + firstRead, reinterpret_cast<const uint8_t*>(&d) + firstRead, sizeof d - firstRead);
    protect(map_, ps, PROT_NONE);
    desc_ = reinterpret_cast<const ImageDescriptor*>(rec);
}

GuardedDescriptor::~GuardedDescriptor() { munmap(map_, 2 * page_size()); }

// Little-endian by single bytes, so the address needs no alignment: bytes 34 12 read as 0x1234.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// ---------------------------------------------------------------------------------------------
GuardedBuffer::GuardedBuffer(std::size_t n, std::size_t align) {
    const std::size_t ps = page_size();
    // An empty request still gets one aligned unit. For n = 10 and align = 16 the buffer takes 16
    // bytes ending at the guard, so an overrun faults from byte 16 on. The start is aligned as
    // long as align divides the page size.
    const std::size_t rounded = round_up(n == 0 ? 1 : n, align);
    const std::size_t body = round_up(rounded, ps);
    mapBytes_ = body + ps;
    map_ = map_shared(mapBytes_);
    protect(map_ + body, ps, PROT_NONE);
    data_ = map_ + body - rounded;
}

GuardedBuffer::~GuardedBuffer() { munmap(map_, mapBytes_); }

// ---------------------------------------------------------------------------------------------
std::string ChildOutcome::describe() const {
    char buf[64];
    if (exited)
        std::snprintf(buf, sizeof buf, "exited with status %d", exitCode);
    else
        std::snprintf(buf, sizeof buf, "killed by signal %d (%s)", signal, strsignal(signal));
    return buf;
}

ChildOutcome in_child(const std::function<void()>& fn) {
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
        // A crash is an expected outcome here, so the child leaves no core file.
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        // Handlers are inherited across fork; with the defaults back, a fault kills the child and
        // the parent sees the signal itself rather than whatever a handler would do.
        for (int sig : {SIGILL, SIGSEGV, SIGBUS}) {
            struct sigaction sa;
            std::memset(&sa, 0, sizeof sa);
            sa.sa_handler = SIG_DFL;
            sigaction(sig, &sa, nullptr);
        }
        fn();
        // Leaves without running exit handlers or static destructors, which belong to the parent.
        // Status 0 means fn returned.
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal arriving in the parent can interrupt the wait, which is then repeated.
        if (errno != EINTR) die("waitpid");
    }
    ChildOutcome o;
    if (WIFEXITED(status)) {
        o.exited = true;
        o.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        o.signal = WTERMSIG(status);
    }
    return o;
}

std::string ChildCalls::describe(const std::function<std::string(std::size_t)>& name) const {
    return child.describe() + (reached < 0 ? " before the first call" : " in call " + name(reached));
}

ChildCalls in_child_each(std::size_t n, const std::function<void(std::size_t)>& call) {
    GuardedBuffer shared(sizeof(int));
    volatile int* reached = shared.as<int>();  // the child's stores must land before each call
    *reached = -1;
    ChildCalls o;
    o.child = in_child([&] {
        for (std::size_t i = 0; i < n; ++i) {
            *reached = static_cast<int>(i);
            call(i);
        }
    });
    o.reached = *reached;
    return o;
}

std::string byte_differences(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got) {
    // An empty string means equal, so callers can test for that.
    if (want == got) return {};
    if (want.size() != got.size()) return "sizes differ";
    std::string r;
    int shown = 0, total = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i]) continue;
        ++total;
        // Lists the first 12 differences but counts them all: 20 differing bytes give "20 bytes
        // differ:" and 12 entries.
        if (shown++ < 12) {
            char buf[64];
            std::snprintf(buf, sizeof buf, " [%zu] want %02x got %02x", i, want[i], got[i]);
            r += buf;
        }
    }
    return std::to_string(total) + " bytes differ:" + r;
}

// ---------------------------------------------------------------------------------------------
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
float from_bits(uint32_t b) { return std::bit_cast<float>(b); }
float quiet_nan() { return std::numeric_limits<float>::quiet_NaN(); }

uint64_t Rng::next() {
    // This is SplitMix64: the state advances by an odd constant, so it passes through all 2^64
    // values before repeating, and equal seeds give equal sequences.
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int32_t Rng::range(int32_t lo, int32_t hi) {
    // Both ends are included, and hi must not be below lo. Widening first keeps the full int32_t
    // range from overflowing, with a span of 2^32. For -2 to 3 the span is 6, and a remainder of 5
    // gives 3.
    const uint64_t span = static_cast<uint64_t>(int64_t{hi} - lo) + 1;
    return static_cast<int32_t>(lo + static_cast<int64_t>(next() % span));
}

}  // namespace u16test
