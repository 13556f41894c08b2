// A key binding: the first key and the alternate key, both framework key codes
// (0 none, 1..5 mouse codes; the codes are the application's QelKey values).
// Settings store it and the settings rows edit it, so it lives with the base.
#pragma once

#include <cstdint>

struct THotKey {
    int32_t key = 0;
    int32_t alternateKey = 0;

    constexpr THotKey() = default;
    constexpr THotKey(int32_t k, int32_t alternate) : key(k), alternateKey(alternate) {}

    friend constexpr bool operator==(const THotKey&, const THotKey&) = default;
};
