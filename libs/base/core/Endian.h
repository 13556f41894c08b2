// The one little-endian codec of every stored format: fixed-width values are
// written and read field by field, never as raw structs.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qel_le {

template <class T>
concept FixedWidth = std::is_arithmetic_v<T> && !std::is_same_v<T, bool> &&
                     (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

template <class U>
constexpr U byteswapUnsigned(U v)
{
    U r = 0;
    for (size_t i = 0; i < sizeof(U); ++i) {
        r = static_cast<U>((r << 8) | (v & 0xFF));
        v = static_cast<U>(v >> 8);
    }
    return r;
}

template <size_t N>
struct UnsignedOf;
template <>
struct UnsignedOf<1> { using type = uint8_t; };
template <>
struct UnsignedOf<2> { using type = uint16_t; };
template <>
struct UnsignedOf<4> { using type = uint32_t; };
template <>
struct UnsignedOf<8> { using type = uint64_t; };

// Writes value into out[0 .. sizeof(T)-1], least significant byte first.
template <FixedWidth T>
inline void put(uint8_t* out, T value)
{
    using U = typename UnsignedOf<sizeof(T)>::type;
    U u;
    std::memcpy(&u, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        u = byteswapUnsigned(u);
    std::memcpy(out, &u, sizeof(T));
}

// Reads a value stored least significant byte first.
template <FixedWidth T>
inline T get(const uint8_t* in)
{
    using U = typename UnsignedOf<sizeof(T)>::type;
    U u;
    std::memcpy(&u, in, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        u = byteswapUnsigned(u);
    T value;
    std::memcpy(&value, &u, sizeof(T));
    return value;
}

} // namespace qel_le
