// The harness must really catch what it claims to catch, or every other test proves nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "harness.h"

namespace {

using namespace u16test;

void touch_read(const volatile uint8_t* p) { (void)*p; }
void touch_write(volatile uint8_t* p) { *p = 1; }

TEST(Harness, GuardPagesFaultAtTheFirstByteOutsidePixelMemory) {
    for (int dims : {2, 3}) {
        Shape shape{5, 3, dims == 3 ? 2 : 1, 4, 10};
        Image after(shape, Guard::After, dims);
        Image before(shape, Guard::Before, dims);
        EXPECT_EQ(after.bytes(), static_cast<std::size_t>(after.offset(4, 2, shape.depth - 1) + 6));
        uint8_t* end = after.data() + after.bytes();
        EXPECT_TRUE(in_child([&] { touch_read(end - 1); }).clean());
        EXPECT_TRUE(in_child([&] { touch_read(end); }).killed_by(SIGSEGV));
        EXPECT_TRUE(in_child([&] { touch_write(end); }).killed_by(SIGSEGV));
        EXPECT_TRUE(in_child([&] { touch_read(before.data()); }).clean());
        EXPECT_TRUE(in_child([&] { touch_read(before.data() - 1); }).killed_by(SIGSEGV));
    }
}

// Each row guarded by itself: the byte before the column that starts the high half (Low) or after
// the column that ends the low half (High) faults, in every used row; unused rows fault anywhere.
TEST(Harness, PagedRowsGuardEachRowAtTheArrangedColumn) {
    PagedRows img(5, 3, 2, 3);
    for (Side side : {Side::Low, Side::High}) {
        const int32_t col = side == Side::Low ? 1 : 3;
        img.arrange(side, col, [](int32_t y, int32_t z) { return !(y == 1 && z == 0); });
        EXPECT_EQ(img.desc()->rowPitch, img.row_pitch());
        EXPECT_EQ(img.desc()->data, img.data());
        for (int32_t z = 0; z < 2; ++z) {
            for (int32_t y = 0; y < 3; ++y) {
                const bool used = !(y == 1 && z == 0);
                uint8_t* first = img.texel(side == Side::Low ? col : 0, y, z);
                uint8_t* last = img.texel(side == Side::High ? col : 4, y, z) + 5;
                EXPECT_EQ(in_child([&] { touch_read(first); touch_read(last); }).clean(), used) << y << " " << z;
                uint8_t* outside = side == Side::Low ? first - 1 : last + 1;
                EXPECT_TRUE(in_child([&] { touch_read(outside); }).killed_by(SIGSEGV)) << y << " " << z;
            }
        }
    }
}

TEST(Harness, SparseImageAndGuardedDescriptor) {
    SparseImage sparse(int64_t{1} << 30, int64_t{1} << 31, 3, 4, 4);
    if (sparse.ok()) {
        uint8_t* t = sparse.place(2, 3, 3);
        EXPECT_EQ(t - static_cast<uint8_t*>(sparse.desc()->data), 3 * (int64_t{1} << 31) + 3 * (int64_t{1} << 30) + 12);
        EXPECT_TRUE(in_child([&] { touch_write(t + 5); }).clean());
        EXPECT_TRUE(in_child([&] { touch_read(static_cast<uint8_t*>(sparse.desc()->data)); }).killed_by(SIGSEGV));
    }
    Image img({3, 2, 1, 0, 0}, Guard::After, 2);
    const GuardedDescriptor g(*img.descriptor(0), 16);
    const auto* rec = reinterpret_cast<const uint8_t*>(g.desc());
    EXPECT_EQ(g.desc()->rowPitch, img.descriptor(0)->rowPitch);
    EXPECT_EQ(g.desc()->size[0], 3.0f);
    EXPECT_TRUE(in_child([&] { touch_read(rec + 15); }).killed_by(SIGSEGV));
}

TEST(Harness, ChildWritesToPixelMemoryAreVisible) {
    Image img({2, 2, 1, 0, 0}, Guard::After, 2);
    const auto before = img.snapshot();
    EXPECT_TRUE(in_child([&] { img.data()[3] ^= 0xFF; }).clean());
    EXPECT_NE(img.snapshot(), before);
}

TEST(Harness, ChildOutcomes) {
    EXPECT_TRUE(in_child([] { __builtin_trap(); }).killed_by(SIGILL));
    EXPECT_TRUE(in_child([] { _exit(3); }).exited);
    EXPECT_EQ(in_child([] { _exit(3); }).exitCode, 3);
}

TEST(Harness, DescriptorAndConstantsAreReadOnlyAndJunkFilled) {
    Image img({3, 2, 1, 2, 0}, Guard::After, 2);
    const ImageDescriptor* d = img.descriptor(0);
    EXPECT_EQ(d->maxIndex[0], 2);
    EXPECT_EQ(d->maxIndex[1], 1);
    EXPECT_EQ(d->size[0], 3.0f);
    EXPECT_EQ(d->size[1], 2.0f);
    EXPECT_EQ(d->rowPitch, 20);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 16, 0u);
    EXPECT_NE(d->size[2], d->size[2]);  // NaN in a lane that must not matter
    auto* wd = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(d));
    EXPECT_TRUE(in_child([&] { touch_write(wd); }).killed_by(SIGSEGV));
    auto* ra = const_cast<uint8_t*>(static_cast<const uint8_t*>(read_anchor()));
    auto* wa = const_cast<uint8_t*>(static_cast<const uint8_t*>(write_anchor()));
    EXPECT_TRUE(in_child([&] { touch_write(ra); }).killed_by(SIGSEGV));
    namespace rc = unorm16_rgbx::read_constants;
    namespace wc = unorm16_rgbx::write_constants;
    // The byte before the read block and the byte after the write block are guarded.
    const auto readStart = static_cast<std::ptrdiff_t>(rc::kAnchorOffset);
    const auto writeEnd = static_cast<std::ptrdiff_t>(wc::kBlockBytes - wc::kAnchorOffset);
    EXPECT_TRUE(in_child([&] { touch_read(ra - readStart - 1); }).killed_by(SIGSEGV));
    EXPECT_TRUE(in_child([&] { touch_read(wa + writeEnd); }).killed_by(SIGSEGV));
    float scale, clamp;
    std::memcpy(&scale, ra + rc::kReadScale + 12, 4);
    std::memcpy(&clamp, wa + wc::kWriteUpperClamp + 12, 4);
    EXPECT_EQ(bits(scale), rc::kReadScaleBits);
    EXPECT_EQ(clamp, 1.0f);
}

