// The private heap: sizes of zero, contents kept across growth, wrong pairings, and the fatal
// messages of both ways a heap can fail.
#include <gtest/gtest.h>

#include <cstdint>  // uint8_t, uintptr_t
#include <cstdio>   // snprintf
#include <cstdlib>  // _Exit
#include <cstring>  // memset
#include <string>

#include "support/heap.h"
#include "support/heap_testing.h"
#include "support/message_text.h"  // kConsoleFatalStatus

namespace {

// Drives the private heap by writing a seeded byte pattern into blocks and checking it after each
// resize. Fill and Holds compute the same sequence, so a change to one must be made in the other;
// seed 3 gives 3, 10, 17 and so on, modulo 256. The fatal paths run inside EXPECT_EXIT, in a child
// process, so a failure set there never reaches the parent, which goes on to release its own
// blocks.
void Fill(void* block, uint32_t size, uint8_t seed) {
    auto* bytes = static_cast<uint8_t*>(block);
    for (uint32_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    }
}

bool Holds(const void* block, uint32_t size, uint8_t seed) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (uint32_t i = 0; i < size; ++i) {
        if (bytes[i] != static_cast<uint8_t>(seed + i * 7)) {
            return false;
        }
    }
    return true;
}

// Keeps the low 32 bits as eight upper-case digits: 0x7F12ABCD1234 gives "ABCD1234", and null
// gives "00000000".
std::string Hex8(const void* address) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(address) & 0xFFFFFFFFu));
    return text;
}

}  // namespace

TEST(PrivateHeap, ZeroSizesGiveNoBlock) {
    EXPECT_EQ(my_malloc(0), nullptr);
    // Null with size zero is neither an allocation nor a release; it must return null without a
    // fatal message.
    EXPECT_EQ(my_realloc(nullptr, 0), nullptr);
    my_free(nullptr);
    void* block = my_malloc(16);
    ASSERT_NE(block, nullptr);
    // Releases the block: the sanitized build's leak check fails otherwise.
    EXPECT_EQ(my_realloc(block, 0), nullptr);
}

TEST(PrivateHeap, GrowthAndShrinkKeepTheContents) {
    // With no old block, my_realloc acts as an allocation.
    void* block = my_realloc(nullptr, 40);
    ASSERT_NE(block, nullptr);
    Fill(block, 40, 3);
    block = my_realloc(block, 80);
    // Only the first 40 bytes are compared, since the 40 added ones hold nothing defined. Each
    // later Fill uses a new seed, so bytes left from an earlier fill cannot pass.
    ASSERT_TRUE(Holds(block, 40, 3));
    Fill(block, 80, 5);
    // Large enough that the storage must move.
    block = my_realloc(block, 1u << 20);
    ASSERT_TRUE(Holds(block, 80, 5));
    Fill(block, 1u << 20, 9);
    block = my_realloc(block, 10);
    EXPECT_TRUE(Holds(block, 10, 9));
    my_free(block);
}

TEST(PrivateHeap, BlocksAreAlignedForAnyType) {
    for (uint32_t size : {1u, 3u, 8u, 24u, 100u}) {
        void* block = my_malloc(size);
        // Sizes such as 1 and 3 show that alignment does not depend on the size asked for.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
        my_free(block);
    }
}

TEST(PrivateHeapDeathTest, FreeBeforeTheHeapExistsDoesNothing) {
    // A fresh process, so that no earlier test has made the heap.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reaches _Exit(0) only if my_free returns, so status 0 proves that the call was
    // ignored.
    EXPECT_EXIT(
        {
            long storage[4] = {};
            my_free(&storage[2]);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PrivateHeapDeathTest, BlockOfAnotherAllocatorIsRefused) {
    void* first = my_malloc(8);  // the heap exists from here on
    // A block inside an ordinary array, so that the bytes in front of it are readable.
    auto* storage = new long[16]();
    void* foreign = &storage[8];
    EXPECT_EXIT(my_free(foreign), testing::ExitedWithCode(1), testing::Eq("Error in my_free\n"));
    EXPECT_EXIT(my_realloc(foreign, 64), testing::ExitedWithCode(1),
                testing::Eq("Error in my_realloc\n"));
    // Size zero releases a block of this heap, but a foreign one must still be refused.
    EXPECT_EXIT(my_realloc(foreign, 0), testing::ExitedWithCode(1),
                testing::Eq("Error in my_realloc\n"));
    delete[] storage;
    my_free(first);
}

TEST(PrivateHeapDeathTest, EachFailureEndsWithItsMessage) {
    void* block = my_malloc(24);
    const std::string ending = "\nProgram Terminates.\n";
    EXPECT_EXIT(
        {
            SetHeapFailure(HEAP_FAILURE_NULL);
            my_malloc(1000);
        },
        testing::ExitedWithCode(kConsoleFatalStatus),
        testing::Eq("ZELK: Memory allocation error.\n malloc(1000)" + ending));
    EXPECT_EXIT(
        {
            SetHeapFailure(HEAP_FAILURE_RAISE);
            my_malloc(1000);
        },
        testing::ExitedWithCode(kConsoleFatalStatus),
        testing::Eq("ZELK: Exception in my_malloc." + ending));
    // The expected text holds the parent's address of the block, so the child must see the block
    // at that same address, as a forked copy does.
    EXPECT_EXIT(
        {
            SetHeapFailure(HEAP_FAILURE_NULL);
            my_realloc(block, 100);
        },
        testing::ExitedWithCode(kConsoleFatalStatus),
        testing::Eq("ZELK: Memory allocation error.\n heap-realloc(" + Hex8(block) + ", 100)" +
                    ending));
    EXPECT_EXIT(
        {
            SetHeapFailure(HEAP_FAILURE_NULL);
            my_realloc(nullptr, 64);
        },
        testing::ExitedWithCode(kConsoleFatalStatus),
        testing::Eq("ZELK: Memory allocation error.\n heap-realloc(00000000, 64)" + ending));
    // Eq compares all of standard error: this text has no full stop after the function's name,
    // while my_malloc's has one.
    EXPECT_EXIT(
        {
            SetHeapFailure(HEAP_FAILURE_RAISE);
            my_realloc(block, 100);
        },
        testing::ExitedWithCode(kConsoleFatalStatus),
        testing::Eq("ZELK: Exception in my_realloc" + ending));
    EXPECT_EXIT(
        {
            SetHeapFailure(HEAP_FAILURE_RAISE);
            my_realloc(nullptr, 64);
        },
        testing::ExitedWithCode(kConsoleFatalStatus),
        testing::Eq("ZELK: Exception in my_realloc" + ending));
    // The failing calls ran only in children, so the block is still valid here.
    my_free(block);
}
