#pragma once
// Numbers kept in memory in a form memory-cheat tools do not find by value: the bits are XORed
// with a key drawn at random once per run (per type). They read and write as plain numbers.
#include <bit>
#include <cstdint>
#include <random>
#include <type_traits>

namespace GameClient {

namespace detail {
template <class T>
struct SecureBits {
    using type = std::conditional_t<sizeof(T) == 1, uint8_t,
                                    std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
};

template <class B>
B RunKey() {
    static const B key = [] {
        std::random_device rd;
        uint64_t k = (static_cast<uint64_t>(rd()) << 32) ^ rd();
        if (k == 0) k = 0x9E3779B97F4A7C15ull;
        return static_cast<B>(k | 1);  // never 0, so the plain bits are never stored
    }();
    return key;
}
}  // namespace detail

template <class T>
class SecureValue {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, int64_t> ||
                      std::is_same_v<T, float> || std::is_same_v<T, bool>,
                  "int, int64_t, float or bool");
    using Bits = typename detail::SecureBits<T>::type;

public:
    SecureValue() : SecureValue(T{}) {}
    SecureValue(T value) : masked_(Mask(value)) {}  // NOLINT: behaves as a plain number
    SecureValue(const SecureValue&) = default;
    SecureValue& operator=(const SecureValue&) = default;
    SecureValue& operator=(T value) {
        masked_ = Mask(value);
        return *this;
    }

    [[nodiscard]] T Value() const { return Unmask(masked_); }
    operator T() const { return Value(); }  // NOLINT

    template <class U = T>
    requires(!std::is_same_v<U, bool>) SecureValue& operator+=(T v) {
        return *this = static_cast<T>(Value() + v);
    }
    template <class U = T>
    requires(!std::is_same_v<U, bool>) SecureValue& operator-=(T v) {
        return *this = static_cast<T>(Value() - v);
    }
    template <class U = T>
    requires(!std::is_same_v<U, bool>) SecureValue& operator*=(T v) {
        return *this = static_cast<T>(Value() * v);
    }
    template <class U = T>
    requires(!std::is_same_v<U, bool>) SecureValue& operator/=(T v) {
        return *this = static_cast<T>(Value() / v);
    }
    template <class U = T>
    requires(!std::is_same_v<U, bool>) SecureValue& operator++() { return *this += T(1); }
    template <class U = T>
    requires(!std::is_same_v<U, bool>) SecureValue& operator--() { return *this -= T(1); }
    template <class U = T>
    requires(!std::is_same_v<U, bool>) T operator++(int) {
        T old = Value();
        *this = static_cast<T>(old + 1);
        return old;
    }
    template <class U = T>
    requires(!std::is_same_v<U, bool>) T operator--(int) {
        T old = Value();
        *this = static_cast<T>(old - 1);
        return old;
    }

    // Comparisons and arithmetic go through the plain value (operator T).

    // The stored bits, for tests that check nothing plain is kept.
    [[nodiscard]] Bits RawBitsForTests() const { return masked_; }

private:
    static Bits Mask(T v) {
        if constexpr (std::is_same_v<T, bool>)
            return static_cast<Bits>((v ? 1 : 0) ^ detail::RunKey<Bits>());
        else
            return std::bit_cast<Bits>(v) ^ detail::RunKey<Bits>();
    }
    static T Unmask(Bits b) {
        if constexpr (std::is_same_v<T, bool>)
            return ((b ^ detail::RunKey<Bits>()) & 1) != 0;
        else
            return std::bit_cast<T>(static_cast<Bits>(b ^ detail::RunKey<Bits>()));
    }

    Bits masked_;
};

using ObscuredInt = SecureValue<int>;
using ObscuredLong = SecureValue<int64_t>;
using ObscuredFloat = SecureValue<float>;
using ObscuredBool = SecureValue<bool>;

}  // namespace GameClient
