// The engine settings: defaults, accessors and the table of archive keys.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>

#include "settings/EngineData.h"
#include "text/TextConvert.h"

namespace {

using Value = std::variant<int32_t, bool, float, THotKey, CQelString>;

// Values compare equal only when they hold the same alternative and the same content, so the tests
// built on this also catch a setting whose type has changed, not just its value.
Value readSetting(const CEngineData& data, const SEngineSettingKey& setting)
{
    // The visit unpacks the member pointer stored in the table entry and applies it to data. The
    // explicit Value return type is needed because the member types differ and the branches of a
    // visit must all return one type.
    return std::visit([&data](auto member) -> Value { return data.*member; }, setting.member);
}

// Every setting with the default it must have, by archive key.
std::map<std::string, Value> expectedDefaults()
{
    using namespace QelKey;
    // The type of each literal picks the variant alternative: 1 becomes an int32_t and true a
    // bool, so {"Sound_Type", 1} and a bool setting with the value true are different values. A
    // default written with the wrong kind of literal fails the comparison even if it looks right.
    // The list holds 73 entries; the two loops below add ten and six, which makes 89.
    std::map<std::string, Value> d = {
        {"ScreenWidth", 800}, {"ScreenHeight", 600}, {"ColorDepth", 24}, {"Sound_Type", 1},
        {"Sound_Channels", 2}, {"Sound_BitsPerSample", 16}, {"Sound_Frequency", 22050}, {"Window", true},
        {"RenderMode", 0}, {"AutoSave", true}, {"AutoSaveInterval", 10}, {"Bobbing", true}, {"VSync", false},
        {"NoBorder", false}, {"Music", true},
        {"Key_MoveForward", THotKey(0xff97, 'W')}, {"Key_MoveBackward", THotKey(0xff99, 'S')},
        {"Key_StrafeLeft", THotKey(0xff96, 'A')}, {"Key_StrafeRight", THotKey(0xff98, 'D')},
        {"Key_TurnLeft", THotKey('J', 0)}, {"Key_TurnRight", THotKey('L', 0)}, {"Key_LookUp", THotKey('K', 0)},
        {"Key_LookDown", THotKey('I', 0)}, {"Key_Jump", THotKey(0xff80, 0)},
        {"Key_Duck", THotKey(0xffe4, 0xffe3)}, {"Key_WalkMod", THotKey(0xffe2, 0xffe1)},
        {"MouseSpeed", 1.0f}, {"MouseLook", true}, {"InverseMouse", false},
        {"Key_Action", THotKey('E', 0)}, {"Key_Action1", THotKey('F', 0)}, {"Key_Action2", THotKey('G', 0)},
        {"Key_PrimaryAttack", THotKey(1, 0x1000)}, {"Key_SecondaryAttack", THotKey(2, 0xff08)},
        {"Key_CameraView", THotKey('C', 0)}, {"Key_Reload", THotKey('R', 0)},
        {"Key_NextWeapon", THotKey(0xff9a, 4)}, {"Key_PrevWeapon", THotKey(0xff9b, 5)},
        {"Key_Screenshot", THotKey(0xffc2, 0)},
        {"LOD_AreaOfInterest", 3}, {"LOD_GrassSegments", 2}, {"LOD_MaxFarTerrain", 2},
        {"LOD_MinFarTerrainLOD", 3}, {"LOD_NearTerrainLODScal", 1.0f}, {"MaxTextureSize", 512},
        {"Render_HighEnd_ShadowQuality", 3}, {"Render_HighEnd_Sky_Shadowmap", 512},
        {"Render_HighEnd_ShadowMap_MaxSize", 128}, {"Render_HighEnd_DeferredAlphaBlending", true},
        {"Render_HighEnd_Sky_Shadowmap_Update", 0}, {"Render_HighEnd_Shading_Solid", 1},
        {"Render_HighEnd_Shading_Voxel", 1}, {"Render_HighEnd_Shading_Plants", 1},
        {"Render_HighEnd_MaxLightArea", 8}, {"Render_HDR_Active", true}, {"Render_HDR_AdaptionSpeed", 3},
        {"Render_HDR_Luminance", 3}, {"Render_HDR_Blur", true}, {"Render_HDR_MotionBlur", 0},
        {"Render_HDR_DepthOfField", 4}, {"Render_HDR_FocusAdaptionSpeed", 3}, {"Render_HDR_Aperture", 2},
        {"Render_HDR_Glare", 4}, {"Render_HDR_StarEffect", 4}, {"Render_HDR_FrontMotion", 4},
        {"Render_HDR_Colorfullness", 1.0f}, {"Render_HDR_Brightness", 1.0f}, {"DeveloperMode", false},
        {"DebugMode", false}, {"ShowCollisionBoxes", false}, {"DebugDrawMode", false}, {"WaterLayer", 400},
        {"SetupMode", true}};
    // The digit bindings use the character code and no alternate: i = 7 gives Key_Key7 the code
    // '7' (55).
    for (int i = 0; i <= 9; ++i)
        d["Key_Key" + std::to_string(i)] = THotKey('0' + i, 0);
    // An empty CQelString must be assigned explicitly, since operator[] first creates an int32_t
    // zero, which would never equal an empty string.
    for (const char* s : {"OpenGLRenderer", "OpenGLVersion", "OpenGLShader", "OpenGLExtensions", "OpenALRenderer",
                          "OpenALVersion"})
        d[s] = CQelString();
    return d;
}

} // namespace

