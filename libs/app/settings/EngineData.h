// CEngineData: the user's engine settings (screen mode and window, sound
// format, automatic saving, key bindings, mouse handling, level of detail and
// render quality, high-dynamic-range effects, debug switches and the recorded
// driver strings). The application keeps one instance, stored in "config.cfg"
// in the configuration folder.
//
// Every setting has a fixed archive key; getSettingKeys() lists them in member
// order with their type and member, which is also the order of the archive
// form. A key binding is stored as two int properties, the key followed by
// "_key" and by "_alternate_key". Accessors are "get"/"set" followed by the
// key without its underscores.
#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "core/QelOB.h"
#include "platform/Keys.h"
#include "text/QelString.h"

// Declared ahead of the class because SEngineSettingKey, which comes first, already names pointers
// to its members.
class CEngineData;
class CGUICreator;
class CSettingsUpdateControl;

// Tells xread and xwrite which node call a setting needs. HotKey is the one kind that takes two
// properties instead of one. The enumerators follow the order of the variant's alternatives, but
// the code selects by type with std::get and does not depend on matching positions.
enum class EngineSettingType { Int, Bool, Float, HotKey, String };

// One setting of the archive form: its key, its type and the member.
struct SEngineSettingKey {
    using Member = std::variant<int32_t CEngineData::*, bool CEngineData::*, float CEngineData::*,
                                THotKey CEngineData::*, CQelString CEngineData::*>;
    // The archive name, a pointer to a string literal in the table's rows. The entry does not own
    // the text, so anything put here must outlive it. Renaming a key makes the value in existing
    // archives count as missing.
    const char16_t* key;
    // Must name the type held by the member variant. For example, Bool beside a pointer to an
    // int32_t field compiles, yet std::get throws when that row is read or written.
    EngineSettingType type;
    // Names a field, not an object: it is applied as object->*member, so one static entry serves
    // every CEngineData, including the default objects. The alternatives must stay distinct types,
    // because std::get by type does not compile when a type occurs twice.
    Member member;
};

// A plain store of values with a table-driven archive form. Setters only assign: they check no
// range, compare with no other setting, notify nobody and write nothing to the archive, so a
// change reaches storage at the next xwrite. The fields are private, yet the table can point at
// them because getSettingKeys() is a member of the class.
class CEngineData : public ReferenceQelOB {
public:
    // The first word of the class's type code.
    static constexpr int kTypeCodeWord = 100;
    // Must equal the number of rows in getSettingKeys(). Adding a setting takes a field, its
    // default in the constructor, a table row, this count raised by one and an accessor pair.
    // Raising the count without adding the row leaves a zero-filled last entry with null pointers.
    static constexpr int kSettingCount = 89;

    // Every setting at its default.
    CEngineData();
    // The members release themselves; the class holds no raw pointer of its own.
    ~CEngineData() override = default;

    // Built from the same constant as the class registration, so an object created by its type
    // code reports that code. Changing the constant breaks the link to archives written with the
    // old one.
    SCode GetTypeCode() override { return SCode(kTypeCodeWord); }
    CQelString getClassName() override;

    // Declares the editable settings as pages of rows bound to deferred
    // sources registered with the updater. Nothing without a creator.
    using CQelOB::createGUI;
    // An overload declared in a derived class hides all base functions of the same name, which is
    // why the using declaration above brings the CQelOB versions back. Without it, calls to them
    // through a CEngineData would not compile.
    virtual void createGUI(CGUICreator* creator, CSettingsUpdateControl* updater, int extra);

    // The settings of the archive form, in member order.
    static std::span<const SEngineSettingKey> getSettingKeys();
    // The property names of a key binding.
    static CQelString hotKeyKeyName(const CQelString& key);
    // Expects the bare table key, such as "Key_Duck", not a name that already carries a suffix.
    static CQelString hotKeyAlternateName(const CQelString& key);
    // Gives the setting of the table entry its default.
    void resetSetting(const SEngineSettingKey& setting);

