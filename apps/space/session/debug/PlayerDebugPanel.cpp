/*
 * Builds the text blocks of the debug panel from the player's current state and paints them on a
 * canvas. The text functions only read, hold nothing between calls and can be used without a
 * canvas; drawPlayerDebugPanel checks the debug setting and then calls them anew on each paint.
 * Most of the data is reached through the player's entity manager, and a missing link in that
 * chain leads to an empty text or zeros, not to a failure.
 */
#include "debug/PlayerDebugPanel.h"

#include "audio/SoundEngine.h"
#include "body/Body.h"
#include "canvas/Canvas.h"
#include "settings/EngineData.h"
#include "manager/LocalEntityManager.h"
#include "mirror/LocalEntity.h"
#include "objects/PhysicObject.h"
#include "player/LocalPlayer.h"
#include "scenegraph/World.h"
#include "text/NumberFormat.h"

namespace QelGame {

namespace {

// Indexed by environment number, so the order must match the order of the player's weights.
const char16_t* const kEnvironmentLabels[] = {
    u"GRASSLAND", u"BUNKER", u"DUNGEON", u"MOUNTAIN", u"FOREST", u"DESERT", u"DUNGEON_ICE", u"TUNDRA", u"SWAPLAND",
    u"RAIN", u"STORM", u"THUNDERSTORM", u"SANDSTORM", u"SNOWFALL", u"UNDERWATER", u"BEACH", u"FIRE"};
// Stops the build when an environment is added or removed without its label; otherwise the loop
// below could read past the table. It checks the count, not the order.
static_assert(sizeof(kEnvironmentLabels) / sizeof(kEnvironmentLabels[0]) == LocalEntityManager::kEnvironmentCount);

CQelString fixed(float value, int decimals) { return fromFloat(value, 0, decimals); }

// Gives "(1.00, 2.50, 3.00)" for the vector 1, 2.5, 3 with two decimals.
CQelString vector(const CVector3& v, int decimals)
{
    return CQelString(u"(") + fixed(v.x, decimals) + u", " + fixed(v.y, decimals) + u", " + fixed(v.z, decimals) +
           u")";
}

CQelString flag(bool on) { return CQelString(on ? u"1" : u"0"); }

} // namespace

CQelString environmentWeightsText(const LocalPlayer& player)
{
    const std::vector<float>& weights = player.getEnvironmentWeights();
    CQelString text;
    for (int i = 0; i < LocalEntityManager::kEnvironmentCount; ++i) {
        // The player may have fewer weights than there are environments, even none; the missing
        // ones are shown as zero, so the layout stays the same.
        const float weight = size_t(i) < weights.size() ? weights[size_t(i)] : 0.0f;
        text.append(CQelString(kEnvironmentLabels[i]) + u": " + fixed(weight, 4) + u", ");
        // Breaks the line after the 4th, 8th and 12th entry. The 17 labels thus fill three rows of
        // four and a last row of five.
        if (i == 3 || i == 7 || i == 11)
            text.append(u"\n");
    }
    return text;
}

CQelString audioChannelsText(const LocalPlayer& player)
{
    LocalEntityManager* manager = player.getManager();
    CQelString text;
    if (!manager)
        return text;
    for (int i = 0; i < LocalEntityManager::kAudioChannelCount; ++i) {
        LocalAudioChannel* channel = manager->getAudioChannelObject(i);
        CChannel* voice = channel ? channel->getVoice() : nullptr;
        // Channels without a voice are left out, so line numbers in the text are not channel
        // numbers; the index printed after "Audio" is.
        if (!voice)
            continue;
        text.append(CQelString(u"Audio ") + fromInt(i) + u" (");
        text.append(CQelString(u"Name: ") + manager->getNameByIndex(i) + u", ");
        text.append(CQelString(u"Pos: ") + vector(voice->getPosition(), 2) + u", ");
        text.append(CQelString(u"RollOff: ") + fixed(voice->getRolloffFactor(), 4) + u", ");
        text.append(CQelString(u"Ref.Dis.: ") + fixed(voice->getReferenceDistance(), 1) + u", ");
        text.append(CQelString(u"Max.Dis.: ") + fixed(voice->getMaxDistance(), 1) + u", ");
        text.append(CQelString(u"Volume: ") + fixed(voice->getVolume(), 1) + u", ");
        // The label stands for the voice's relative flag: 1 means its position is given relative
        // to the listener.
        text.append(CQelString(u"PlayerPos: ") + flag(voice->isRelative()) + u", ");
        text.append(CQelString(u"No3D: ") + flag(voice->isRolloffSuppressed()) + u", ");
        text.append(CQelString(u"Vel: ") + vector(voice->getVelocity(), 2) + u", ");
        text.append(u"\n");
    }
    return text;
}

CQelString playerEntityText(const LocalPlayer& player)
{
    LocalEntity* entity = player.getLocalEntity();
    // The entity is needed for the ground and water values, so without one the whole block is
    // empty, including the view position.
    if (!entity)
        return CQelString();
    const SQelPHGroundInfo ground = entity->getGround();
    const NetWaterLevel water = entity->getWaterLevel();
    CQelString text;
    text.append(CQelString(u"Pos: ") + vector(player.getViewPosition(), 2) + u"\n");
    text.append(CQelString(u"OnGround: ") + fromInt(ground.inGroundContact ? 1 : 0) + u"\n");
    text.append(CQelString(u"Ground Smooth: ") + vector(ground.normal, 6) + u"\n");
    // Two separate ground flags are shown: "OnGround" above prints inGroundContact, while this
    // line prints onGround.
    text.append(CQelString(u"OnSmoothGround: ") + fromInt(ground.onGround ? 1 : 0) + u"\n");
    // The material line is missing, not zero, when the ground has no material, so the lines below
    // it move up by one.
    if (ground.material)
        text.append(CQelString(u"Material: ") + fromInt(ground.material->getMaterial()) + u"\n");
    text.append(CQelString(u"WaterLevel: ") + fromInt(water.state) + u"\n");
    CWorld* world = player.getManager() ? player.getManager()->getWorld() : nullptr;
    CSoundEngine* sound = world ? world->getSoundEngine() : nullptr;
    // Without a manager, world or sound engine the ear lines stay in the text and show zeros.
    const CVector3 ear = sound ? sound->getListenerPosition() : CVector3(0, 0, 0);
    const CVector3 earVelocity = sound ? sound->getListenerVelocity() : CVector3(0, 0, 0);
    text.append(CQelString(u"EarPosition: ") + vector(ear, 2) + u"\n");
    text.append(CQelString(u"EarVelocity: ") + vector(earVelocity, 2) + u"\n");
    return text;
}

void drawPlayerDebugPanel(const LocalPlayer& player, CQelCanvas* canvas)
{
    LocalEntityManager* manager = player.getManager();
    CEngineData* settings = manager ? manager->getEngineSettings() : nullptr;
    // Checked before any text is built, so with the setting off a paint costs no more than these
    // lookups.
    if (!canvas || !settings || !settings->getDebugMode())
        return;
    canvas->TextOutXY(0, 400, environmentWeightsText(player));
    canvas->TextOutXY(0, 600, audioChannelsText(player));
    // The x position follows the canvas: at a width of 1280 the block starts at 1080.
    if (player.getLocalEntity())
        canvas->TextOutXY(float(canvas->getWidth() - 200), 200, playerEntityText(player));
}

} // namespace QelGame