// Other tests loop over this table, so a setting missing from it would go unchecked there. The
// fixed count makes adding or removing a setting a deliberate change here and in
// expectedDefaults().
TEST(EngineData, KeyTableHasEverySettingOnceInMemberOrder)
{
    const auto keys = CEngineData::getSettingKeys();
    ASSERT_EQ(keys.size(), 89u);
    std::set<std::string> seen;
    for (const SEngineSettingKey& k : keys) {
        const std::string key = toUtf8(CQelString(k.key));
        // insert() reports false in second for a key already present, so a duplicate fails by
        // name. Together with the count this proves 89 distinct keys.
        EXPECT_TRUE(seen.insert(key).second) << key;
        // The declared type matches the member's type.
        EXPECT_EQ(static_cast<size_t>(k.type), k.member.index()) << key;
    }
    // The first, last and two inner positions are pinned because the count alone would not notice
    // entries that moved.
    EXPECT_EQ(toUtf8(CQelString(keys.front().key)), "ScreenWidth");
    EXPECT_EQ(toUtf8(CQelString(keys[15].key)), "Key_MoveForward");
    EXPECT_EQ(toUtf8(CQelString(keys[48].key)), "Key_Key0");
    EXPECT_EQ(toUtf8(CQelString(keys.back().key)), "OpenALVersion");
    EXPECT_TRUE(seen.count("LOD_NearTerrainLODScal")); // "Scal", as stored in existing files
}

TEST(EngineData, EverySettingStartsAtItsDefault)
{
    const auto expected = expectedDefaults();
    // The equal sizes close the gap left by the loop, which looks up only keys from the table: an
    // expected default that no longer has a setting would otherwise go unnoticed.
    ASSERT_EQ(expected.size(), 89u);
    CEngineData data;
    for (const SEngineSettingKey& k : CEngineData::getSettingKeys()) {
        const std::string key = toUtf8(CQelString(k.key));
        auto it = expected.find(key);
        // This has to be a fatal check, as the next line dereferences the iterator.
        ASSERT_NE(it, expected.end()) << key;
        EXPECT_TRUE(readSetting(data, k) == it->second) << key;
    }
}

TEST(EngineData, AccessorsStoreAndReturnTheValue)
{
    CEngineData data;
    // Set through the QelKey names and compared below with raw numbers, which fixes the codes that
    // end up in stored configurations: Enter is 0x1000 and None is 0.
    data.setKeyJump(THotKey(QelKey::Enter, QelKey::None));
    data.setLODNearTerrainLODScal(0.5f);
    data.setRenderHDRActive(false);
    data.setOpenGLRenderer(u"llvmpipe");
    // A negative layer must come back unchanged, so the setter may not clamp it.
    data.setWaterLayer(-3);
    EXPECT_EQ(data.getKeyJump(), THotKey(0x1000, 0));
    EXPECT_EQ(data.getLODNearTerrainLODScal(), 0.5f);
    EXPECT_FALSE(data.getRenderHDRActive());
    EXPECT_EQ(data.getOpenGLRenderer(), CQelString(u"llvmpipe"));
    EXPECT_EQ(data.getWaterLayer(), -3);
    // Strings come back as copies.
    CQelString copy = data.getOpenGLRenderer();
    // Changing the returned string must leave the setting alone, which would fail if the getter
    // handed out shared text.
    copy.append(u"!");
    EXPECT_EQ(data.getOpenGLRenderer(), CQelString(u"llvmpipe"));
}

