// The settings panels' description of CEngineData: seven pages of rows, each
// row bound to one setting through a deferred source with its update class,
// its reset value (for the render rows the one table of render defaults) and, for the quality rows, the Low/Middle/High/Ultra values.
#include "gui-description/GUICreator.h"
#include "settings/EngineData.h"
#include "gui-description/DeferredSource.h"
#include "engine/RenderSettings.h"
#include "text/NumberFormat.h"

namespace {

using Presets = TSettingsPresets<int32_t>;
using BoolPresets = TSettingsPresets<bool>;
using FloatPresets = TSettingsPresets<float>;

// The class does not delay the write: a commit stores the new value into the setting whatever the
// class is, and the class only tells the caller what must follow.
constexpr int kImmediate = CSettingsUpdateInterface::UpdateImmediate;
constexpr int kRestart = CSettingsUpdateInterface::UpdateRestart;
// This has to stay the largest of the three, because commitAll keeps only the maximum. With VSync
// (3) and Window Mode (4) changed together the result is 4, which includes the restart.
constexpr int kDisplayMode = CSettingsUpdateInterface::UpdateDisplayMode;

// Declares rows into the creator; every source registers with the updater.
struct CRowWriter {
    // The three pointers are borrowed, and the writer lives only for one createGUI call. The
    // sources it creates live on, held by the updater.
    CGUICreator* creator;
    CSettingsUpdateControl* updater;
    CEngineData* data;

    // Each beginPage needs its endPage before the next page starts, since the rows in between go
    // to the group the creator has open.
    void beginPage(const CQelString& label) { creator->beginGroup(label, 1, 1, 8, data); }
    void endPage() { creator->endGroup(); }

    // Without a presets argument the default-constructed set has enabled false, so the Low to
    // Ultra buttons leave the row alone. Only the reset level changes it.
    void boolRow(const CQelString& label, bool* field, int update, bool reset,
                 const BoolPresets& presets = BoolPresets())
    {
        creator->addBool(label, new CBoolDeferredPointerSource(updater, field, update, reset, presets));
    }
    // Builds the source first, because the row and the clamping of presets must share the same
    // minimum and maximum.
    void intRow(const CQelString& label, int minimum, int maximum, int32_t* field, int update, int reset,
                const Presets& presets = Presets())
    {
        auto* source = new CIntDeferredPointerSource(updater, field, update, reset, presets);
        // The range limits what applyPreset stores, the reset value included. It does not limit
        // setValue, so values typed or dragged in the row rely on the bounds given to addInt.
        source->setPresetRange(minimum, maximum);
        creator->addInt(label, minimum, maximum, source);
    }
    // The setting stays a float while the row edits it as a double. The pending value is narrowed
    // back to float on setValue, so commit compares like with like.
    void floatRow(const CQelString& label, float minimum, float maximum, float* field, int update, float reset,
                  const FloatPresets& presets = FloatPresets())
    {
        auto* source = new CFloatDeferredPointerSource(updater, field, update, reset, presets);
        source->setPresetRange(minimum, maximum);
        creator->addFloat(label, minimum, maximum, source);
    }
    // No preset range is set here, so preset and reset values are stored unclamped. Each of them
    // must therefore be the value of an item in the enumeration.
    void enumRow(const CQelString& label, CBasicEnumeration* items, int32_t* field, int update, int reset,
                 const Presets& presets = Presets())
    {
        creator->addEnum(label, items, new CIntDeferredPointerSource(updater, field, update, reset, presets),
                         data);
    }
    // A key binding of the settings object resets to its default (the one
    // the constructor gives); key bindings have no quality presets.
    void keyRow(const CQelString& label, THotKey CEngineData::*member)
    {
        // Built once, on the first key row, and shared by all later rows and calls. It is a
        // separate object, so rebinding keys in the edited settings does not alter the reset
        // values.
        static const CEngineData* defaults = new CEngineData();
        // The same member pointer picks the field to edit in data and the reset value in defaults,
        // so the two cannot drift apart.
        creator->addHotKey(label, new CGeneralDeferredPointerSource<THotKey>(updater, &(data->*member), kImmediate,
                                                                             defaults->*member));
    }
};

struct SEnumItem {
    int value;
    const char16_t* text;
};

// Items are added in the order of the list, which need not be the order of their values. Each call
// returns a new enumeration.
CBasicEnumeration* makeEnumeration(std::initializer_list<SEnumItem> items)
{
    auto* e = new CBasicEnumeration();
    for (const SEnumItem& item : items)
        e->addItem(item.value, CQelString(item.text));
    return e;
}

// Every integer from first to last with its decimal text.
CBasicEnumeration* makeNumberEnumeration(int first, int last)
{
    auto* e = new CBasicEnumeration();
    // Both ends are included: 1 to 6 gives six items, and 0 to 4 gives five. A first above last
    // gives an empty enumeration.
    for (int v = first; v <= last; ++v)
        e->addItem(v, fromInt(v));
    return e;
}

// The shading kinds of solid and voxel surfaces. (The list is declared with
// each kind once; a repeated entry would only add a second slider position
// with the same value.)
CBasicEnumeration* makeShadingEnumeration()
{
    // The values have gaps, so a preset must name the value and not the position: 10 is the fourth
    // entry.
    return makeEnumeration({{0, u"S_FLAT"},
                            {1, u"S_NORMALMAP"},
                            {5, u"S_PARALLAX_MAPPING"},
                            {10, u"S_PARALLAX_OCCLUSION_MAPPING"},
                            {16, u"S_RELIEF_PARALLAX_MAPPING"}});
}

} // namespace

