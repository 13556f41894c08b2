// The key mask a player's input reaches the server as: 64 named bits, the
// engine setting that sets each of them, and the one function that turns
// the pressed keys into a mask. The game layer polls with it, the client
// sends what it gives, and the player class binds its reactions to the
// same bits.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

class CEngineData;

namespace QelGame {

// The named bits of a key mask.
namespace NetKey {
constexpr uint64_t UP = 0x1;
constexpr uint64_t DOWN = 0x2;
constexpr uint64_t LEFT = 0x4;
constexpr uint64_t RIGHT = 0x8;
constexpr uint64_t PFIRE = 0x10;
constexpr uint64_t SFIRE = 0x20;
constexpr uint64_t SLOT1 = 0x40;
constexpr uint64_t SLOT2 = 0x80;
constexpr uint64_t SLOT3 = 0x100;
constexpr uint64_t SLOT4 = 0x200;
constexpr uint64_t SLOT5 = 0x400;
constexpr uint64_t SLOT6 = 0x800;
constexpr uint64_t SLOT7 = 0x1000;
constexpr uint64_t SLOT8 = 0x2000;
constexpr uint64_t SLOT9 = 0x4000;
constexpr uint64_t SLOT0 = 0x8000;
constexpr uint64_t FORWARD = 0x10000;
constexpr uint64_t BACKWARD = 0x20000;
constexpr uint64_t JUMP = 0x40000;
constexpr uint64_t DUCK = 0x80000;
constexpr uint64_t WALK = 0x100000;
constexpr uint64_t RELOAD = 0x200000;
constexpr uint64_t USEITEM = 0x400000;
constexpr uint64_t STRAFELEFT = 0x800000;
constexpr uint64_t STRAFERIGHT = 0x1000000;
constexpr uint64_t SWAPVIEW = 0x2000000;
constexpr uint64_t USEITEM1 = 0x4000000;
constexpr uint64_t USEITEM2 = 0x8000000;
constexpr uint64_t NEXTWEAPON = 0x10000000;
constexpr uint64_t PREVWEAPON = 0x20000000;
constexpr uint64_t TAB = 0x200000000;
constexpr uint64_t ESCAPE = 0x10000000000;
constexpr uint64_t FOCUS = 0x20000000000;

// The quick-slot key of slot n (0 .. 9): SLOT1 for the first slot, SLOT0
// for the tenth. Shifted in 64 bits.
constexpr uint64_t slot(int n)
{
    return uint64_t{0x40} << n;
}
} // namespace NetKey

// One bit of the mask with the engine setting (its archive key) whose key
// or alternate key sets it.
struct NetKeyBinding {
    uint64_t bit;
    const char16_t* settingKey;
};

// Every bit a setting sets, in bit order: the look, turn and attack keys,
// the ten quick slots, walking, jumping, crouching, the walk modifier,
// reload, the three use keys, strafing, the camera view (SWAPVIEW) and the
// weapon change. Tab and Escape are no settings: fixed keys set them.
std::span<const NetKeyBinding> netKeyBindings();

// Whether the key code (a keyboard key, or one of the mouse button and
// wheel codes) is down now. Code 0, "no key", is never asked.
using KeyDownQuery = std::function<bool(int32_t code)>;

// The mask of the keys down now: a bit is set when the key or the
// alternate key of its setting is down; TAB and ESCAPE follow the Tab and
// Escape keys.
uint64_t buildNetKeyMask(const CEngineData& settings, const KeyDownQuery& isDown);

} // namespace QelGame