TEST(EngineData, ResetSettingRestoresEachDefault)
{
    // One setting of each value type is moved off its default: integer, hot key, float, bool and
    // string. The reset then runs over the whole table, so it also has to leave settings that were
    // never changed at their defaults.
    CEngineData data;
    data.setScreenWidth(1920);
    data.setKeyDuck(THotKey());
    data.setMouseSpeed(3.0f);
    data.setMusic(false);
    data.setOpenALVersion(u"1.1");
    for (const SEngineSettingKey& k : CEngineData::getSettingKeys())
        data.resetSetting(k);
    const CEngineData fresh;
    for (const SEngineSettingKey& k : CEngineData::getSettingKeys())
        EXPECT_TRUE(readSetting(data, k) == readSetting(fresh, k)) << toUtf8(CQelString(k.key));
}

TEST(EngineData, ClassIdentityAndBindingPropertyNames)
{
    CEngineData data;
    EXPECT_EQ(data.GetTypeCode(), SCode(100));
    EXPECT_EQ(data.getClassName(), CQelString(u"CEngineData"));
    // A hot key takes two archive properties, whose names come from the setting's key plus a
    // suffix. WritesEveryKeyUnderItsExactName relies on the same two functions.
    EXPECT_EQ(CEngineData::hotKeyKeyName(u"Key_Jump"), CQelString(u"Key_Jump_key"));
    EXPECT_EQ(CEngineData::hotKeyAlternateName(u"Key_Jump"), CQelString(u"Key_Jump_alternate_key"));
}

// ---- archive form ----------------------------------------------------------

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"

namespace {

// Every setting changed away from its default, values chosen so that a
// mixed-up key or a swapped binding shows.
void changeEverySetting(CEngineData& data)
{
    // The counter makes values depend on table position and starts at 1 for the first entry.
    // ScreenWidth becomes 1001, and Key_MoveForward at index 15 becomes THotKey(2016, 3016). With
    // 89 settings the integer, main key and alternate key ranges never overlap, so a value that
    // lands in the wrong place is recognisable.
    int n = 0;
    for (const SEngineSettingKey& k : CEngineData::getSettingKeys()) {
        ++n;
        // The string value ends in the setting's own key, which keeps the texts distinct, and
        // contains non-ASCII letters and the characters XML must escape. Multiples of 0.25 are
        // exact in binary, so floats can be compared for equality after a round trip.
        std::visit(
            [&data, &k, n](auto member) {
                using T = std::remove_reference_t<decltype(data.*member)>;
                // The branches must be if constexpr, because each assignment compiles only for its
                // own member type. T has its reference removed since data.*member is an lvalue,
                // and the is_same tests would otherwise all fail.
                if constexpr (std::is_same_v<T, int32_t>)
                    data.*member = 1000 + n;
                else if constexpr (std::is_same_v<T, bool>)
                    data.*member = !(data.*member);
                else if constexpr (std::is_same_v<T, float>)
                    data.*member = 0.25f * static_cast<float>(n);
                else if constexpr (std::is_same_v<T, THotKey>)
                    data.*member = THotKey(2000 + n, 3000 + n);
                else
                    data.*member = CQelString(u"Text \u00e4\u20ac <&> ") + CQelString(k.key);
            },
            k.member);
    }
    // A binding of none / none must survive as well.
    data.setKeyKey5(THotKey());
}

// The checks are non-fatal, so one run lists every setting that differs, by key.
void expectSameSettings(const CEngineData& a, const CEngineData& b)
{
    for (const SEngineSettingKey& k : CEngineData::getSettingKeys())
        EXPECT_TRUE(readSetting(a, k) == readSetting(b, k)) << toUtf8(CQelString(k.key));
}

class EngineDataArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the XXXXXX in place and so needs a writable buffer; pattern holds the
        // real directory name only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "orb_engine_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    CQelString path(const char* name) const { return fromUtf8((m_dir / name).string()); }

