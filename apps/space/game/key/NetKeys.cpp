/*
 * Turns the keys down now into the 64-bit mask, using a fixed table that pairs each bit with the
 * name of a setting. The names are resolved to members of CEngineData once; after that each call
 * reads the hot keys from the settings it is given, so a rebound key counts at the next call.
 */
#include "key/NetKeys.h"

#include <array>
#include <iterator>
#include <string_view>
#include <variant>

#include "platform/Keys.h"
#include "settings/EngineData.h"

namespace QelGame {

namespace {

// buildNetKeyMask keeps its resolved members in a parallel array, so entry i here must stay entry
// i there; the array takes its size from this table.
constexpr NetKeyBinding kBindings[] = {
    {NetKey::UP, u"Key_LookUp"},
    {NetKey::DOWN, u"Key_LookDown"},
    {NetKey::LEFT, u"Key_TurnLeft"},
    {NetKey::RIGHT, u"Key_TurnRight"},
    {NetKey::PFIRE, u"Key_PrimaryAttack"},
    {NetKey::SFIRE, u"Key_SecondaryAttack"},
    {NetKey::SLOT1, u"Key_Key1"},
    {NetKey::SLOT2, u"Key_Key2"},
    {NetKey::SLOT3, u"Key_Key3"},
    {NetKey::SLOT4, u"Key_Key4"},
    {NetKey::SLOT5, u"Key_Key5"},
    {NetKey::SLOT6, u"Key_Key6"},
    {NetKey::SLOT7, u"Key_Key7"},
    {NetKey::SLOT8, u"Key_Key8"},
    {NetKey::SLOT9, u"Key_Key9"},
    {NetKey::SLOT0, u"Key_Key0"},
    {NetKey::FORWARD, u"Key_MoveForward"},
    {NetKey::BACKWARD, u"Key_MoveBackward"},
    {NetKey::JUMP, u"Key_Jump"},
    {NetKey::DUCK, u"Key_Duck"},
    {NetKey::WALK, u"Key_WalkMod"},
    {NetKey::RELOAD, u"Key_Reload"},
    {NetKey::USEITEM, u"Key_Action"},
    {NetKey::STRAFELEFT, u"Key_StrafeLeft"},
    {NetKey::STRAFERIGHT, u"Key_StrafeRight"},
    {NetKey::SWAPVIEW, u"Key_CameraView"},
    {NetKey::USEITEM1, u"Key_Action1"},
    {NetKey::USEITEM2, u"Key_Action2"},
    {NetKey::NEXTWEAPON, u"Key_NextWeapon"},
    {NetKey::PREVWEAPON, u"Key_PrevWeapon"},
};

// The hot key member of the setting; null for a key that names none.
THotKey CEngineData::* hotKeyMember(const char16_t* key)
{
    const std::u16string_view wanted(key);
    for (const SEngineSettingKey& setting : CEngineData::getSettingKeys()) {
        if (wanted != setting.key)
            continue;
        // The settings hold members of several types; one that is no hot key gives null, and its
        // binding then never sets a bit.
        if (const auto* member = std::get_if<THotKey CEngineData::*>(&setting.member))
            return *member;
        return nullptr;
    }
    return nullptr;
}

bool down(const KeyDownQuery& isDown, int32_t code)
{
    return code != QelKey::None && isDown(code);
}

} // namespace

std::span<const NetKeyBinding> netKeyBindings()
{
    return kBindings;
}

uint64_t buildNetKeyMask(const CEngineData& settings, const KeyDownQuery& isDown)
{
    // An empty std::function would throw when called.
    if (!isDown)
        return 0;
    // Resolved once: the table and the settings' key list are fixed.
    static const auto members = [] {
        std::array<THotKey CEngineData::*, std::size(kBindings)> found{};
        for (size_t i = 0; i < found.size(); ++i)
            found[i] = hotKeyMember(kBindings[i].settingKey);
        return found;
    }();
    uint64_t mask = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        if (!members[i])
            continue;
        const THotKey& key = settings.*members[i];
        // Either key is enough, and both down still set one bit. With the jump key and Tab down
        // the mask is 0x40000 | 0x200000000 = 0x200040000.
        if (down(isDown, key.key) || down(isDown, key.alternateKey))
            mask |= kBindings[i].bit;
    }
    if (down(isDown, QelKey::Tab))
        mask |= NetKey::TAB;
    if (down(isDown, QelKey::Escape))
        mask |= NetKey::ESCAPE;
    return mask;
}

} // namespace QelGame
