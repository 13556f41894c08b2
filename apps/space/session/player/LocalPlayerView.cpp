// The player's view update: once a frame, after the physics step, the
// player's state becomes the camera, the own model's place, the fog and
// clear colour, the far distance, the blend of the environment records
// around the player, the ambient sounds on channels 8 to 10 with their
// fading, the ambient and fire particles, the post-processing inputs and
// the expiry of the timed debug figures.
#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "manager/LocalEntityManager.h"
#include "math/Numeric.h"
#include "mirror/LocalEntityModel.h"
#include "scenegraph/AdvancedModel.h"
#include "player/LocalPlayer.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/Light.h"
#include "scenegraph/World.h"
#include "server/NetServer.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/OstrelPlayer.h"

namespace QelGame {

namespace {

// The region refresh period and the reach the controller lists regions in.
constexpr double kRegionRefreshPeriod = 2.0;
// This is wider than the 64 unit reach of the weights, so a region that still weighs nothing is
// already in the list when the eye moves towards it between two refreshes.
constexpr float kRegionDistance = 96.0f;
// A region counts within 64 units (of d squared below 4096).
constexpr float kRegionReachSquared = 4096.0f;
// Weight sums at or below this give way to record 0.
constexpr float kWeightFloor = 0.001f;
// It lies above kWeightFloor, so a sum clamped to the floor passes the <= test without depending
// on an exact float comparison. Sums between 0.001 and 0.002 take the fallback as well.
constexpr float kWeightFallback = 0.002f;
// The wanted ambient sounds: at most three, each above this weight.
constexpr int kAmbientChannel = 8;
// Channel 8 + i belongs to m_smoothed[kVolume8 + i], so this many volume entries must follow each
// other there.
constexpr int kAmbientChannelCount = 3;
constexpr float kAmbientMinWeight = 0.05f;
// At most this many ambient particles of one emitter in one frame.
constexpr int kMaxAmbientParticles = 256;
// The under-water fog colour's share of the sun colour.
constexpr float kWaterRed = 0.08627451f, kWaterGreen = 0.68235296f, kWaterBlue = 0.99215686f;

// Normalises a random point of a cube around the origin, so directions towards the corners come up
// somewhat more often than those along the axes.
CVector3 randomDirection()
{
    // Separate declarators are evaluated from left to right. As constructor arguments the three
    // calls would have no fixed order, and the same random sequence could give other vectors.
    const float x = randomUnit(), y = randomUnit(), z = randomUnit();
    CVector3 d(x - 0.5f, y - 0.5f, z - 0.5f);
    const float length = d.length();
    // A vector of almost no length is returned undivided, which avoids a division by zero. A
    // caller can therefore get a direction shorter than 1.
    return length < 0.00001f ? d : d / length;
}

// The number of particles for n expected: floor(n), plus one with the
// probability of the fraction, at most the cap.
int particleCount(double n, int cap)
{
    // The negated test also catches NaN, for which n > 0 is false. An infinite n yields no
    // particles rather than the cap.
    if (!(n > 0) || !std::isfinite(n))
        return 0;
    const double whole = std::floor(n);
    // The cap is applied while the value is still a double, because converting a double outside
    // the range of int is undefined. For n = 1e12 and a cap of 256 this gives 256.
    int count = int(std::min(whole, double(cap)));
    // For n = 2.3 the count is 2, and a third particle comes with probability 0.3. Low rates thus
    // survive short frames: n = 0.01 gives about one particle in a hundred calls instead of none.
    if (double(randomUnit()) < n - whole)
        ++count;
    // The extra particle can step over the cap: n = 256.5 may reach 257 and is brought back to
    // 256.
    return std::min(count, cap);
}

} // namespace

NetWaterLevel LocalPlayer::getViewWaterLevel() { return m_entity ? m_entity->getWaterLevel() : NetWaterLevel(); }

float LocalPlayer::farDistanceOf(int loadRadius)
{
    // A radius of zero or less counts as 1. Radius 1 gives about 362 units, the diagonal of a 256
    // by 256 square, and radius 4 gives about 1448.
    const int r = std::max(loadRadius, 1);
    return std::max(256.0f, std::sqrt(256.0f * 256.0f + 256.0f * 256.0f) * float(r));
}

// Returns one share per environment record. Each region adds its record weights scaled by its
// closeness to the eye, and the totals are then divided by their sum. When hardly anything is in
// reach, record 0 takes over, so the blend has something to work with.
std::vector<float> LocalPlayer::environmentWeights(const std::vector<TOstrelEnvironmentBlock>& regions,
                                                   const std::vector<std::vector<float>>& regionWeights,
                                                   const CVector3& eye)
{
    const size_t count = size_t(LocalEntityManager::kEnvironmentCount);
    std::vector<float> w(count, 0.0f);
    // Entry r of both lists describes the same region, and the shorter list ends the loop.
    for (size_t r = 0; r < regions.size() && r < regionWeights.size(); ++r) {
        const CVector3 c = (regions[r].box.m_min + regions[r].box.m_max) * 0.5f;
        // Height differences count fourfold. A region centre 32 units away sideways weighs 4096 -
        // 1024 = 3072, while one 32 units above gives 128 squared = 16384 and weighs nothing.
        // Straight up or down the reach is thus 16 units.
        const float dx = c.x - eye.x, dy = 4.0f * (c.y - eye.y), dz = c.z - eye.z;
        const float weight = std::max(0.0f, kRegionReachSquared - (dx * dx + dy * dy + dz * dz));
        for (size_t k = 0; k < count && k < regionWeights[r].size(); ++k)
            w[k] += weight * regionWeights[r][k];
    }
    float sum = 0;
    for (float v : w)
        sum += v;
    // The floor keeps an empty sum from dividing by zero. Totals of 3072 and 1024 become shares of
    // 0.75 and 0.25.
    const float s = std::max(sum, kWeightFloor);
    for (float& v : w)
        v /= s;
    // Without a region in reach all shares are 0 and record 0 ends up with 1. A tiny sum keeps its
    // other shares: 0.0015 held by record 3 alone becomes 1, record 0 is set to 1, and both end at
    // 0.5.
    if (s <= kWeightFallback) {
        w[0] = 1.0f;
        float again = 0;
        for (float v : w)
            again += v;
        const float t = std::max(again, kWeightFloor);
        for (float& v : w)
            v /= t;
    }
    return w;
}

// Copies field by field, so a field added to the description keeps its old value in the target
// until it is listed here too.
void LocalPlayer::copyEnvironment(const EnvironmentDescription& from, EnvironmentDescription& to)
{
    to.fogColour = from.fogColour;
    to.fogNear = from.fogNear;
    to.fogFar = from.fogFar;
    std::copy(std::begin(from.further), std::end(from.further), std::begin(to.further));
    to.sounds = from.sounds;
    to.particles = from.particles;
}

void LocalPlayer::blendEnvironments(LocalEntityManager* manager, const std::vector<float>& weights,
                                    EnvironmentDescription& out)
{
    // Everything is reset before the manager is checked, so a null manager leaves an empty
    // description and not the previous content. The further values stay zero, as the loop below
    // does not blend them.
    out.fogColour = CVector3(0, 0, 0);
    out.fogNear = 0;
    out.fogFar = 0;
    std::fill(std::begin(out.further), std::end(out.further), 0u);
    out.sounds.clear();
    out.particles.clear();
    if (!manager)
        return;
    // Sounds merge by file: the weights add up, the first filter stays.
    std::map<CQelString, EnvironmentDescription::Sound> sounds;
    for (int k = 0; k < LocalEntityManager::kEnvironmentCount && size_t(k) < weights.size(); ++k) {
        const float w = weights[size_t(k)];
        // A record without a share would otherwise still add its sounds and particle entries, with
        // weight zero.
        if (w == 0)
            continue;
        const EnvironmentDescription& record = manager->getEnvironment(k);
        out.fogColour = out.fogColour + record.fogColour * w;
        // With shares of 0.75 and 0.25, near distances of 40 and 80 blend to 50.
        out.fogNear += record.fogNear * w;
        out.fogFar += record.fogFar * w;
        for (const EnvironmentDescription::Sound& sound : record.sounds) {
            // try_emplace stores a copy that still carries the record's unscaled weight, so a new
            // entry counts as 0 before adding. Weights 0.8 and 0.4 at shares 0.75 and 0.25 give
            // 0.6 + 0.1 = 0.7.
            auto [at, added] = sounds.try_emplace(sound.file, sound);
            at->second.weight = (added ? 0.0f : at->second.weight) + sound.weight * w;
        }
        for (const auto& [index, particles] : record.particles) {
            auto [at, added] = out.particles.try_emplace(index, particles);
            // A new entry holds the unscaled numbers of its first record and has them replaced;
            // later records add to them. The remaining members, such as the time of day flag, stay
            // those of the first record.
            if (added) {
                at->second.value = particles.value * w;
                at->second.rate = particles.rate * w;
            } else {
                at->second.value += particles.value * w;
                at->second.rate += particles.rate * w;
            }
        }
    }
    // The set is ordered by weight, so sounds may enter it only after their weights are final.
    for (const auto& [file, sound] : sounds)
        out.sounds.insert(sound);
}

void LocalPlayer::refreshRegions()
{
    // Both lists are emptied before the controller is checked. Without a controller no old region
    // stays in effect, and the weights fall back to record 0.
    m_regions.clear();
    m_regionWeights.clear();
    COstrelController* controller = m_manager ? m_manager->getVoxelController() : nullptr;
    NetServer* server = m_manager ? m_manager->getServer() : nullptr;
    if (!controller)
        return;
    controller->collectEnvironmentBlocks(m_regions, kRegionDistance);
    for (const TOstrelEnvironmentBlock& region : m_regions) {
        // Without a server the weights stay zero, and the region adds nothing to the blend.
        std::vector<float> weights(size_t(LocalEntityManager::kEnvironmentCount), 0.0f);
        if (server)
            server->classifyEnvironment(nullptr, region, weights);
        // Restores the fixed length should the call have changed it. One entry is pushed per
        // region, which keeps the two lists in step.
        weights.resize(size_t(LocalEntityManager::kEnvironmentCount), 0.0f);
        m_regionWeights.push_back(std::move(weights));
    }
}

// Works in two passes: channels already playing a wanted sound keep it and take it off the list,
// then the remaining sounds start on free channels. The order prevents a sound from being started
// twice. The manager must exist, which updateView checks first.
void LocalPlayer::updateAmbientSounds(const EnvironmentDescription& blend)
{
    // The wanted sounds, in the order of the record's sound set (rising
    // weight), the first three that pass.
    std::vector<EnvironmentDescription::Sound> wanted;
    for (const EnvironmentDescription::Sound& sound : blend.sounds) {
        if (int(wanted.size()) == kAmbientChannelCount)
            break;
        if (sound.weight > kAmbientMinWeight && isTimeOfDay(sound.flag))
            wanted.push_back(sound);
    }
    for (int i = 0; i < kAmbientChannelCount; ++i) {
        const int channel = kAmbientChannel + i;
        SmoothedValue& volume = m_smoothed[kVolume8 + i];
        const CQelString name = m_manager->getNameByIndex(channel);
        auto found = std::find_if(wanted.begin(), wanted.end(),
                                  [&](const EnvironmentDescription::Sound& s) { return s.file == name; });
        if (found == wanted.end()) {
            // A sound that is no longer wanted stops at once, without fading out.
            if (m_manager->getAudioChannel(channel)) {
                m_manager->stopSound(channel);
                volume.current = 0;
                volume.target = 0;
            }
            continue;
        }
        // Only the target moves here. The current volume follows in the smoothing step at the end
        // of updateView and reaches the channel in the next frame.
        volume.target = found->weight;
        if (!volume.initialised) {
            volume.current = found->weight;
            volume.initialised = true;
        }
        if (m_manager->getAudioChannel(channel)) {
            NetSoundDescription description;
            description.volume = volume.current;
            m_manager->setSoundParameter(channel, 0, description);
            // The erase comes last because it invalidates found. It also keeps the second pass
            // from starting this sound again.
            wanted.erase(found);
        } else {
            // The channel knows the file but has no audio. The sound stays in the wanted list, so
            // the second pass can start it afresh in the same frame.
            m_manager->stopSound(channel);
            volume.current = 0;
            volume.target = 0;
        }
    }
    for (int i = 0; i < kAmbientChannelCount && !wanted.empty(); ++i) {
        const int channel = kAmbientChannel + i;
        if (m_manager->getAudioChannel(channel))
            continue;
        // This must be a copy, since the erase below would leave a reference to the front element
        // dangling.
        const EnvironmentDescription::Sound sound = wanted.front();
        wanted.erase(wanted.begin());
        SmoothedValue& volume = m_smoothed[kVolume8 + i];
        volume.current = 0;
        volume.target = sound.weight;
        // Marks the volume as set, so that the next frame does not jump straight to the full
        // weight and the sound fades in from 0.
        volume.initialised = true;
        NetSoundDescription description;
        description.reference_distance = 1000000;
        description.volume = 0;
        m_manager->playSound(sound.file, CQelString(), channel, true, false, 2, nullptr, CVector3(0, 0, 0), 0, 1.0f,
                             0, description);
    }
}

void LocalPlayer::emitAmbientParticles(double dt, const EnvironmentDescription& blend)
{
    CCamera* camera = m_world ? m_world->getCamera() : nullptr;
    const CVector3 centre = camera ? camera->getPosition() : getEyePoint();
    for (const auto& [index, particles] : blend.particles) {
        if (!isTimeOfDay(particles.flag))
            continue;
        // The rate is per second: 100 particles at a dt of 0.016 make 1.6, so one is certain and a
        // second has probability 0.6.
        const int count = particleCount(dt * double(particles.rate), kMaxAmbientParticles);
        for (int i = 0; i < count; ++i) {
            const CVector3 direction = randomDirection();
            const float x = randomUnit(), y = randomUnit(), z = randomUnit();
            const float r = particles.value;
            // The value is half the edge of a cube around the centre. With r = 8, x = 0.75 shifts
            // the particle by 4 units.
            emitParticle(centre + CVector3((2 * x - 1) * r, (2 * y - 1) * r, (2 * z - 1) * r), direction, index);
        }
    }
}

void LocalPlayer::updateView(double dt)
{
    if (!m_manager)
        return;
    // 1. The source.
    const bool fromEntity = m_entity && m_useEntityAsSource;
    CVector3 rotation;
    float sourceHeight;
    if (fromEntity) {
        const NetRotation r = m_entity->getRotation();
        rotation = r.angles;
        sourceHeight = m_entity->getPosition().y;
    } else {
        rotation = CVector3(m_viewRotation.values[0], m_viewRotation.values[1], m_viewRotation.values[2]);
        sourceHeight = m_viewPosition.y;
    }
    // 2, 3. Shake and camera.
    const CVector3 shake = shakeOffset();
    const CVector3 cameraRotation = rotation + m_viewRotationOffset;
    CCamera* camera = m_world ? m_world->getCamera() : nullptr;
    if (camera)
        camera->setFieldOfView(m_openAngle);
    // This point is free of shake and view offset, so the region weights computed from it do not
    // tremble with the camera.
    const CVector3 eye = getEyePoint();
    NetRotationInfo cameraInfo;
    cameraInfo.rotationType = 0;
    cameraInfo.setValues(CVector4(cameraRotation.x, cameraRotation.y, cameraRotation.z, 0));
    placeCamera(float(dt), eye + m_viewOffset, cameraInfo, shake);
    // Comes after placeCamera, so that the listener can be set from this frame's camera.
    if (m_world)
        m_world->updateListener();
    // 4. The own model.
    if (CGroup* group = m_model ? m_model->getGroup() : nullptr)
        group->setPositionRotation(eye + shake + m_viewOffset + m_bobbingPosition, cameraRotation);
    // 5. Water and sun.
    const NetWaterLevel water = getViewWaterLevel();
    CLight* sun = m_world ? m_world->getSunLight() : nullptr;
    const CVector4 sunColour = sun ? sun->getDiffuse() : CVector4(1, 1, 1, 1);
    const bool sky = m_manager->getSky() != nullptr;
    m_underWater = water.state >= 1 && (sourceHeight - eye.y) > water.height;
    CQelCanvas* canvas = m_world ? m_world->getCanvas() : nullptr;
    // 6. Fog by case.
    if (canvas) {
        // The third case, a voxel player above water, is left to step 15 because its fog needs the
        // blend computed in between.
        if (m_underWater) {
            canvas->setFog(true);
            canvas->setFogColor(CVector3(sunColour.x * kWaterRed, sunColour.y * kWaterGreen, sunColour.z * kWaterBlue));
            if (!sky)
                canvas->setClearColor(CVector4(0, 0, 1, 1));
            canvas->raiseBlur(0.75f);
            canvas->setFogRange(1, 32);
        } else if (!m_voxelPlayer) {
            canvas->setFog(false);
            canvas->setFogRange(2048, 4096);
            if (!sky)
                canvas->setClearColor(CVector4(0, 0, 0, 0));
        }
    }
    // 7, 8. The far distance and the voxel world's player.
    m_farDistance = 512.0f;
    if (m_voxelPlayer) {
        COstrelController* controller = m_manager->getVoxelController();
        // A missing controller counts as level 1, which gives a far distance of about 362.
        m_farDistance = farDistanceOf(controller ? controller->getViewRangeLevel() : 1);
        const CVector3 direction = m_entity ? m_entity->toWorldFromViewNormal(CVector3(0, 0, 1)) : CVector3(0, 0, 1);
        m_voxelPlayer->setVelocity(m_entity ? m_entity->getVelocity() : CVector3(0, 0, 0));
        m_voxelPlayer->setPosition(getSourcePosition(), direction);
        // 9. Regions.
        m_environmentTimer -= dt;
        // The timer is set back to the full period, so even a frame of seven seconds causes a
        // single refresh.
        if (m_environmentTimer < 0) {
            m_environmentTimer = kRegionRefreshPeriod;
            refreshRegions();
        }
        // 10, 11. Weights and blend.
        m_environmentWeights = environmentWeights(m_regions, m_regionWeights, eye);
        EnvironmentDescription blend;
        blendEnvironments(m_manager, m_environmentWeights, blend);
        const float fog[5] = {blend.fogNear, blend.fogFar, blend.fogColour.x, blend.fogColour.y, blend.fogColour.z};
        // Current and target get the same value, so the fog follows the blend directly. The order
        // of the array must match that of the smoothed entries from kFogStart on.
        for (int i = 0; i < 5; ++i) {
            m_smoothed[kFogStart + i].current = fog[i];
            m_smoothed[kFogStart + i].target = fog[i];
            m_smoothed[kFogStart + i].initialised = true;
        }
        // Under water only the stored environment changes; the sounds and particles below still
        // come from the blend.
        copyEnvironment(m_underWater ? m_manager->getEnvironment(QEL_ENVIRONMENT_UNDERWATER) : blend, m_environment);
        // 12-14. Ambient sounds and particles, fire.
        updateAmbientSounds(blend);
        emitAmbientParticles(dt, blend);
        emitFireParticles(dt);
        // 15. The environment's fog.
        if (canvas && !m_underWater) {
            const CVector3 colour(sunColour.x * m_smoothed[kFogRed].current, sunColour.y * m_smoothed[kFogGreen].current,
                                  sunColour.z * m_smoothed[kFogBlue].current);
            canvas->setFog(true);
            canvas->setFogColor(colour);
            if (!sky)
                canvas->setClearColor(CVector4(colour.x, colour.y, colour.z, sunColour.w));
            canvas->setFogRange(m_smoothed[kFogStart].current, m_smoothed[kFogEnd].current);
        }
    }
    // 16. Clear colour and far distance.
    if (canvas && sky)
        canvas->setClearColor(CVector4(0, 0, 0, 1));
    if (camera)
        camera->setFarPlane(m_farDistance);
    // 17. The post-processing's motion inputs.
    if (canvas) {
        const CVector3 velocity = m_entity ? m_entity->getVelocity() : CVector3(0, 0, 0);
        canvas->setEffectDirection(velocity);
        // The radial blur of fast forward motion grows with this vector's
        // length: the velocity in the player's own axes, never a world
        // point (whose length is the distance from the world's origin).
        canvas->setEffectVector(m_entity ? entityVectorToLocal(m_entity, velocity) : velocity);
        // 18. Focus.
        float nearest = 1000.0f;
        for (float d : m_focusDistances)
            nearest = std::min(nearest, d);
        // Moves a tenth of the way per call: from 100 with a nearest distance of 20 it goes to 92.
        // An empty list pulls the focus towards 1000.
        canvas->setFocusDistance(0.9f * canvas->getFocusDistance() + 0.1f * nearest);
    }
    // 19. Smoothing.
    for (SmoothedValue& value : m_smoothed)
        value.step(dt);
    // 20. Timed debug figures.
    for (auto it = m_figures.begin(); it != m_figures.end();) {
        // The time is tested before it is reduced. A figure with 0.03 left at a dt of 0.02 goes to
        // 0.01, then to -0.01, and is removed in the third call.
        if (it->remaining < 0) {
            // erase returns the next element, so the iterator advances only in the other branch.
            it = m_figures.erase(it);
        } else {
            it->remaining -= float(dt);
            ++it;
        }
    }
}

} // namespace QelGame