    std::filesystem::path m_dir;
};

} // namespace

TEST(EngineData, EmptyNodeReadsExactlyTheDefaults)
{
    for (bool binary : {false, true}) {
        // The casts give both branches of the conditional a common type, which two unrelated
        // pointer types would lack.
        qel_refptr<CXDocument> doc(binary ? static_cast<CXDocument*>(new CXQelDocument())
                                          : static_cast<CXDocument*>(new CXMLDocument()));
        CEngineData data;
        // Starting from changed settings shows that xread itself writes the defaults; on a fresh
        // object the test would pass even if reading did nothing.
        changeEverySetting(data);
        data.xread(doc->getRoot(), nullptr);
        expectSameSettings(data, CEngineData());
    }
}

// A new configuration gives every key to one action at most, and none of
// them to the keys the game's layers keep for themselves (help, console,
// editor, inventory, menus). A stored configuration keeps the keys it
// holds, even where two actions share one.
TEST(EngineData, NoTwoActionsShareADefaultKeyAndStoredKeysStay)
{
    const CEngineData data;
    // The reserved keys are entered as owners first, so an action that defaults to one of them is
    // reported just like a clash between two actions.
    std::map<int32_t, std::string> owner = {{QelKey::F1, "help"},   {QelKey::function(2), "console"},
                                            {QelKey::function(4), "editor"}, {QelKey::Tab, "inventory"},
                                            {QelKey::Escape, "menus"}};
    for (const SEngineSettingKey& k : CEngineData::getSettingKeys()) {
        if (k.type != EngineSettingType::HotKey)
            continue;
        // std::get throws when the variant holds another member type, so the type filter above has
        // to come first.
        const THotKey binding = data.*std::get<THotKey CEngineData::*>(k.member);
        const std::string name = toUtf8(CQelString(k.key));
        for (const int32_t code : {binding.key, binding.alternateKey}) {
            // Unbound slots are skipped because many actions share None as their alternate, for
            // example Key_Jump and Key_Reload.
            if (code == QelKey::None)
                continue;
            // emplace leaves an existing entry untouched and returns it, which lets the message
            // name both actions. An action whose main and alternate keys are equal fails too.
            const auto [it, fresh] = owner.emplace(code, name);
            EXPECT_TRUE(fresh) << name << " and " << it->second << " share key " << code;
        }
    }

    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    CXNode* node = doc->getRoot();
    // Only the main keys are stored, both as K. Each alternate is absent and takes its own
    // default, and neither action loses K to the other.
    node->setPropInt(u"Key_NextWeapon_key", QelKey::letter('K'));
    node->setPropInt(u"Key_LookUp_key", QelKey::letter('K'));
    CEngineData stored;
    stored.xread(node, nullptr);
    EXPECT_EQ(stored.getKeyNextWeapon(), THotKey(QelKey::letter('K'), QelKey::MouseWheelUp));
    EXPECT_EQ(stored.getKeyLookUp(), THotKey(QelKey::letter('K'), QelKey::None));
}

TEST(EngineData, MissingPropertiesTakeTheirDefaultsNotThePreviousValue)
{
    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    CXNode* node = doc->getRoot();
    node->setPropInt(u"Key_Jump_key", 0x1000);
    // A stored 0 means unbound and must not be treated as missing: the default for this action is
    // 0xffe4 and 0xffe3, while the expected result is none for both.
    node->setPropInt(u"Key_Duck_key", 0);
    node->setPropInt(u"Key_Duck_alternate_key", 0);
    node->setPropFloat(u"MouseSpeed", 2.5f);
    node->setPropString(u"OpenGLRenderer", u"llvmpipe");

    CEngineData data;
    changeEverySetting(data);
    data.xread(node, nullptr);
    EXPECT_EQ(data.getKeyJump(), THotKey(QelKey::Enter, QelKey::None));
    EXPECT_EQ(data.getKeyDuck(), THotKey());
    EXPECT_EQ(data.getMouseSpeed(), 2.5f);
    EXPECT_EQ(data.getOpenGLRenderer(), CQelString(u"llvmpipe"));
    // Everything else is back at its default.
    EXPECT_EQ(data.getKeyWalkMod(), THotKey(QelKey::ShiftRight, QelKey::ShiftLeft));
    EXPECT_EQ(data.getScreenWidth(), 800);
    EXPECT_TRUE(data.getSetupMode());
    EXPECT_EQ(data.getOpenALVersion(), CQelString());
}

