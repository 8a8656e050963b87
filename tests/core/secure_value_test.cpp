/*
 * Checks that the wrapped int, float, 64-bit and bool types work like plain values, and that the
 * numeric ones do not keep the plain bit pattern in memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/secure_value.h"

namespace {

using namespace GameClient;

// Compares bytes rather than values, so a float is judged by its bit pattern and not by ==.
template <class T>
bool StoresPlainBits(const SecureValue<T>& v, T plain) {
    auto raw = v.RawBitsForTests();
    return std::memcmp(&raw, &plain, sizeof plain) == 0;
}

TEST(SecureValue, BehavesAsAPlainNumberWithoutHoldingIt) {
    for (int n : {0, 1, -1, 100, 2147483647}) {
        ObscuredInt v = n;
        EXPECT_EQ(static_cast<int>(v), n);
        EXPECT_FALSE(StoresPlainBits(v, n)) << n;
    }
    for (float f : {0.0f, 1.5f, -3.25f}) {
        ObscuredFloat v = f;
        EXPECT_EQ(static_cast<float>(v), f);
        EXPECT_FALSE(StoresPlainBits(v, f)) << f;
    }
    ObscuredLong big = int64_t{1} << 40;
    big += 5;
    EXPECT_EQ(big, (int64_t{1} << 40) + 5);
    EXPECT_FALSE(StoresPlainBits(big, static_cast<int64_t>(big)));

    ObscuredInt coins = 10;
    coins += 5;
    coins -= 3;
    ++coins;
    // 10 + 5 - 3 + 1 is 13; the postfix form returns that 13 and leaves 14, which the decrement
    // then takes back.
    EXPECT_EQ(coins++, 13);
    --coins;
    EXPECT_EQ(coins, 13);
    EXPECT_TRUE(coins > 12 && coins < 14 && coins >= 13);
    ObscuredInt other = 13;
    EXPECT_TRUE(coins == other);
    EXPECT_EQ(coins + 2, 15);

    ObscuredBool flag = true;
    EXPECT_TRUE(flag);
    flag = false;
    EXPECT_FALSE(flag);
}

}  // namespace
