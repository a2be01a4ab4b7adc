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
    EXPECT_TRUE(in_child([&] { touch_read(ra - 0x51); }).killed_by(SIGSEGV));
    EXPECT_TRUE(in_child([&] { touch_read(wa + 0xB0); }).killed_by(SIGSEGV));
    float scale, clamp;
    std::memcpy(&scale, ra - 0x50 + 12, 4);
    std::memcpy(&clamp, wa - 0x20 + 12, 4);
    EXPECT_EQ(bits(scale), 0x37800080u);
    EXPECT_EQ(clamp, 1.0f);
}

}  // namespace