TEST(EngineData, WritesEveryKeyUnderItsExactName)
{
    qel_refptr<CXMLDocument> doc(new CXMLDocument());
    CEngineData data;
    data.setKeyJump(THotKey(QelKey::Enter, QelKey::None));
    data.setScreenWidth(1024);
    data.xwrite(doc->getRoot(), nullptr);
    CXNode* node = doc->getRoot();
    for (const SEngineSettingKey& k : CEngineData::getSettingKeys()) {
        const CQelString key(k.key);
        // A hot key must appear under its two suffixed names and not under the bare key, whereas
        // other settings use the bare key alone.
        if (k.type == EngineSettingType::HotKey) {
            EXPECT_TRUE(node->propExists(CEngineData::hotKeyKeyName(key))) << toUtf8(key);
            EXPECT_TRUE(node->propExists(CEngineData::hotKeyAlternateName(key))) << toUtf8(key);
            EXPECT_FALSE(node->propExists(key)) << toUtf8(key);
        } else {
            EXPECT_TRUE(node->propExists(key)) << toUtf8(key);
        }
    }
    EXPECT_EQ(node->getPropInt(u"Key_Jump_key", -1), 0x1000);
    // An alternate of None is written as 0 rather than left out, and the -1 passed here differs
    // from that expected value.
    EXPECT_EQ(node->getPropInt(u"Key_Jump_alternate_key", -1), 0);
    EXPECT_EQ(node->getPropInt(u"ScreenWidth", -1), 1024);
    EXPECT_TRUE(node->propExists(u"LOD_NearTerrainLODScal"));
}

TEST(EngineData, IsRegisteredUnderItsTypeCode)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    ASSERT_NE(registry->findCreator(SCode(100)), nullptr);
    EXPECT_EQ(registry->getClassNameForCode(SCode(100)), CQelString(u"CEngineData"));
    // dynamic_cast yields null for an object of another class, so the check below covers both a
    // failed creation and a wrong type.
    qel_refptr<CEngineData> made(dynamic_cast<CEngineData*>(registry->createObject(SCode(100), nullptr)));
    ASSERT_NE(made.get(), nullptr);
}

TEST_F(EngineDataArchive, ConfigFileRoundTripsEveryValueInBothDocumentKinds)
{
    CEngineData saved;
    changeEverySetting(saved);
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        const CQelString file = path(binary ? "config.cfg" : "config.xml");
        {
            // The inner scope ends the saving document before loading starts, so the comparison
            // rests on what the file holds and not on nodes still in memory.
            qel_refptr<CXDocument> doc(binary ? static_cast<CXDocument*>(new CXQelDocument())
                                              : static_cast<CXDocument*>(new CXMLDocument()));
            ASSERT_EQ(saveObjectToNode(doc->getRoot(), &saved), 0);
            ASSERT_EQ(doc->saveToFile(file), XDOC_OK);
        }
        qel_refptr<CXDocument> doc(binary ? static_cast<CXDocument*>(new CXQelDocument())
                                          : static_cast<CXDocument*>(new CXMLDocument()));
        ASSERT_EQ(doc->loadFromFile(file), XDOC_OK);
        // The loader receives no class name from the test; the object comes back as the base type
        // and has to prove to be a CEngineData through the cast.
        CQelOB* object = nullptr;
        ASSERT_EQ(loadObjectFromNode(doc->getRoot(), nullptr, &object), 0);
        qel_refptr<CEngineData> loaded(dynamic_cast<CEngineData*>(object));
        ASSERT_NE(loaded.get(), nullptr);
        expectSameSettings(*loaded, saved);
        // Compared with a literal, the none/none binding is confirmed independently of what
        // changeEverySetting() put into saved.
        EXPECT_EQ(loaded->getKeyKey5(), THotKey());
    }
}