    // Archive form: every setting is one property of the node under its key,
    // in table order. A property that is missing gives the setting its
    // default, not the value it had before.
    void xread(CXNode* node, CWriteReadInterface* info) override;
    // Stores defaults as well as changed values, so the node ends up with a complete set and a
    // later read needs no fallback.
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // The accessors share one pattern: the getter returns a copy and the setter assigns the field.
    // Width and height are set separately, so between the two calls the pair can be a mix of the
    // old and new size.
    int32_t getScreenWidth() const { return m_screenWidth; }
    void setScreenWidth(const int32_t& value) { m_screenWidth = value; }
    int32_t getScreenHeight() const { return m_screenHeight; }
    void setScreenHeight(const int32_t& value) { m_screenHeight = value; }
    int32_t getColorDepth() const { return m_colorDepth; }
    void setColorDepth(const int32_t& value) { m_colorDepth = value; }
    int32_t getSoundType() const { return m_soundType; }
    void setSoundType(const int32_t& value) { m_soundType = value; }
    int32_t getSoundChannels() const { return m_soundChannels; }
    void setSoundChannels(const int32_t& value) { m_soundChannels = value; }
    int32_t getSoundBitsPerSample() const { return m_soundBitsPerSample; }
    void setSoundBitsPerSample(const int32_t& value) { m_soundBitsPerSample = value; }
    int32_t getSoundFrequency() const { return m_soundFrequency; }
    void setSoundFrequency(const int32_t& value) { m_soundFrequency = value; }
    bool getWindow() const { return m_window; }
    void setWindow(const bool& value) { m_window = value; }
    // Held as a plain int, so a value outside the known render modes is kept and archived as it
    // is.
    int32_t getRenderMode() const { return m_renderMode; }
    void setRenderMode(const int32_t& value) { m_renderMode = value; }
    bool getAutoSave() const { return m_autoSave; }
    void setAutoSave(const bool& value) { m_autoSave = value; }
    // Readable and settable whether or not automatic saving is on; a user of the interval has to
    // check getAutoSave() as well.
    int32_t getAutoSaveInterval() const { return m_autoSaveInterval; }
    void setAutoSaveInterval(const int32_t& value) { m_autoSaveInterval = value; }
    bool getBobbing() const { return m_bobbing; }
    void setBobbing(const bool& value) { m_bobbing = value; }
    bool getVSync() const { return m_vsync; }
    void setVSync(const bool& value) { m_vsync = value; }
    bool getNoBorder() const { return m_noBorder; }
    void setNoBorder(const bool& value) { m_noBorder = value; }
    bool getMusic() const { return m_music; }
    void setMusic(const bool& value) { m_music = value; }
    // A binding is handed over whole, with both its keys. To change only one, fetch the value,
    // alter that slot in the copy and pass the copy to the setter; altering the copy alone has no
    // effect here. Two actions may be given the same key, since no setter looks at the other
    // bindings.
    THotKey getKeyMoveForward() const { return m_keyMoveForward; }
    void setKeyMoveForward(const THotKey& value) { m_keyMoveForward = value; }
    THotKey getKeyMoveBackward() const { return m_keyMoveBackward; }
    void setKeyMoveBackward(const THotKey& value) { m_keyMoveBackward = value; }
    THotKey getKeyStrafeLeft() const { return m_keyStrafeLeft; }
    void setKeyStrafeLeft(const THotKey& value) { m_keyStrafeLeft = value; }
    THotKey getKeyStrafeRight() const { return m_keyStrafeRight; }
    void setKeyStrafeRight(const THotKey& value) { m_keyStrafeRight = value; }
    THotKey getKeyTurnLeft() const { return m_keyTurnLeft; }
    void setKeyTurnLeft(const THotKey& value) { m_keyTurnLeft = value; }
    THotKey getKeyTurnRight() const { return m_keyTurnRight; }
    void setKeyTurnRight(const THotKey& value) { m_keyTurnRight = value; }
    THotKey getKeyLookUp() const { return m_keyLookUp; }
    void setKeyLookUp(const THotKey& value) { m_keyLookUp = value; }
    THotKey getKeyLookDown() const { return m_keyLookDown; }
    void setKeyLookDown(const THotKey& value) { m_keyLookDown = value; }
    THotKey getKeyJump() const { return m_keyJump; }
    void setKeyJump(const THotKey& value) { m_keyJump = value; }
    THotKey getKeyDuck() const { return m_keyDuck; }
    void setKeyDuck(const THotKey& value) { m_keyDuck = value; }
    THotKey getKeyWalkMod() const { return m_keyWalkMod; }
    void setKeyWalkMod(const THotKey& value) { m_keyWalkMod = value; }
    // Zero and negative factors are stored unchanged. The direction flag m_inverseMouse is a
    // separate setting and is not combined with this value here.
    float getMouseSpeed() const { return m_mouseSpeed; }
    void setMouseSpeed(const float& value) { m_mouseSpeed = value; }
    bool getMouseLook() const { return m_mouseLook; }
    void setMouseLook(const bool& value) { m_mouseLook = value; }
    bool getInverseMouse() const { return m_inverseMouse; }
    void setInverseMouse(const bool& value) { m_inverseMouse = value; }
    THotKey getKeyAction() const { return m_keyAction; }
    void setKeyAction(const THotKey& value) { m_keyAction = value; }
    THotKey getKeyAction1() const { return m_keyAction1; }
    void setKeyAction1(const THotKey& value) { m_keyAction1 = value; }
    THotKey getKeyAction2() const { return m_keyAction2; }
    void setKeyAction2(const THotKey& value) { m_keyAction2 = value; }
    THotKey getKeyPrimaryAttack() const { return m_keyPrimaryAttack; }
    void setKeyPrimaryAttack(const THotKey& value) { m_keyPrimaryAttack = value; }
    THotKey getKeySecondaryAttack() const { return m_keySecondaryAttack; }
    void setKeySecondaryAttack(const THotKey& value) { m_keySecondaryAttack = value; }
    THotKey getKeyCameraView() const { return m_keyCameraView; }
    void setKeyCameraView(const THotKey& value) { m_keyCameraView = value; }
    THotKey getKeyReload() const { return m_keyReload; }
    void setKeyReload(const THotKey& value) { m_keyReload = value; }
    THotKey getKeyNextWeapon() const { return m_keyNextWeapon; }
    void setKeyNextWeapon(const THotKey& value) { m_keyNextWeapon = value; }
    THotKey getKeyPrevWeapon() const { return m_keyPrevWeapon; }
    void setKeyPrevWeapon(const THotKey& value) { m_keyPrevWeapon = value; }
    THotKey getKeyScreenshot() const { return m_keyScreenshot; }
    void setKeyScreenshot(const THotKey& value) { m_keyScreenshot = value; }
    THotKey getKeyKey1() const { return m_keyKey1; }
    void setKeyKey1(const THotKey& value) { m_keyKey1 = value; }
    THotKey getKeyKey2() const { return m_keyKey2; }
    void setKeyKey2(const THotKey& value) { m_keyKey2 = value; }
    THotKey getKeyKey3() const { return m_keyKey3; }
    void setKeyKey3(const THotKey& value) { m_keyKey3 = value; }
    THotKey getKeyKey4() const { return m_keyKey4; }
    void setKeyKey4(const THotKey& value) { m_keyKey4 = value; }
    THotKey getKeyKey5() const { return m_keyKey5; }
    void setKeyKey5(const THotKey& value) { m_keyKey5 = value; }
    THotKey getKeyKey6() const { return m_keyKey6; }
    void setKeyKey6(const THotKey& value) { m_keyKey6 = value; }
    THotKey getKeyKey7() const { return m_keyKey7; }
    void setKeyKey7(const THotKey& value) { m_keyKey7 = value; }
    THotKey getKeyKey8() const { return m_keyKey8; }
    void setKeyKey8(const THotKey& value) { m_keyKey8 = value; }
    THotKey getKeyKey9() const { return m_keyKey9; }
    void setKeyKey9(const THotKey& value) { m_keyKey9 = value; }
    THotKey getKeyKey0() const { return m_keyKey0; }
    void setKeyKey0(const THotKey& value) { m_keyKey0 = value; }
    // For names such as this one the key "LOD_AreaOfInterest" loses its underscore and keeps its
    // capitals, while the field is written m_lodAreaOfInterest.
    int32_t getLODAreaOfInterest() const { return m_lodAreaOfInterest; }
    void setLODAreaOfInterest(const int32_t& value) { m_lodAreaOfInterest = value; }
    int32_t getLODGrassSegments() const { return m_lodGrassSegments; }
    void setLODGrassSegments(const int32_t& value) { m_lodGrassSegments = value; }
    // Not checked against getLODMinFarTerrainLOD(); each is stored on its own, and the defaults
    // are 2 here and 3 there.
    int32_t getLODMaxFarTerrain() const { return m_lodMaxFarTerrain; }
    void setLODMaxFarTerrain(const int32_t& value) { m_lodMaxFarTerrain = value; }
    int32_t getLODMinFarTerrainLOD() const { return m_lodMinFarTerrainLOD; }
    void setLODMinFarTerrainLOD(const int32_t& value) { m_lodMinFarTerrainLOD = value; }
    float getLODNearTerrainLODScal() const { return m_lodNearTerrainLODScal; }
    void setLODNearTerrainLODScal(const float& value) { m_lodNearTerrainLODScal = value; }
    int32_t getMaxTextureSize() const { return m_maxTextureSize; }
    void setMaxTextureSize(const int32_t& value) { m_maxTextureSize = value; }
    int32_t getRenderHighEndShadowQuality() const { return m_renderHighEndShadowQuality; }
    void setRenderHighEndShadowQuality(const int32_t& value) { m_renderHighEndShadowQuality = value; }
    // Not limited by the maximum shadow map size below; any relation between the two is left to
    // the code that uses them.
    int32_t getRenderHighEndSkyShadowmap() const { return m_renderHighEndSkyShadowmap; }
    void setRenderHighEndSkyShadowmap(const int32_t& value) { m_renderHighEndSkyShadowmap = value; }
    int32_t getRenderHighEndShadowMapMaxSize() const { return m_renderHighEndShadowMapMaxSize; }
    void setRenderHighEndShadowMapMaxSize(const int32_t& value) { m_renderHighEndShadowMapMaxSize = value; }
    bool getRenderHighEndDeferredAlphaBlending() const { return m_renderHighEndDeferredAlphaBlending; }
    void setRenderHighEndDeferredAlphaBlending(const bool& value) { m_renderHighEndDeferredAlphaBlending = value; }
    int32_t getRenderHighEndSkyShadowmapUpdate() const { return m_renderHighEndSkyShadowmapUpdate; }
    void setRenderHighEndSkyShadowmapUpdate(const int32_t& value) { m_renderHighEndSkyShadowmapUpdate = value; }
    int32_t getRenderHighEndShadingSolid() const { return m_renderHighEndShadingSolid; }
    void setRenderHighEndShadingSolid(const int32_t& value) { m_renderHighEndShadingSolid = value; }
    int32_t getRenderHighEndShadingVoxel() const { return m_renderHighEndShadingVoxel; }
    void setRenderHighEndShadingVoxel(const int32_t& value) { m_renderHighEndShadingVoxel = value; }
    int32_t getRenderHighEndShadingPlants() const { return m_renderHighEndShadingPlants; }
    void setRenderHighEndShadingPlants(const int32_t& value) { m_renderHighEndShadingPlants = value; }
    int32_t getRenderHighEndMaxLightArea() const { return m_renderHighEndMaxLightArea; }
    void setRenderHighEndMaxLightArea(const int32_t& value) { m_renderHighEndMaxLightArea = value; }
    // Switching this off leaves the other high-dynamic-range values untouched, so switching it on
    // again brings back the same look.
    bool getRenderHDRActive() const { return m_renderHDRActive; }
    void setRenderHDRActive(const bool& value) { m_renderHDRActive = value; }
    int32_t getRenderHDRAdaptionSpeed() const { return m_renderHDRAdaptionSpeed; }
    void setRenderHDRAdaptionSpeed(const int32_t& value) { m_renderHDRAdaptionSpeed = value; }
    int32_t getRenderHDRLuminance() const { return m_renderHDRLuminance; }
    void setRenderHDRLuminance(const int32_t& value) { m_renderHDRLuminance = value; }
    // A flag, unlike the motion blur after it, which is an int; the table tags the two rows Bool
    // and Int accordingly.
    bool getRenderHDRBlur() const { return m_renderHDRBlur; }
    void setRenderHDRBlur(const bool& value) { m_renderHDRBlur = value; }
    int32_t getRenderHDRMotionBlur() const { return m_renderHDRMotionBlur; }
    void setRenderHDRMotionBlur(const int32_t& value) { m_renderHDRMotionBlur = value; }
    int32_t getRenderHDRDepthOfField() const { return m_renderHDRDepthOfField; }
    void setRenderHDRDepthOfField(const int32_t& value) { m_renderHDRDepthOfField = value; }
    int32_t getRenderHDRFocusAdaptionSpeed() const { return m_renderHDRFocusAdaptionSpeed; }
    void setRenderHDRFocusAdaptionSpeed(const int32_t& value) { m_renderHDRFocusAdaptionSpeed = value; }
    int32_t getRenderHDRAperture() const { return m_renderHDRAperture; }
    void setRenderHDRAperture(const int32_t& value) { m_renderHDRAperture = value; }
    int32_t getRenderHDRGlare() const { return m_renderHDRGlare; }
    void setRenderHDRGlare(const int32_t& value) { m_renderHDRGlare = value; }
    int32_t getRenderHDRStarEffect() const { return m_renderHDRStarEffect; }
    void setRenderHDRStarEffect(const int32_t& value) { m_renderHDRStarEffect = value; }
    int32_t getRenderHDRFrontMotion() const { return m_renderHDRFrontMotion; }
    void setRenderHDRFrontMotion(const int32_t& value) { m_renderHDRFrontMotion = value; }
    // This and the brightness are the only floats in the high-dynamic-range group; the rest are
    // ints and flags.
    float getRenderHDRColorfullness() const { return m_renderHDRColorfullness; }
    void setRenderHDRColorfullness(const float& value) { m_renderHDRColorfullness = value; }
    float getRenderHDRBrightness() const { return m_renderHDRBrightness; }
    void setRenderHDRBrightness(const float& value) { m_renderHDRBrightness = value; }
    bool getDeveloperMode() const { return m_developerMode; }
    void setDeveloperMode(const bool& value) { m_developerMode = value; }
    bool getDebugMode() const { return m_debugMode; }
    void setDebugMode(const bool& value) { m_debugMode = value; }
    bool getShowCollisionBoxes() const { return m_showCollisionBoxes; }
    void setShowCollisionBoxes(const bool& value) { m_showCollisionBoxes = value; }
    bool getDebugDrawMode() const { return m_debugDrawMode; }
    void setDebugDrawMode(const bool& value) { m_debugDrawMode = value; }
    int32_t getWaterLayer() const { return m_waterLayer; }
    void setWaterLayer(const int32_t& value) { m_waterLayer = value; }
    bool getSetupMode() const { return m_setupMode; }
    void setSetupMode(const bool& value) { m_setupMode = value; }
    // Each call returns its own string object, so editing the result does not change the setting.
    // The same holds for the other driver strings.
    CQelString getOpenGLRenderer() const { return m_openGLRenderer; }
    void setOpenGLRenderer(const CQelString& value) { m_openGLRenderer = value; }
    CQelString getOpenGLVersion() const { return m_openGLVersion; }
    void setOpenGLVersion(const CQelString& value) { m_openGLVersion = value; }
    CQelString getOpenGLShader() const { return m_openGLShader; }
    void setOpenGLShader(const CQelString& value) { m_openGLShader = value; }
    CQelString getOpenGLExtensions() const { return m_openGLExtensions; }
    void setOpenGLExtensions(const CQelString& value) { m_openGLExtensions = value; }
    CQelString getOpenALRenderer() const { return m_openALRenderer; }
    void setOpenALRenderer(const CQelString& value) { m_openALRenderer = value; }
    CQelString getOpenALVersion() const { return m_openALVersion; }
    void setOpenALVersion(const CQelString& value) { m_openALVersion = value; }

private:
    // No field has an initializer here, so the constructor has to set each one. The order is that
    // of the table, and it is kept by hand: the code finds fields through member pointers, so
    // moving one would not break reading or writing, only the stated order.
    int32_t m_screenWidth;
    int32_t m_screenHeight;
    int32_t m_colorDepth;
    int32_t m_soundType;
    int32_t m_soundChannels;
    int32_t m_soundBitsPerSample;
    int32_t m_soundFrequency;
    // The type of a field must match its table tag exactly. Turning this bool into an int, for
    // instance, also means changing its row to EngineSettingType::Int, which alters how the
    // property is written.
    bool m_window;
    int32_t m_renderMode;
    bool m_autoSave;
    int32_t m_autoSaveInterval;
    bool m_bobbing;
    bool m_vsync;
    bool m_noBorder;
    bool m_music;
    // Each THotKey holds a key and an alternate key, and an empty slot holds QelKey::None. The 31
    // bindings lie in two runs, with the mouse settings between them.
    THotKey m_keyMoveForward;
    THotKey m_keyMoveBackward;
    THotKey m_keyStrafeLeft;
    THotKey m_keyStrafeRight;
    THotKey m_keyTurnLeft;
    THotKey m_keyTurnRight;
    THotKey m_keyLookUp;
    THotKey m_keyLookDown;
    THotKey m_keyJump;
    THotKey m_keyDuck;
    THotKey m_keyWalkMod;
    float m_mouseSpeed;
    bool m_mouseLook;
    bool m_inverseMouse;
    THotKey m_keyAction;
    THotKey m_keyAction1;
    THotKey m_keyAction2;
    THotKey m_keyPrimaryAttack;
    THotKey m_keySecondaryAttack;
    THotKey m_keyCameraView;
    THotKey m_keyReload;
    THotKey m_keyNextWeapon;
    THotKey m_keyPrevWeapon;
    THotKey m_keyScreenshot;
    THotKey m_keyKey1;
    THotKey m_keyKey2;
    THotKey m_keyKey3;
    THotKey m_keyKey4;
    THotKey m_keyKey5;
    THotKey m_keyKey6;
    THotKey m_keyKey7;
    THotKey m_keyKey8;
    THotKey m_keyKey9;
    THotKey m_keyKey0;
    int32_t m_lodAreaOfInterest;
    int32_t m_lodGrassSegments;
    int32_t m_lodMaxFarTerrain;
    int32_t m_lodMinFarTerrainLOD;
    // A float among the int level of detail settings, read and written through the float calls of
    // the node.
    float m_lodNearTerrainLODScal;
    int32_t m_maxTextureSize;
    int32_t m_renderHighEndShadowQuality;
    int32_t m_renderHighEndSkyShadowmap;
    int32_t m_renderHighEndShadowMapMaxSize;
    bool m_renderHighEndDeferredAlphaBlending;
    int32_t m_renderHighEndSkyShadowmapUpdate;
    int32_t m_renderHighEndShadingSolid;
    int32_t m_renderHighEndShadingVoxel;
    int32_t m_renderHighEndShadingPlants;
    int32_t m_renderHighEndMaxLightArea;
    bool m_renderHDRActive;
    int32_t m_renderHDRAdaptionSpeed;
    int32_t m_renderHDRLuminance;
    bool m_renderHDRBlur;
    int32_t m_renderHDRMotionBlur;
    int32_t m_renderHDRDepthOfField;
    int32_t m_renderHDRFocusAdaptionSpeed;
    int32_t m_renderHDRAperture;
    int32_t m_renderHDRGlare;
    int32_t m_renderHDRStarEffect;
    int32_t m_renderHDRFrontMotion;
    float m_renderHDRColorfullness;
    float m_renderHDRBrightness;
    bool m_developerMode;
    bool m_debugMode;
    bool m_showCollisionBoxes;
    bool m_debugDrawMode;
    // Reset and archived like any other setting; the constructor starts it at 400.
    int32_t m_waterLayer;
    bool m_setupMode;
    // This and the five strings after it are recorded text. They go through the same table as the
    // options a user picks, so resetting or loading replaces them too.
    CQelString m_openGLRenderer;
    CQelString m_openGLVersion;
    CQelString m_openGLShader;
    CQelString m_openGLExtensions;
    CQelString m_openALRenderer;
    CQelString m_openALVersion;
};
