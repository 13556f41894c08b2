// The fixed figures of a VirtualPC's memory map.
#pragma once

#include <cstdint>

namespace vpc {
// Bytes of VM memory of every machine.
constexpr int32_t MemorySize = 4227136;
// Data base address of units made by the generator.
constexpr int32_t DefaultDataBase = 131072;
// Room behind the data image for data that console commands add.
constexpr int32_t DataReserve = 32384;
// Spare instructions behind a program's code for console commands.
constexpr int32_t CodeReserve = 4096;
// Addresses below this never hold a variable: a load or store there is a nil
// dereference.
constexpr int32_t NilGuard = 16;
// The default stack size setting of a program (only reported).
constexpr int32_t DefaultStackSize = 262144;
// Bytes of a string record before its characters (the length is at 4, the
// capacity at 8).
constexpr int32_t StringHeader = 12;
// Type index of heap blocks that hold string records.
constexpr int32_t StringTypeIndex = -2;
} // namespace vpc
