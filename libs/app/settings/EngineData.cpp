/*
 * Maps each engine setting between a field, a named archive property and a default. One static
 * table pairs every key with a type tag and a pointer to member, and reading and writing both loop
 * over that table, so neither holds a list of settings of its own. The constructor is the single
 * source of defaults: reading and resetting each keep a default-constructed object and copy from
 * it whatever the archive lacks or the caller wants restored. The type tag picks the node call and
 * the variant supplies the field, so the two must agree in every row.
 */
#include "settings/EngineData.h"

#include <array>

#include "engine/RenderSettings.h"
#include "io/ClassRegistry.h"
#include "io/XNode.h"

// Archives create the settings object by its type code.
QEL_REGISTER_CLASS(CEngineData, SCode(CEngineData::kTypeCodeWord));

// Assigns a value to every field, because the header gives them no initializers and the plain
// numbers and flags would otherwise start indeterminate. These values also serve as the fallbacks
// of xread and resetSetting, so editing one changes what an archive without that property loads.
// The constructor must not call either of those methods: both build a CEngineData inside a static
// initializer, which would then be entered again while still running.
CEngineData::CEngineData()
{
    // An archive that holds none of these properties therefore loads as 800 by 600 at color depth
    // 24, in window mode.
    m_screenWidth = 800;
    m_screenHeight = 600;
    m_colorDepth = 24;
    m_soundType = 1;
    m_soundChannels = 2;
    m_soundBitsPerSample = 16;
    m_soundFrequency = 22050;
    m_window = true;
    // The render defaults come from SRenderSettingsDefaults instead of literals, so a change there
    // also moves the fallback used for archives that lack the property.
    m_renderMode = SRenderSettingsDefaults::renderMode;
    m_autoSave = true;
    // Independent of m_autoSave: switching automatic saving off leaves the interval in place for
    // when it is switched on again.
    m_autoSaveInterval = 10;
    m_bobbing = true;
    m_vsync = false;
    m_noBorder = false;
    m_music = true;
    // The first argument is the key and the second the alternate key, the order xread uses when it
    // rebuilds a binding. Forward is Up with W as the alternate.
    m_keyMoveForward = THotKey(QelKey::Up, QelKey::letter('W'));
    m_keyMoveBackward = THotKey(QelKey::Down, QelKey::letter('S'));
    m_keyStrafeLeft = THotKey(QelKey::Left, QelKey::letter('A'));
    m_keyStrafeRight = THotKey(QelKey::Right, QelKey::letter('D'));
    // QelKey::None fills the alternate slot of actions that have only one default key. It is
    // stored like any other value, so the alternate property is written for these actions too.
    m_keyTurnLeft = THotKey(QelKey::letter('J'), QelKey::None);
    m_keyTurnRight = THotKey(QelKey::letter('L'), QelKey::None);
    m_keyLookUp = THotKey(QelKey::letter('K'), QelKey::None);
    m_keyLookDown = THotKey(QelKey::letter('I'), QelKey::None);
    m_keyJump = THotKey(QelKey::Space, QelKey::None);
    m_keyDuck = THotKey(QelKey::ControlRight, QelKey::ControlLeft);
    m_keyWalkMod = THotKey(QelKey::ShiftRight, QelKey::ShiftLeft);
    m_mouseSpeed = 1.0f;
    m_mouseLook = true;
    m_inverseMouse = false;
    m_keyAction = THotKey(QelKey::letter('E'), QelKey::None);
    m_keyAction1 = THotKey(QelKey::letter('F'), QelKey::None);
    m_keyAction2 = THotKey(QelKey::letter('G'), QelKey::None);
    m_keyPrimaryAttack = THotKey(QelKey::MouseLeft, QelKey::Enter);
    // No two actions share a default key: "Look Down" keeps I, so the
    // secondary attack's second key is Backspace, and the weapon keys keep
    // the wheel with Page Up and Page Down (J and K turn and look). Stored
    // configurations keep whatever keys they hold.
    m_keySecondaryAttack = THotKey(QelKey::MouseRight, QelKey::Backspace);
    m_keyCameraView = THotKey(QelKey::letter('C'), QelKey::None);
    m_keyReload = THotKey(QelKey::letter('R'), QelKey::None);
    m_keyNextWeapon = THotKey(QelKey::PageUp, QelKey::MouseWheelUp);
    m_keyPrevWeapon = THotKey(QelKey::PageDown, QelKey::MouseWheelDown);
    m_keyScreenshot = THotKey(QelKey::function(5), QelKey::None);
    // The digit bindings run 1 to 9 and then 0, the order of the fields and the table rows.
    m_keyKey1 = THotKey(QelKey::digit(1), QelKey::None);
    m_keyKey2 = THotKey(QelKey::digit(2), QelKey::None);
    m_keyKey3 = THotKey(QelKey::digit(3), QelKey::None);
    m_keyKey4 = THotKey(QelKey::digit(4), QelKey::None);
    m_keyKey5 = THotKey(QelKey::digit(5), QelKey::None);
    m_keyKey6 = THotKey(QelKey::digit(6), QelKey::None);
    m_keyKey7 = THotKey(QelKey::digit(7), QelKey::None);
    m_keyKey8 = THotKey(QelKey::digit(8), QelKey::None);
    m_keyKey9 = THotKey(QelKey::digit(9), QelKey::None);
    m_keyKey0 = THotKey(QelKey::digit(0), QelKey::None);
    m_lodAreaOfInterest = 3;
    m_lodGrassSegments = 2;
    m_lodMaxFarTerrain = 2;
    m_lodMinFarTerrainLOD = 3;
    m_lodNearTerrainLODScal = 1.0f;
    m_maxTextureSize = 512;
    // From here to the brightness every default is taken from SRenderSettingsDefaults, while the
    // level of detail values above are fixed here.
    m_renderHighEndShadowQuality = SRenderSettingsDefaults::shadowQuality;
    m_renderHighEndSkyShadowmap = SRenderSettingsDefaults::skyShadowMapSize;
    m_renderHighEndShadowMapMaxSize = SRenderSettingsDefaults::shadowMapMaxSize;
    m_renderHighEndDeferredAlphaBlending = SRenderSettingsDefaults::deferredAlphaBlending;
    m_renderHighEndSkyShadowmapUpdate = SRenderSettingsDefaults::skyShadowMapUpdate;
    m_renderHighEndShadingSolid = SRenderSettingsDefaults::shadingSolid;
    m_renderHighEndShadingVoxel = SRenderSettingsDefaults::shadingVoxel;
    m_renderHighEndShadingPlants = SRenderSettingsDefaults::shadingPlants;
    m_renderHighEndMaxLightArea = SRenderSettingsDefaults::maxLightArea;
    m_renderHDRActive = SRenderSettingsDefaults::hdrActive;
    m_renderHDRAdaptionSpeed = SRenderSettingsDefaults::hdrAdaptionSpeed;
    m_renderHDRLuminance = SRenderSettingsDefaults::hdrLuminance;
    m_renderHDRBlur = SRenderSettingsDefaults::hdrBlur;
    m_renderHDRMotionBlur = SRenderSettingsDefaults::hdrMotionBlur;
    m_renderHDRDepthOfField = SRenderSettingsDefaults::hdrDepthOfField;
    m_renderHDRFocusAdaptionSpeed = SRenderSettingsDefaults::hdrFocusAdaptionSpeed;
    m_renderHDRAperture = SRenderSettingsDefaults::hdrAperture;
    m_renderHDRGlare = SRenderSettingsDefaults::hdrGlare;
    m_renderHDRStarEffect = SRenderSettingsDefaults::hdrStarEffect;
    m_renderHDRFrontMotion = SRenderSettingsDefaults::hdrFrontMotion;
    m_renderHDRColorfullness = SRenderSettingsDefaults::hdrColorfullness;
    m_renderHDRBrightness = SRenderSettingsDefaults::hdrBrightness;
    m_developerMode = false;
    m_debugMode = false;
    m_showCollisionBoxes = false;
    m_debugDrawMode = false;
    m_waterLayer = 400;
    // True by default, so an archive without "SetupMode" loads with setup mode on. It stays on
    // until setSetupMode(false) is called or an archive that stores false is read.
    m_setupMode = true;
    // The driver strings are ordinary settings as well: they are archived, and after a read they
    // show what was stored, not what the running driver reports, until a setter replaces them.
    m_openGLRenderer = CQelString();
    m_openGLVersion = CQelString();
    m_openGLShader = CQelString();
    m_openGLExtensions = CQelString();
    m_openALRenderer = CQelString();
    m_openALVersion = CQelString();
}

