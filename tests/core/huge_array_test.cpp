/*
 * Checks how matrix and pair subscripts map onto one flat run of elements, and how many blocks of
 * 64000 bytes that run is counted as.
 */
#include "core/document/huge_array.h"

#include <gtest/gtest.h>

using namespace tamix;

TEST(HugeArray, MatrixNumberingAndBlocks) {
    auto m = HugeArray::matrix(200, 100);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->count(), 20000);
    EXPECT_EQ(m->blockCount(), 2);
    m->At(160, 0) = 7.0f;
    EXPECT_EQ((*m)[16000], 7.0f);  // first element of the second classic block

    auto exact = HugeArray::matrix(160, 100);  // exactly 64000 bytes
    ASSERT_TRUE(exact);
    // A run that exactly fills a block still counts one more: 16000 floats give 16000 / 16000 + 1
    // = 2, just as the empty triangle below gives 1.
    EXPECT_EQ(exact->blockCount(), 2);
}

TEST(HugeArray, TriangleNumbering) {
    auto one = HugeArray::triangle(1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->count(), 0);
    EXPECT_EQ(one->blockCount(), 1);

    auto five = HugeArray::triangle(5);
    ASSERT_TRUE(five);
    EXPECT_EQ(five->count(), 10);
    // The index needs no object count: 4 * 3 / 2 + 2 = 8, so adding an object leaves the numbers
    // of existing pairs unchanged.
    EXPECT_EQ(HugeArray::pairIndex(2, 4), 8);
    EXPECT_EQ(HugeArray::pairIndex(3, 4), 9);
    EXPECT_EQ(HugeArray::pairIndex(0, 1), 0);
    five->AtPair(2, 4) = 3.5f;
    EXPECT_EQ((*five)[8], 3.5f);
}

TEST(HugeArray, ImpossibleRequestIsNotEnoughMemory) {
    auto huge = HugeArray::matrix(32767, 32767);  // about 4 GiB: may or may not be granted
    if (!huge) {
        EXPECT_EQ(huge.error().message(), "Not enough Memory");
    }
    auto neg = HugeArray::matrix(-1, 3);
    EXPECT_FALSE(neg);
}

TEST(HugeShortArray, Numbering) {
    auto s = HugeShortArray::matrix(4, 8000);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count(), 32000);
    EXPECT_EQ(s->blockCount(), 2);
    s->At(3, 7999) = -5;
    EXPECT_EQ(s->At(3, 7999), -5);
}
