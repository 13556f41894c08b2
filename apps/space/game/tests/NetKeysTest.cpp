// The key mask from the engine settings' key bindings: every bound bit with
// its setting, the key and the alternate key of a binding, the mouse codes,
// the fixed Tab and Escape, and a binding changed as the settings dialog
// commits it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "key/NetKeys.h"
#include "platform/Keys.h"
#include "settings/EngineData.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

uint64_t maskWith(const CEngineData& data, std::set<int32_t> down)
{
    return buildNetKeyMask(data, [&](int32_t code) { return down.count(code) > 0; });
}

TEST(NetKeys, EveryBoundBitHasOneHotKeySetting)
{
    std::set<std::string> hotKeys;
    for (const SEngineSettingKey& key : CEngineData::getSettingKeys())
        if (key.type == EngineSettingType::HotKey)
            hotKeys.insert(toUtf8(CQelString(key.key)));
    uint64_t all = 0;
    for (const NetKeyBinding& binding : netKeyBindings()) {
        EXPECT_TRUE(hotKeys.count(toUtf8(CQelString(binding.settingKey)))) << toUtf8(CQelString(binding.settingKey));
        EXPECT_EQ(all & binding.bit, 0u) << "a bit bound twice";
        all |= binding.bit;
    }
    EXPECT_EQ(netKeyBindings().size(), 30u);
    // The view swap has a key; Tab, Escape and the focus have none.
    EXPECT_NE(all & NetKey::SWAPVIEW, 0u);
    EXPECT_EQ(all & (NetKey::TAB | NetKey::ESCAPE | NetKey::FOCUS), 0u);
    EXPECT_EQ(NetKey::SWAPVIEW, 0x2000000u);
    EXPECT_EQ(NetKey::USEITEM2, 0x8000000u);
}

TEST(NetKeys, TheDefaultBindingsSetTheirBits)
{
    const CEngineData data;
    struct Row {
        int32_t code;
        uint64_t bits;
    };
    const Row rows[] = {
        {QelKey::letter('W'), NetKey::FORWARD},
        {QelKey::Up, NetKey::FORWARD},
        {QelKey::letter('C'), NetKey::SWAPVIEW},
        {QelKey::letter('G'), NetKey::USEITEM2},
        {QelKey::MouseLeft, NetKey::PFIRE},
        {QelKey::MouseWheelUp, NetKey::NEXTWEAPON},
        {QelKey::digit(1), NetKey::SLOT1},
        {QelKey::digit(0), NetKey::SLOT0},
        {QelKey::Space, NetKey::JUMP},
        {QelKey::ControlLeft, NetKey::DUCK},
        {QelKey::Tab, NetKey::TAB},
        {QelKey::Escape, NetKey::ESCAPE},
        // Each key does one thing: 'K' looks up, Page Up is the next weapon.
        {QelKey::letter('K'), NetKey::UP},
        {QelKey::PageUp, NetKey::NEXTWEAPON},
        {QelKey::letter('I'), NetKey::DOWN},
        {QelKey::letter('X'), 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(maskWith(data, {row.code}), row.bits) << row.code;
    EXPECT_EQ(maskWith(data, {QelKey::letter('W'), QelKey::letter('D')}), NetKey::FORWARD | NetKey::STRAFERIGHT);
    EXPECT_EQ(maskWith(data, {}), 0u);
    EXPECT_EQ(buildNetKeyMask(data, nullptr), 0u);
}

TEST(NetKeys, AChangedBindingMovesTheBitToTheNewKey)
{
    CEngineData data;
    // What the "Move Forward" row stores when OK commits it.
    data.setKeyMoveForward(THotKey(QelKey::letter('T'), QelKey::None));
    EXPECT_EQ(maskWith(data, {QelKey::letter('T')}), NetKey::FORWARD);
    EXPECT_EQ(maskWith(data, {QelKey::letter('W')}), 0u);
    EXPECT_EQ(maskWith(data, {QelKey::Up}), 0u);
    // "No key" is never asked for, even when the query would say it is down.
    EXPECT_EQ(maskWith(data, {QelKey::None}), 0u);
}

} // namespace