// The name is a literal, so renaming the class means changing it by hand.
CQelString CEngineData::getClassName()
{
    return CQelString(u"CEngineData");
}

// Returns a view of a static table that is built on the first call and never changes. The span
// stays valid for the rest of the run, so callers may keep it or pointers to its entries.
std::span<const SEngineSettingKey> CEngineData::getSettingKeys()
{
    // The array size is fixed by kSettingCount. A row too many does not compile, but a row too few
    // does: the last entry is then zero-filled, with a null key and a null member pointer, and the
    // loops below would use it. Each row converts its member pointer to the variant alternative of
    // the field's exact type, and the tag beside it has to name that same type.
    static const std::array<SEngineSettingKey, kSettingCount> keys = {{
        {u"ScreenWidth", EngineSettingType::Int, &CEngineData::m_screenWidth},
        {u"ScreenHeight", EngineSettingType::Int, &CEngineData::m_screenHeight},
        {u"ColorDepth", EngineSettingType::Int, &CEngineData::m_colorDepth},
        {u"Sound_Type", EngineSettingType::Int, &CEngineData::m_soundType},
        {u"Sound_Channels", EngineSettingType::Int, &CEngineData::m_soundChannels},
        {u"Sound_BitsPerSample", EngineSettingType::Int, &CEngineData::m_soundBitsPerSample},
        {u"Sound_Frequency", EngineSettingType::Int, &CEngineData::m_soundFrequency},
        {u"Window", EngineSettingType::Bool, &CEngineData::m_window},
        {u"RenderMode", EngineSettingType::Int, &CEngineData::m_renderMode},
        {u"AutoSave", EngineSettingType::Bool, &CEngineData::m_autoSave},
        {u"AutoSaveInterval", EngineSettingType::Int, &CEngineData::m_autoSaveInterval},
        {u"Bobbing", EngineSettingType::Bool, &CEngineData::m_bobbing},
        {u"VSync", EngineSettingType::Bool, &CEngineData::m_vsync},
        {u"NoBorder", EngineSettingType::Bool, &CEngineData::m_noBorder},
        {u"Music", EngineSettingType::Bool, &CEngineData::m_music},
        {u"Key_MoveForward", EngineSettingType::HotKey, &CEngineData::m_keyMoveForward},
        {u"Key_MoveBackward", EngineSettingType::HotKey, &CEngineData::m_keyMoveBackward},
        {u"Key_StrafeLeft", EngineSettingType::HotKey, &CEngineData::m_keyStrafeLeft},
        {u"Key_StrafeRight", EngineSettingType::HotKey, &CEngineData::m_keyStrafeRight},
        {u"Key_TurnLeft", EngineSettingType::HotKey, &CEngineData::m_keyTurnLeft},
        {u"Key_TurnRight", EngineSettingType::HotKey, &CEngineData::m_keyTurnRight},
        {u"Key_LookUp", EngineSettingType::HotKey, &CEngineData::m_keyLookUp},
        {u"Key_LookDown", EngineSettingType::HotKey, &CEngineData::m_keyLookDown},
        {u"Key_Jump", EngineSettingType::HotKey, &CEngineData::m_keyJump},
        {u"Key_Duck", EngineSettingType::HotKey, &CEngineData::m_keyDuck},
        {u"Key_WalkMod", EngineSettingType::HotKey, &CEngineData::m_keyWalkMod},
        {u"MouseSpeed", EngineSettingType::Float, &CEngineData::m_mouseSpeed},
        {u"MouseLook", EngineSettingType::Bool, &CEngineData::m_mouseLook},
        {u"InverseMouse", EngineSettingType::Bool, &CEngineData::m_inverseMouse},
        {u"Key_Action", EngineSettingType::HotKey, &CEngineData::m_keyAction},
        {u"Key_Action1", EngineSettingType::HotKey, &CEngineData::m_keyAction1},
        {u"Key_Action2", EngineSettingType::HotKey, &CEngineData::m_keyAction2},
        {u"Key_PrimaryAttack", EngineSettingType::HotKey, &CEngineData::m_keyPrimaryAttack},
        {u"Key_SecondaryAttack", EngineSettingType::HotKey, &CEngineData::m_keySecondaryAttack},
        {u"Key_CameraView", EngineSettingType::HotKey, &CEngineData::m_keyCameraView},
        {u"Key_Reload", EngineSettingType::HotKey, &CEngineData::m_keyReload},
        {u"Key_NextWeapon", EngineSettingType::HotKey, &CEngineData::m_keyNextWeapon},
        {u"Key_PrevWeapon", EngineSettingType::HotKey, &CEngineData::m_keyPrevWeapon},
        {u"Key_Screenshot", EngineSettingType::HotKey, &CEngineData::m_keyScreenshot},
        {u"Key_Key1", EngineSettingType::HotKey, &CEngineData::m_keyKey1},
        {u"Key_Key2", EngineSettingType::HotKey, &CEngineData::m_keyKey2},
        {u"Key_Key3", EngineSettingType::HotKey, &CEngineData::m_keyKey3},
        {u"Key_Key4", EngineSettingType::HotKey, &CEngineData::m_keyKey4},
        {u"Key_Key5", EngineSettingType::HotKey, &CEngineData::m_keyKey5},
        {u"Key_Key6", EngineSettingType::HotKey, &CEngineData::m_keyKey6},
        {u"Key_Key7", EngineSettingType::HotKey, &CEngineData::m_keyKey7},
        {u"Key_Key8", EngineSettingType::HotKey, &CEngineData::m_keyKey8},
        {u"Key_Key9", EngineSettingType::HotKey, &CEngineData::m_keyKey9},
        {u"Key_Key0", EngineSettingType::HotKey, &CEngineData::m_keyKey0},
        {u"LOD_AreaOfInterest", EngineSettingType::Int, &CEngineData::m_lodAreaOfInterest},
        {u"LOD_GrassSegments", EngineSettingType::Int, &CEngineData::m_lodGrassSegments},
        {u"LOD_MaxFarTerrain", EngineSettingType::Int, &CEngineData::m_lodMaxFarTerrain},
        {u"LOD_MinFarTerrainLOD", EngineSettingType::Int, &CEngineData::m_lodMinFarTerrainLOD},
        {u"LOD_NearTerrainLODScal", EngineSettingType::Float, &CEngineData::m_lodNearTerrainLODScal},
        {u"MaxTextureSize", EngineSettingType::Int, &CEngineData::m_maxTextureSize},
        {u"Render_HighEnd_ShadowQuality", EngineSettingType::Int, &CEngineData::m_renderHighEndShadowQuality},
        {u"Render_HighEnd_Sky_Shadowmap", EngineSettingType::Int, &CEngineData::m_renderHighEndSkyShadowmap},
        {u"Render_HighEnd_ShadowMap_MaxSize", EngineSettingType::Int, &CEngineData::m_renderHighEndShadowMapMaxSize},
        {u"Render_HighEnd_DeferredAlphaBlending", EngineSettingType::Bool, &CEngineData::m_renderHighEndDeferredAlphaBlending},
        {u"Render_HighEnd_Sky_Shadowmap_Update", EngineSettingType::Int, &CEngineData::m_renderHighEndSkyShadowmapUpdate},
        {u"Render_HighEnd_Shading_Solid", EngineSettingType::Int, &CEngineData::m_renderHighEndShadingSolid},
        {u"Render_HighEnd_Shading_Voxel", EngineSettingType::Int, &CEngineData::m_renderHighEndShadingVoxel},
        {u"Render_HighEnd_Shading_Plants", EngineSettingType::Int, &CEngineData::m_renderHighEndShadingPlants},
        {u"Render_HighEnd_MaxLightArea", EngineSettingType::Int, &CEngineData::m_renderHighEndMaxLightArea},
        {u"Render_HDR_Active", EngineSettingType::Bool, &CEngineData::m_renderHDRActive},
        {u"Render_HDR_AdaptionSpeed", EngineSettingType::Int, &CEngineData::m_renderHDRAdaptionSpeed},
        {u"Render_HDR_Luminance", EngineSettingType::Int, &CEngineData::m_renderHDRLuminance},
        {u"Render_HDR_Blur", EngineSettingType::Bool, &CEngineData::m_renderHDRBlur},
        {u"Render_HDR_MotionBlur", EngineSettingType::Int, &CEngineData::m_renderHDRMotionBlur},
        {u"Render_HDR_DepthOfField", EngineSettingType::Int, &CEngineData::m_renderHDRDepthOfField},
        {u"Render_HDR_FocusAdaptionSpeed", EngineSettingType::Int, &CEngineData::m_renderHDRFocusAdaptionSpeed},
        {u"Render_HDR_Aperture", EngineSettingType::Int, &CEngineData::m_renderHDRAperture},
        {u"Render_HDR_Glare", EngineSettingType::Int, &CEngineData::m_renderHDRGlare},
        {u"Render_HDR_StarEffect", EngineSettingType::Int, &CEngineData::m_renderHDRStarEffect},
        {u"Render_HDR_FrontMotion", EngineSettingType::Int, &CEngineData::m_renderHDRFrontMotion},
        {u"Render_HDR_Colorfullness", EngineSettingType::Float, &CEngineData::m_renderHDRColorfullness},
        {u"Render_HDR_Brightness", EngineSettingType::Float, &CEngineData::m_renderHDRBrightness},
        {u"DeveloperMode", EngineSettingType::Bool, &CEngineData::m_developerMode},
        {u"DebugMode", EngineSettingType::Bool, &CEngineData::m_debugMode},
        {u"ShowCollisionBoxes", EngineSettingType::Bool, &CEngineData::m_showCollisionBoxes},
        {u"DebugDrawMode", EngineSettingType::Bool, &CEngineData::m_debugDrawMode},
        {u"WaterLayer", EngineSettingType::Int, &CEngineData::m_waterLayer},
        {u"SetupMode", EngineSettingType::Bool, &CEngineData::m_setupMode},
        {u"OpenGLRenderer", EngineSettingType::String, &CEngineData::m_openGLRenderer},
        {u"OpenGLVersion", EngineSettingType::String, &CEngineData::m_openGLVersion},
        {u"OpenGLShader", EngineSettingType::String, &CEngineData::m_openGLShader},
        {u"OpenGLExtensions", EngineSettingType::String, &CEngineData::m_openGLExtensions},
        {u"OpenALRenderer", EngineSettingType::String, &CEngineData::m_openALRenderer},
        {u"OpenALVersion", EngineSettingType::String, &CEngineData::m_openALVersion},
    }};
    return keys;
}

