// What an inventory box keeps with a flashing item: the kind of flash asked
// for by the code that pinged the item (0 shrink, 1 grow, 2 shake and flash).
// The ping list stores it with the item's pulse and hands it back unchanged.
#pragma once

#include <cstdint>

struct SInventoryPingInfo {
    int32_t value = 0;
};
static_assert(sizeof(SInventoryPingInfo) == 4);
