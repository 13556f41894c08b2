// The game server's ambient environment: the class descriptions with their
// fog, looping sounds and particle controllers, the classification of the
// terrain samples near the players, and the ambient effects drawn on them.
#include <algorithm>
#include <cmath>

#include "effect/EffectManager.h"
#include "effect/EffectRecords.h"
#include "entity/EntityInstance.h"
#include "math/Numeric.h"
#include "particles/NetParticleEffectData.h"
#include "server/Environment.h"
#include "server/Server.h"
#include "voxel/world/OstrelController.h"

namespace QelGame {

// ---- the ambient effects

EnvironmentEffect::EnvironmentEffect(const CQelString& name, float rate, const CVector2 ranges[4])
    : m_effectName(name), m_rate(rate)
{
    // The four ranges belong to param1 to param4 of the ray in order, with x as one end and y as
    // the other.
    for (int i = 0; i < 4; ++i)
        m_ranges[i] = ranges[i];
}

// Plays the effect once at a point. The name is turned into an id on the first successful call and
// cached in m_effectId, so later calls skip the lookup. A null server or a server without an
// effect manager ends the call silently.
void EnvironmentEffect::play(Server* server, const CVector3& position, const CVector3& direction)
{
    EffectManager* manager = server ? server->getEffectManager() : nullptr;
    if (!manager)
        return;
    // -1 stands for "not looked up yet". When the manager does not know the name, the id stays -1
    // and the next call asks again, so an effect registered later is still found.
    if (m_effectId == -1) {
        if (!manager->existsEffect(m_effectName))
            return;
        m_effectId = manager->getEffectId(m_effectName);
    }
    // A negative id from the manager must not reach the ray. If that id is -1, the next call
    // repeats the lookup.
    if (m_effectId < 0)
        return;
    SOnceRay ray;
    ray.effectId = m_effectId;
    ray.targetId = 0;
    // Target, start and weapon origin share one point and one direction, since an ambient effect
    // has no shooter and no path between two places.
    ray.target = position;
    ray.start = position;
    ray.weaponOrigin = position;
    ray.targetVector = direction;
    ray.startVector = direction;
    ray.weaponOriginVector = direction;
    ray.evRadius = 0.25f;
    ray.evDistance = 0.25f;
    float* params[4] = {&ray.param1, &ray.param2, &ray.param3, &ray.param4};
    for (int i = 0; i < 4; ++i) {
        // Blends linearly between the two ends of the range: with x = 2, y = 4 and u = 0.25 the
        // parameter becomes 0.75 * 2 + 0.25 * 4 = 2.5. Equal ends give a fixed value.
        const float u = randomUnit();
        *params[i] = (1.0f - u) * m_ranges[i].x + u * m_ranges[i].y;
    }
    manager->dispatchEffect(ray);
}

// Appends an effect and returns a plain pointer to it. The list keeps ownership, so the caller
// must not delete it.
EnvironmentEffect* EnvironmentEffectCaller::addEffect(const CQelString& name, float rate, const CVector2& range1,
                                                      const CVector2& range2, const CVector2& range3,
                                                      const CVector2& range4)
{
    const CVector2 ranges[4] = {range1, range2, range3, range4};
    m_effects.emplace_back(new EnvironmentEffect(name, rate, ranges));
    return m_effects.back().get();
}

EnvironmentEffect* EnvironmentEffectCaller::getEffect(int index) const
{
    // The range test comes before the cast to size_t, which would turn a negative index into a
    // huge one. Any index outside the list gives null.
    return index >= 0 && index < getEffectCount() ? m_effects[size_t(index)].get() : nullptr;
}

// Fills the forest slot of m_environmentCallers. Slots without a caller hold null, and
// drawAmbientEffects skips those.
void Server::createAmbientEffectCallers()
{
    qel_refptr<EnvironmentEffectCaller> forest(new EnvironmentEffectCaller(this));
    // The rate is a chance per second at full weight for one sampled block. At weight 1 a rate of
    // 0.1 plays about once in ten seconds, and 0.02 about once in fifty.
    forest->addEffect(u"birdbeep", 0.1f);
    forest->addEffect(u"birdbeeplong", 0.05f);
    forest->addEffect(u"animal_forest", 0.02f);
    m_environmentCallers[QEL_ENVIRONMENT_FOREST] = forest;
}

EnvironmentEffectCaller* Server::getEnvironmentCaller(int environment) const
{
    return environment >= 0 && environment < QEL_ENVIRONMENT_COUNT ? m_environmentCallers[environment].get()
                                                                   : nullptr;
}

// ---- classification

namespace {

// Above a, (share - a) / (b - a) * 2, not capped; below, unchanged.
void ramp(float& weight, float share, float a, float b)
{
    // With a = 0.5 and b = 0.8, a share of 0.65 gives 1, 0.8 gives 2 and 1.0 gives about 3.33. The
    // bounds must differ, because their difference is the divisor.
    if (share > a)
        weight = (share - a) / (b - a) * 2.0f;
}

} // namespace

// Turns one terrain sample into a weight per environment. Material shares, height and the player's
// water state set raw weights, which are then scaled to sum to 1. Rain, sandstorm, snowfall and
// fire get no weight from this method.
void Server::classifyEnvironment(NetPlayer* player, const TOstrelEnvironmentBlock& sample, std::vector<float>& weights)
{
    // resize fills new entries with 0 but keeps existing ones, and the rules below write an entry
    // only when their condition holds. The caller should therefore pass an empty or zeroed vector,
    // as updateEnvironment does.
    weights.resize(QEL_ENVIRONMENT_COUNT, 0.0f);
    float h[QEL_MAT_COUNT] = {};
    // The sum is 64 bits wide so that large 32-bit counts cannot overflow it. Negative counts are
    // taken as 0 here and in the shares below.
    int64_t total = 0;
    for (int32_t count : sample.materialCounts)
        total += std::max(count, 0);
    // A sample without material keeps its shares at 0, which avoids a division by zero. Otherwise
    // 30 voxels of 40 give a share of 0.75.
    if (total > 0)
        for (int i = 0; i < QEL_MAT_COUNT; ++i)
            h[i] = float(double(std::max(sample.materialCounts[i], 0)) / double(total));
    float* w = weights.data();

    const float water = sample.waterPosition, world = sample.worldHeight;
    // The mountain weight starts halfway between water and world height. With water at 64 and a
    // world height of 256, the middle is 160, and a block whose lower edge is at 208 gets 48 / 96
    // = 0.5. The second condition keeps the divisor positive.
    const float middle = water + (world - water) / 2.0f;
    if (sample.box.m_min.y > middle && world - middle > 0.0f)
        w[QEL_ENVIRONMENT_MOUNTAIN] = (sample.box.m_min.y - middle) / (world - middle);
    ramp(w[QEL_ENVIRONMENT_DESERT], h[QEL_MAT_SAND], 0.5f, 0.8f);
    ramp(w[QEL_ENVIRONMENT_BUNKER], h[QEL_MAT_CONCRETE], 0.5f, 0.8f);
    ramp(w[QEL_ENVIRONMENT_DUNGEON], h[QEL_MAT_STONE], 0.85f, 0.99f);
    // The factor 8 makes ice climb from 0 at a share of 0.7 to 2 at 0.95, and on to 2.4 at a share
    // of 1.
    if (h[QEL_MAT_ICE] > 0.7f)
        w[QEL_ENVIRONMENT_DUNGEON_ICE] = (h[QEL_MAT_ICE] - 0.7f) * 4.0f * 2.0f;
    // Leaves or natural wood above one percent open the forest rule, so bare dirt does not count
    // as forest. The leaf share itself adds nothing to t.
    if (h[QEL_MAT_LEAFFOREST] > 0.01f || h[QEL_MAT_WOODNATURAL] > 0.01f) {
        const float t = h[QEL_MAT_WOODNATURAL] * 0.5f + h[QEL_MAT_DIRT];
        float& forest = w[QEL_ENVIRONMENT_FOREST];
        if (t >= 0.8f)
            forest = std::max(forest, 2.0f);
        // Both tests run and max keeps the larger result: t = 0.65 gives 1, t = 0.8 gives 2 and t
        // = 1 about 3.33.
        if (t > 0.5f)
            forest = std::max(forest, (t - 0.5f) / 0.3f * 2.0f);
    }
    ramp(w[QEL_ENVIRONMENT_GRASSLAND], h[QEL_MAT_GRASS], 0.5f, 0.8f);
    ramp(w[QEL_ENVIRONMENT_TUNDRA], h[QEL_MAT_SNOW], 0.5f, 0.8f);
    // Beach reacts to very small shares: it starts above 0.01, reaches 1 at 0.205 and 2 at 0.4.
    if (h[QEL_MAT_WATERUNDER] > 0.01f)
        w[QEL_ENVIRONMENT_BEACH] = (h[QEL_MAT_WATERUNDER] - 0.01f) / 0.39f * 2.0f;
    // Needs a player with an entity, so the periodic sampling, which passes null, skips it. The
    // raw weight of 10 outweighs the terrain: next to a grassland weight of 2 it becomes 10 / 12,
    // about 0.83.
    if (player)
        if (EntityInstance* entity = getPlayerByNet(player))
            if (NetEntity* net = entity->getEntity(); net && net->getWaterLevel().state == 3)
                w[QEL_ENVIRONMENT_UNDERWATER] = 10.0f;

    float sum = 0.0f;
    for (float v : weights)
        sum += v;
    // The lower limit keeps a sample that matched nothing at zero weights instead of dividing 0 by
    // 0. Otherwise raw weights of 1 and 0.5 become about 0.67 and 0.33.
    const float divisor = sum < 0.001f ? 0.001f : sum;
    for (float& v : weights)
        v /= divisor;
}

// Runs at two speeds: the terrain is sampled and classified about every two seconds, while the
// effects are drawn on each call from the last samples.
void Server::updateEnvironment(double seconds)
{
    m_environmentCountdown -= seconds;
    if (m_environmentCountdown < 0.0) {
        // The countdown restarts at the full two seconds rather than adding to the remainder, so
        // one long step causes a single sampling and no series of catch-up runs.
        m_environmentCountdown = 2.0;
        // Both lists are emptied together, since entry i of the weights belongs to entry i of the
        // samples. Without a voxel controller they stay empty and nothing is drawn.
        m_environmentSamples.clear();
        m_environmentWeights.clear();
        NetSystem* net = getNetSystem();
        if (COstrelController* controller = net ? net->getVoxelController() : nullptr)
            controller->collectEnvironmentBlocks(m_environmentSamples, 96.0f);
        for (const TOstrelEnvironmentBlock& sample : m_environmentSamples) {
            std::vector<float> weights(QEL_ENVIRONMENT_COUNT, 0.0f);
            classifyEnvironment(nullptr, sample, weights);
            m_environmentWeights.push_back(std::move(weights));
        }
    }
    drawAmbientEffects(m_environmentSamples, m_environmentWeights, seconds);
}

void Server::drawAmbientEffects(const std::vector<TOstrelEnvironmentBlock>& samples,
                                const std::vector<std::vector<float>>& weights, double seconds)
{
    for (size_t i = 0; i < samples.size() && i < weights.size(); ++i) {
        const CBox& box = samples[i].box;
        for (int j = 0; j < QEL_ENVIRONMENT_COUNT && j < int(weights[i].size()); ++j) {
            EnvironmentEffectCaller* caller = m_environmentCallers[j].get();
            const float weight = weights[i][size_t(j)];
            // Written as a negated comparison so that a weight that is not a number is skipped
            // too.
            if (!caller || !(weight >= 0.05f))
                continue;
            for (int e = 0; e < caller->getEffectCount(); ++e) {
                EnvironmentEffect* effect = caller->getEffect(e);
                // The chance grows with the time step, which keeps the average independent of the
                // call frequency. A step of 0.05 s, a rate of 0.1 and a weight of 0.5 give 0.0025.
                // However long the step, an effect plays at most once per block and call.
                const double p = seconds * double(effect->getRate()) * double(weight);
                if (!(double(randomUnit()) < p))
                    continue;
                // Drawing the numbers in a declaration fixes their order. As constructor arguments
                // they could be evaluated in any order, which would change the positions a given
                // random sequence produces.
                const float first = randomUnit(), second = randomUnit(), third = randomUnit();
                const CVector3 at(box.m_min.x + (box.m_max.x - box.m_min.x) * third,
                                  box.m_min.y + (box.m_max.y - box.m_min.y) * second,
                                  box.m_min.z + (box.m_max.z - box.m_min.z) * first);
                effect->play(this, at, CVector3(0, 1, 0));
            }
        }
    }
}

// ---- the class descriptions

namespace {

// The values all five particle effects share.
void sharedParticles(NetParticleMaterial& material, NetParticleEffectData& data)
{
    // Both records are reset first, so fields not named here get their defaults and nothing
    // remains from an earlier use. addParticles calls this before it writes an effect's own
    // values, some of which replace those set here.
    material = NetParticleMaterial();
    material.bitmapType = 1;
    material.lighting = false;
    material.alphaTest = 0;
    material.alphaValue = 0.5f;
    material.blendingMode = 1;
    material.brightness = 1.0f;
    data = NetParticleEffectData();
    data.Size = CVector3(1, 1, 1);
    data.Alpha[0] = data.Alpha[1] = 1.0f;
    data.Reserved[0] = 24.0f;
    data.Reserved[1] = 32.0f;
    data.Quadratic = true;
    data.UVRect[0] = data.UVRect[1] = 0.0f;
    data.UVRect[2] = data.UVRect[3] = 1.0f;
    data.Orientation = 0;
    data.Physic = true;
    data.Disturbance = 0.0f;
    data.DisturbanceFactor = 0.2f;
    data.AffectByWind = 0.0f;
    data.Gravity = CVector3(0, 0, 0);
    data.DecreaseSizeTime = 0.25f;
    data.UseLine = false;
    data.TrailSteps = 5;
    data.TrailTimeLength = 0.25f;
    data.RotationSpeed[0] = 16.0f;
    data.RotationSpeed[1] = 90.0f;
    data.UseMaxHeight = false;
    data.MaxHeight = 2.0f;
    data.OpenRadius[1] = 32.0f;
    data.MaxSpeed = 16.0f;
    data.ParticleCount[0] = 10.0f;
    data.ParticleCount[1] = 20.0f;
    data.CreationRadius = 0.0f;
    data.TextureIndices = 0;
}

// What one effect has of its own. The four "open radius" values are
// OpenRadius[0], OpenRadius[1] (shared), FirstImage[0] and FirstImage[1];
// the four speeds ParticleSpeed and RandomAcceleration.
struct AmbientParticles {
    const char16_t* texture;
    int images;
    // Holds three values, not four, because the second one of the group comes from
    // sharedParticles.
    float openRadius[3];
    float size[4];
    float lifeTime[2];
    float gravityY;
    float speed[4];
    // Used for both the fade-in and the fade-out time.
    float fade;
    float rate;
    int32_t flag;
};

constexpr AmbientParticles kGrassland = {u"material/sprites/basic.png", 8, {0, 13, 15},
                                         {0.0125f, 0.0125f, 0.0175f, 0.0175f}, {5, 7}, -0.01f,
                                         {0.01f, 0.04f, 1, 2}, 2, 2, 1};
constexpr AmbientParticles kForestLeaves = {u"material/sprites/envsprites3.png", 2, {0, 0, 4}, {1, 1, 1.5f, 1.5f},
                                            {6, 8}, -0.01f, {0, 0, 0, 0}, 2, 10, 1};
constexpr AmbientParticles kForestDrops = {u"material/sprites/basic.png", 8, {0, 0, 4}, {0.25f, 0.25f, 0.3f, 0.3f},
                                           {1, 2}, -0.25f, {2, 4, 10, 20}, 0.5f, 10, 1};
constexpr AmbientParticles kForestMotes = {u"material/sprites/basic.png", 8, {0, 13, 15},
                                           {0.125f, 0.125f, 0.15f, 0.15f}, {10, 15}, -0.01f,
                                           {0.1f, 0.4f, 1, 2}, 2, 10, 1};
// The one effect with a positive vertical gravity and without fading. Its second alpha texture,
// brightness and particle count are set by the fire branch of addParticles.
constexpr AmbientParticles kFire = {u"material/sprites/feuerbald.jpg", 4, {0, 0, 0}, {0.5f, 0.5f, 0.8f, 0.8f},
                                    {0.8f, 1.2f}, 1.5f, {0.1f, 0.3f, 0, 0}, 0, 2, 0};

// Builds one particle controller from the shared values plus the record p and enters its id in the
// description. The description must not be null; createEnvironmentEffects checks that before
// calling. Without a net system nothing is added.
void addParticles(NetSystem* net, EnvironmentDescription* description, const AmbientParticles& p, bool fire)
{
    if (!net)
        return;
    NetParticleMaterial material;
    NetParticleEffectData data;
    sharedParticles(material, data);
    material.textureFile = CQelString(p.texture, false);
    data.Images[0] = data.Images[1] = p.images;
    data.OpenRadius[0] = p.openRadius[0];
    data.FirstImage[0] = p.openRadius[1];
    data.FirstImage[1] = p.openRadius[2];
    for (int i = 0; i < 4; ++i)
        data.ParticleSize[i] = p.size[i];
    data.LifeTime[0] = p.lifeTime[0];
    data.LifeTime[1] = p.lifeTime[1];
    data.Gravity.y = p.gravityY;
    data.ParticleSpeed[0] = p.speed[0];
    data.ParticleSpeed[1] = p.speed[1];
    data.RandomAcceleration[0] = p.speed[2];
    data.RandomAcceleration[1] = p.speed[3];
    data.FadeInTime = data.FadeOutTime = p.fade;
    // Must follow sharedParticles, because it replaces brightness, speed limit, particle count and
    // creation radius set there.
    if (fire) {
        material.alphaFile = CQelString(u"material/sprites/feuerballbalpha.jpg");
        material.bitmapType = 2;
        material.brightness = 2.0f;
        data.MaxSpeed = 3.0f;
        data.ParticleCount[0] = data.ParticleCount[1] = 6.0f;
        data.CreationRadius = 0.1f;
        data.TextureIndices = 16;
    }
    const int32_t id = net->createFree_ParticleController(material, data);
    // A negative id is not recorded. If the id is already listed, the earlier entry with its rate
    // and flag stays.
    if (id >= 0 && !description->particles.count(id))
        description->particles[id] = EnvironmentDescription::Particles{8.0f, p.rate, p.flag};
}

} // namespace

// Fills a description in two steps: defaults for fog colour and distances first, then what the
// environment changes. Environments without a case, such as bunker and dungeon, keep the default
// fog and get no sound or particles.
void Server::createEnvironmentEffects(int environment, EnvironmentDescription* description)
{
    if (!description)
        return;
    NetSystem* net = getNetSystem();
    COstrelController* controller = net ? net->getVoxelController() : nullptr;
    // Scales the fog with the view range, counting levels below 1 as 1. Level 2 gives fog from 128
    // to 512; without a voxel controller the factor 4 gives 256 to 1024.
    const float s = controller ? float(std::max(1, int(controller->getViewRangeLevel()))) : 4.0f;
    description->fogColour = CVector3(0.7f, 0.7f, 1.0f);
    description->fogNear = 64.0f * s;
    description->fogFar = 256.0f * s;
    auto sound = [&](const char16_t* file) { description->sounds.insert({CQelString(file, false), 1.0f, 0}); };
    auto fog = [&](float nearDistance, float farDistance) {
        description->fogNear = nearDistance;
        description->fogFar = farDistance;
    };
    const CVector3 sand(243.0f / 255.0f, 221.0f / 255.0f, 160.0f / 255.0f);
    switch (environment) {
    case QEL_ENVIRONMENT_GRASSLAND:
        sound(u"sound/env/grassenv2.ogg");
        addParticles(net, description, kGrassland, false);
        break;
    case QEL_ENVIRONMENT_MOUNTAIN:
        description->fogColour = CVector3(0.85f, 0.85f, 1.0f);
        fog(48.0f * s, 192.0f * s);
        sound(u"sound/env/mountain/wind.wav");
        break;
    case QEL_ENVIRONMENT_FOREST:
        sound(u"sound/env/forest/forestbg.ogg");
        addParticles(net, description, kForestLeaves, false);
        addParticles(net, description, kForestDrops, false);
        addParticles(net, description, kForestMotes, false);
        break;
    case QEL_ENVIRONMENT_DESERT:
        description->fogColour = sand;
        break;
    case QEL_ENVIRONMENT_DUNGEON_ICE:
        description->fogColour = CVector3(0.9f, 0.9f, 1.0f);
        // From here on the fog distances in the cases are fixed and do not follow the view range,
        // unlike the mountain fog.
        fog(64, 128);
        break;
    case QEL_ENVIRONMENT_TUNDRA:
        description->fogColour = CVector3(1, 1, 1);
        fog(64, 256);
        break;
    case QEL_ENVIRONMENT_RAIN:
        description->fogColour = CVector3(78.0f / 255.0f, 200.0f / 255.0f, 1.0f);
        fog(16, 64);
        break;
    case QEL_ENVIRONMENT_SANDSTORM:
        description->fogColour = sand;
        fog(1, 64);
        break;
    case QEL_ENVIRONMENT_SNOWFALL:
        description->fogColour = CVector3(1, 1, 1);
        fog(1, 64);
        break;
    case QEL_ENVIRONMENT_UNDERWATER:
        // Changes the distances and leaves the default fog colour in place.
        fog(1, 32);
        break;
    case QEL_ENVIRONMENT_BEACH:
        sound(u"sound/env/ocean/ocean2.wav");
        break;
    case QEL_ENVIRONMENT_FIRE:
        addParticles(net, description, kFire, true);
        break;
    default:
        break;
    }
}

} // namespace QelGame