// Builds a new string and leaves the argument as it is: "Key_Jump" gives "Key_Jump_key". Reading
// and writing both go through this method, so the stored name cannot differ between them. The bare
// "Key_Jump" is never used as a property.
CQelString CEngineData::hotKeyKeyName(const CQelString& key)
{
    return key + u"_key";
}

// Counterpart for the second slot: "Key_Jump" gives "Key_Jump_alternate_key". Changing either
// suffix would make bindings in existing archives look missing, and they would load as defaults.
CQelString CEngineData::hotKeyAlternateName(const CQelString& key)
{
    return key + u"_alternate_key";
}

// Copies one field from a default object and touches no other setting. For a key binding both
// slots are replaced together, so resetting "Key_Jump" gives Space with no alternate.
void CEngineData::resetSetting(const SEngineSettingKey& setting)
{
    // Created on the first call and kept for the rest of the run, so later resets only copy. It is
    // const and belongs to this function; xread holds its own.
    static const CEngineData* defaults = new CEngineData();
    // The visit selects the field by the variant's alternative and ignores setting.type, so no
    // switch is needed. The lambda is compiled once for each alternative, which means any type
    // added to the variant must be assignable.
    std::visit([this](auto member) { this->*member = defaults->*member; }, setting.member);
}

// Assigns every setting in the table, whatever the object held before, so reading into a used
// object gives the same settings as reading into a new one. Values are taken as stored, without a
// range check.
void CEngineData::xread(CXNode* node, CWriteReadInterface* info)
{
    // The base part is read before the settings, matching the order in xwrite.
    CQelOB::xreadIntern(node, info);
    static const CEngineData* defaults = new CEngineData();
    // The switch has no default branch, so a new EngineSettingType needs a case here and in
    // xwrite. Without one its settings would be passed over and keep their old values.
    for (const SEngineSettingKey& setting : getSettingKeys()) {
        const CQelString key(setting.key);
        switch (setting.type) {
        case EngineSettingType::Int: {
            // std::get throws std::bad_variant_access if the tag says Int but the variant holds
            // another kind of member, so a mismatched row fails here instead of writing to a wrong
            // field.
            auto member = std::get<int32_t CEngineData::*>(setting.member);
            // The default travels as the fallback argument: with no "ScreenWidth" property,
            // m_screenWidth becomes 800.
            this->*member = node->getPropInt(key, defaults->*member);
            break;
        }
        case EngineSettingType::Bool: {
            auto member = std::get<bool CEngineData::*>(setting.member);
            this->*member = node->getPropBool(key, defaults->*member);
            break;
        }
        case EngineSettingType::Float: {
            auto member = std::get<float CEngineData::*>(setting.member);
            this->*member = node->getPropFloat(key, defaults->*member);
            break;
        }
        case EngineSettingType::HotKey: {
            auto member = std::get<THotKey CEngineData::*>(setting.member);
            // The two slots fall back separately. If an archive has only "Key_MoveForward_key",
            // the key comes from the archive and the alternate remains the default W.
            const THotKey& def = defaults->*member;
            // The alternate binding is read first, then the key.
            const int32_t alternate = node->getPropInt(hotKeyAlternateName(key), def.alternateKey);
            const int32_t first = node->getPropInt(hotKeyKeyName(key), def.key);
            // The constructor takes the key first, the reverse of the order in which the two were
            // read. Swapping the arguments would exchange the bindings on every load.
            this->*member = THotKey(first, alternate);
            break;
        }
        case EngineSettingType::String: {
            auto member = std::get<CQelString CEngineData::*>(setting.member);
            this->*member = node->getPropString(key, defaults->*member);
            break;
        }
        }
    }
}