// Sources are created and registered in row order, which is also the order commitAll visits them.
// They keep raw pointers to fields of this object, so it must outlive them. Use a fresh updater
// for each build: a second build makes new sources that the duplicate check does not recognise,
// and two sources on one setting can overwrite each other at commit, the stale pending value last.
void CEngineData::createGUI(CGUICreator* creator, CSettingsUpdateControl* updater, int extra)
{
    // The object-level hook of the base takes no updater; it does nothing.
    CQelOB::createGUI(creator, 0, extra);
    // Without a creator no source is made, so the updater stays as it was.
    if (!creator)
        return;
    CRowWriter w{creator, updater, this};
    using namespace QelKey;

    w.beginPage(u"Game");
    // The one row of the display mode class; a change here makes commitAll return 4.
    w.boolRow(u"Window Mode", &m_window, kDisplayMode, true);
    // The list starts with value 1, so position and value differ. Low selects RM_NOSHADER (1), and
    // the other three levels select RM_HIGHEND (0).
    w.enumRow(u"RenderMode", makeEnumeration({{1, u"RM_NOSHADER"}, {0, u"RM_HIGHEND"}}), &m_renderMode, kRestart,
              SRenderSettingsDefaults::renderMode, Presets(1, 0, 0, 0));
    w.boolRow(u"Auto Save", &m_autoSave, kImmediate, true);
    w.intRow(u"Auto Save Interval (min)", 5, 30, &m_autoSaveInterval, kImmediate, 10);
    w.boolRow(u"Bobbing", &m_bobbing, kImmediate, true);
    w.boolRow(u"VSync", &m_vsync, kRestart, false);
    w.boolRow(u"NoBorder", &m_noBorder, kRestart, false);
    w.endPage();

    w.beginPage(u"Sound");
    w.boolRow(u"Music", &m_music, kRestart, true);
    w.endPage();

    w.beginPage(u"Movement");
    w.keyRow(u"Move Forward", &CEngineData::m_keyMoveForward);
    w.keyRow(u"Move Backward", &CEngineData::m_keyMoveBackward);
    w.keyRow(u"Strafe Left", &CEngineData::m_keyStrafeLeft);
    w.keyRow(u"Strafe Right", &CEngineData::m_keyStrafeRight);
    w.keyRow(u"Turn Left", &CEngineData::m_keyTurnLeft);
    w.keyRow(u"Turn Right", &CEngineData::m_keyTurnRight);
    w.keyRow(u"Look Up", &CEngineData::m_keyLookUp);
    w.keyRow(u"Look Down", &CEngineData::m_keyLookDown);
    w.keyRow(u"Jump", &CEngineData::m_keyJump);
    w.keyRow(u"Crouch", &CEngineData::m_keyDuck);
    w.keyRow(u"WalkMod", &CEngineData::m_keyWalkMod);
    // It has no presets, so the quality buttons keep the player's speed, while the reset level
    // returns it to 1.0.
    w.floatRow(u"Mouse Speed", 0.25f, 4.0f, &m_mouseSpeed, kImmediate, 1.0f);
    w.boolRow(u"Inverse Mouse", &m_inverseMouse, kImmediate, false);
    w.endPage();

    w.beginPage(u"Action Keys");
    // Label and member are numbered differently: the first action is m_keyAction, the second
    // m_keyAction1 and the third m_keyAction2.
    w.keyRow(u"1st Action", &CEngineData::m_keyAction);
    w.keyRow(u"2nd Action", &CEngineData::m_keyAction1);
    w.keyRow(u"3rd Action", &CEngineData::m_keyAction2);
    w.keyRow(u"Primary Attack", &CEngineData::m_keyPrimaryAttack);
    w.keyRow(u"Secondary Attack", &CEngineData::m_keySecondaryAttack);
    w.keyRow(u"Camera View", &CEngineData::m_keyCameraView);
    w.keyRow(u"Reload", &CEngineData::m_keyReload);
    w.keyRow(u"Next Weapon", &CEngineData::m_keyNextWeapon);
    w.keyRow(u"Prev Weapon", &CEngineData::m_keyPrevWeapon);
    w.keyRow(u"Screenshot", &CEngineData::m_keyScreenshot);
    w.keyRow(u"Select 1st Item", &CEngineData::m_keyKey1);
    w.keyRow(u"Select 2nd Item", &CEngineData::m_keyKey2);
    w.keyRow(u"Select 3rd Item", &CEngineData::m_keyKey3);
    w.keyRow(u"Select 4th Item", &CEngineData::m_keyKey4);
    w.keyRow(u"Select 5th Item", &CEngineData::m_keyKey5);
    w.keyRow(u"Select 6th Item", &CEngineData::m_keyKey6);
    w.keyRow(u"Select 7th Item", &CEngineData::m_keyKey7);
    w.keyRow(u"Select 8th Item", &CEngineData::m_keyKey8);
    w.keyRow(u"Select 9th Item", &CEngineData::m_keyKey9);
    // The tenth item is bound to m_keyKey0, after 1 to 9, so the member number does not follow the
    // label here.
    w.keyRow(u"Select 10th Item", &CEngineData::m_keyKey0);
    w.endPage();

    w.beginPage(u"Graphic");
    // The Low preset of 1 lies below the row's minimum, so the source clamps it and stores 2.
    // Middle, High and Ultra store 3, 4 and 5 unchanged.
    w.intRow(u"View Distance", 2, 5, &m_lodAreaOfInterest, kRestart, 3, Presets(1, 3, 4, 5));
    w.intRow(u"Grass Distance", 0, 4, &m_lodGrassSegments, kRestart, 2, Presets(0, 2, 3, 4));
    // Low is clamped here too: the preset 0 becomes 1, the minimum of the row.
    w.intRow(u"Far Distance", 1, 4, &m_lodMaxFarTerrain, kRestart, 2, Presets(0, 2, 3, 4));
    // These presets fall as quality rises, from 5 at Low to 2 at High and Ultra, and so do those
    // of the LOD Scal row below. Keep that direction when changing them.
    w.intRow(u"Far Resolution", 1, 5, &m_lodMinFarTerrainLOD, kRestart, 3, Presets(5, 3, 2, 2));
    w.floatRow(u"LOD Scal", 0.2f, 5.0f, &m_lodNearTerrainLODScal, kRestart, 1.0f,
               FloatPresets(3.0f, 1.0f, 0.5f, 0.5f));
    // 2048 can be picked by hand only, as Ultra stops at 1024. The reset value 512 equals the High
    // preset, not the Middle one.
    w.enumRow(u"Max Texture Size",
              makeEnumeration({{64, u"64"}, {128, u"128"}, {256, u"256"}, {512, u"512"}, {1024, u"1024"},
                               {2048, u"2048"}}),
              &m_maxTextureSize, kRestart, 512, Presets(128, 256, 512, 1024));
    w.endPage();

    w.beginPage(u"High End");
    w.enumRow(u"Shadow Quality",
              makeEnumeration({{0, u"SQ_MODE_SIMPLE"},
                               {1, u"SQ_PERCENTAGE_CLOSE4"},
                               {2, u"SQ_PIXEL_DIFFUSION"},
                               {3, u"SQ_PIXEL_DIFFUSION4"}}),
              &m_renderHighEndShadowQuality, kRestart, SRenderSettingsDefaults::shadowQuality, Presets(2, 2, 3, 3));
    // Middle and High share 512, and 2048 is left to a choice by hand.
    w.enumRow(u"Sky Shadow Map Size", makeEnumeration({{256, u"256"}, {512, u"512"}, {1024, u"1024"}, {2048, u"2048"}}),
              &m_renderHighEndSkyShadowmap, kRestart, SRenderSettingsDefaults::skyShadowMapSize, Presets(256, 512, 512, 1024));
    w.enumRow(u"Shadow Map Size", makeEnumeration({{64, u"64"}, {128, u"128"}, {256, u"256"}, {512, u"512"}}),
              &m_renderHighEndShadowMapMaxSize, kRestart, SRenderSettingsDefaults::shadowMapMaxSize, Presets(64, 128, 256, 512));
    w.boolRow(u"Alpha Blending", &m_renderHighEndDeferredAlphaBlending, kRestart, SRenderSettingsDefaults::deferredAlphaBlending,
              BoolPresets(false, true, true, true));
    w.enumRow(u"Sky Shadow Update",
              makeEnumeration({{0, u"SM_WORLD"}, {1, u"SM_WORLD_EVERY_FRAME"}, {2, u"SM_WORLD_AND_MONSTERS"}}),
              &m_renderHighEndSkyShadowmapUpdate, kRestart, SRenderSettingsDefaults::skyShadowMapUpdate, Presets(0, 0, 1, 2));
    // The presets step through 0, 1, 10 and 16; S_PARALLAX_MAPPING (5) is reached by hand only.
    // The voxel row uses the same steps with an enumeration of its own.
    w.enumRow(u"Solid Shading", makeShadingEnumeration(), &m_renderHighEndShadingSolid, kRestart, SRenderSettingsDefaults::shadingSolid,
              Presets(0, 1, 10, 16));
    w.enumRow(u"Voxel Shading", makeShadingEnumeration(), &m_renderHighEndShadingVoxel, kRestart, SRenderSettingsDefaults::shadingVoxel,
              Presets(0, 1, 10, 16));
    // Plants offer only the first two kinds, so the presets must not go above 1.
    w.enumRow(u"Plant Shading", makeEnumeration({{0, u"S_FLAT"}, {1, u"S_NORMALMAP"}}),
              &m_renderHighEndShadingPlants, kRestart, SRenderSettingsDefaults::shadingPlants, Presets(0, 1, 1, 1));
    w.enumRow(u"Max Light Area", makeEnumeration({{4, u"4"}, {8, u"8"}, {16, u"16"}}),
              &m_renderHighEndMaxLightArea, kRestart, SRenderSettingsDefaults::maxLightArea, Presets(4, 8, 8, 16));
    w.endPage();

    w.beginPage(u"HDR");
    // Low and Middle switch HDR off, High and Ultra switch it on. The other rows of this page keep
    // their own values either way.
    w.boolRow(u"HDR", &m_renderHDRActive, kRestart, SRenderSettingsDefaults::hdrActive, BoolPresets(false, false, true, true));
    // With no presets the quality buttons leave this row as the user set it, as they do for the
    // other HDR rows that pass none.
    w.enumRow(u"HDR Adaption Speed", makeNumberEnumeration(1, 6), &m_renderHDRAdaptionSpeed, kImmediate,
              SRenderSettingsDefaults::hdrAdaptionSpeed);
    w.enumRow(u"HDR Luminance", makeNumberEnumeration(1, 5), &m_renderHDRLuminance, kImmediate,
              SRenderSettingsDefaults::hdrLuminance);
    // Four equal presets are not the same as none: any quality button turns the blur back on, even
    // if the user had switched it off.
    w.boolRow(u"HDR Blur", &m_renderHDRBlur, kImmediate, SRenderSettingsDefaults::hdrBlur, BoolPresets(true, true, true, true));
    w.enumRow(u"HDR Motion Blur", makeNumberEnumeration(0, 4), &m_renderHDRMotionBlur, kImmediate, SRenderSettingsDefaults::hdrMotionBlur,
              Presets(0, 0, 0, 4));
    // As with the blur, each quality level writes 1 here and replaces the user's choice.
    w.enumRow(u"HDR Depth of Field", makeNumberEnumeration(0, 4), &m_renderHDRDepthOfField, kImmediate, SRenderSettingsDefaults::hdrDepthOfField,
              Presets(1, 1, 1, 1));
    w.enumRow(u"HDR Focus Adaption Speed", makeNumberEnumeration(1, 6), &m_renderHDRFocusAdaptionSpeed,
              kImmediate, SRenderSettingsDefaults::hdrFocusAdaptionSpeed);
    w.enumRow(u"HDR Aperture", makeNumberEnumeration(0, 6), &m_renderHDRAperture, kImmediate, SRenderSettingsDefaults::hdrAperture);
    w.enumRow(u"HDR Glare", makeNumberEnumeration(0, 6), &m_renderHDRGlare, kImmediate, SRenderSettingsDefaults::hdrGlare);
    w.enumRow(u"HDR StarEffect", makeNumberEnumeration(0, 6), &m_renderHDRStarEffect, kImmediate, SRenderSettingsDefaults::hdrStarEffect);
    w.enumRow(u"HDR Front Motion", makeNumberEnumeration(0, 4), &m_renderHDRFrontMotion, kImmediate, SRenderSettingsDefaults::hdrFrontMotion);
    // The range from 0 to 2 also bounds the reset value, because the reset passes through the same
    // clamping as the presets.
    w.floatRow(u"HDR Colorfullness", 0.0f, 2.0f, &m_renderHDRColorfullness, kImmediate,
               SRenderSettingsDefaults::hdrColorfullness);
    w.floatRow(u"HDR Brightness", 0.0f, 2.0f, &m_renderHDRBrightness, kImmediate,
               SRenderSettingsDefaults::hdrBrightness);
    w.endPage();
}