TEST(Harness, SparseImageOpensOnlyItsRowsAndEndsBeforeAGuard) {
    const int64_t pitch = 0xFFFFEFFE;
    SparseImage img(pitch, 0, 8, 4, 1);
    if (!img.ok()) GTEST_SKIP() << "cannot reserve address space";
    EXPECT_EQ(img.desc()->rowPitch, pitch);
    EXPECT_EQ(img.desc()->data, img.data());
    uint8_t* last = img.open_row(3, 0, 1);
    EXPECT_EQ(last, img.data() + 3 * pitch);
    EXPECT_TRUE(in_child([&] { touch_read(last); touch_read(last + 47); }).clean());
    EXPECT_TRUE(in_child([&] { touch_read(last + 48); }).killed_by(SIGSEGV));
    EXPECT_TRUE(in_child([&] { touch_read(img.texel(7, 2)); }).killed_by(SIGSEGV));
    EXPECT_TRUE(in_child([&] { touch_read(img.data()); }).killed_by(SIGSEGV));
    // Where a sign-extended 32-bit offset lands: still inside the reserved range.
    EXPECT_TRUE(in_child([&] { touch_read(img.data() - (int64_t{1} << 31)); }).killed_by(SIGSEGV));
}

// Every row open, each row the same page offset from its page: every row's last byte ends its
// page, and the gaps between rows, the reach of a truncated offset included, fault.
TEST(Harness, SparseImageOpensEveryRowAndKeepsTheGaps) {
    const int64_t pitch = (int64_t{1} << 30) + 4096;
    SparseImage img(pitch, 0, 16, 6, 1);
    if (!img.ok()) GTEST_SKIP() << "cannot reserve address space";
    img.open_rows(7);
    for (int32_t y = 0; y < 6; ++y) {
        uint8_t* row = img.texel(0, y);
        EXPECT_TRUE(in_child([&] { touch_write(row); touch_read(row + 95); }).clean()) << y;
        EXPECT_TRUE(in_child([&] { touch_read(row + 96); }).killed_by(SIGSEGV)) << y;
        EXPECT_TRUE(in_child([&] { touch_read(row + pitch / 2); }).killed_by(SIGSEGV)) << y;
    }
    // Row 4's offset taken modulo 2^32 lies four pages past row 0.
    EXPECT_TRUE(in_child([&] { touch_read(img.data() + static_cast<uint32_t>(4 * pitch)); }).killed_by(SIGSEGV));
    // Each row has texels of its own.
    EXPECT_NE(std::memcmp(img.texel(0, 0), img.texel(0, 1), 96), 0);
}

}  // namespace