// Writes every setting, including those still at their default. A value once stored therefore wins
// over a default changed later, since xread falls back only for missing properties. The object's
// own settings are not altered.
void CEngineData::xwrite(CXNode* node, CWriteReadInterface* info)
{
    CQelOB::xwriteIntern(node, info);
    // The same table drives xread, so a new row is stored and loaded without further code as long
    // as its type is already handled.
    for (const SEngineSettingKey& setting : getSettingKeys()) {
        const CQelString key(setting.key);
        switch (setting.type) {
        case EngineSettingType::Int:
            node->setPropInt(key, this->*std::get<int32_t CEngineData::*>(setting.member));
            break;
        case EngineSettingType::Bool:
            node->setPropBool(key, this->*std::get<bool CEngineData::*>(setting.member));
            break;
        case EngineSettingType::Float:
            node->setPropFloat(key, this->*std::get<float CEngineData::*>(setting.member));
            break;
        case EngineSettingType::HotKey: {
            const THotKey& value = this->*std::get<THotKey CEngineData::*>(setting.member);
            // One binding becomes two int properties, named by the same helpers xread uses. With
            // 31 bindings among the 89 settings, the loop writes 120 properties.
            node->setPropInt(hotKeyKeyName(key), value.key);
            node->setPropInt(hotKeyAlternateName(key), value.alternateKey);
            break;
        }
        case EngineSettingType::String:
            node->setPropString(key, this->*std::get<CQelString CEngineData::*>(setting.member));
            break;
        }
    }
}
