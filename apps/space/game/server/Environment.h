// The ambient environment around the players: the 17 environment classes
// (fog, looping sounds and particle sprites per class, which the client
// blends by the class weights around the player), the classification of a
// terrain sample into class weights, and the short ambient effects (bird
// calls, animal sounds) that the server plays at random places of the
// samples in proportion to the weight of their class.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/world/OstrelControllerInterface.h"

namespace QelGame {

class Server;

enum EnvironmentClass : int32_t {
    QEL_ENVIRONMENT_GRASSLAND = 0,
    QEL_ENVIRONMENT_BUNKER = 1,
    QEL_ENVIRONMENT_DUNGEON = 2,
    QEL_ENVIRONMENT_MOUNTAIN = 3,
    QEL_ENVIRONMENT_FOREST = 4,
    QEL_ENVIRONMENT_DESERT = 5,
    QEL_ENVIRONMENT_DUNGEON_ICE = 6,
    QEL_ENVIRONMENT_TUNDRA = 7,
    QEL_ENVIRONMENT_SWAPLAND = 8,
    QEL_ENVIRONMENT_RAIN = 9,
    QEL_ENVIRONMENT_STORM = 10,
    QEL_ENVIRONMENT_THUNDERSTORM = 11,
    QEL_ENVIRONMENT_SANDSTORM = 12,
    QEL_ENVIRONMENT_SNOWFALL = 13,
    QEL_ENVIRONMENT_UNDERWATER = 14,
    QEL_ENVIRONMENT_BEACH = 15,
    QEL_ENVIRONMENT_FIRE = 16,
    QEL_ENVIRONMENT_COUNT = 17,
};

// One terrain segment near a player: its grid place, the climate value at
// its centre, the world's water and world height, its box in world units
// and its count per terrain material type.
using EnvironmentSample = TOstrelEnvironmentBlock;

// What one class looks and sounds like; the client keeps one per class.
class EnvironmentDescription : public CQelOB {
public:
    struct Sound {
        CQelString file;
        float weight = 1.0f;
        int32_t flag = 0;
        bool operator<(const Sound& o) const { return weight < o.weight; }
    };
    struct Particles {
        float value = 8.0f;
        float rate = 0.0f;
        int32_t flag = 0;
    };

    CVector3 fogColour{0.7f, 0.7f, 1.0f};
    float fogNear = 64.0f;
    float fogFar = 256.0f;
    // Kept by the client side; the server does not write them.
    uint32_t further[8] = {};
    // The looping sounds, ordered by weight.
    std::multiset<Sound> sounds;
    // By particle-controller id.
    std::map<int32_t, Particles> particles;
};

// One short ambient effect of a class.
class EnvironmentEffect : public ReferenceQelOB {
public:
    EnvironmentEffect(const CQelString& name, float rate, const CVector2 ranges[4]);
    CQelString getClassName() override { return CQelString(u"EnvironmentEffect"); }

    // Sends the effect once through the server's effect manager, each of
    // the four parameters drawn in its range. A name the manager does not
    // know plays nothing (and is looked up again next time).
    void play(Server* server, const CVector3& position, const CVector3& direction);

    int32_t getEffectId() const { return m_effectId; }
    const CQelString& getEffectName() const { return m_effectName; }
    float getRate() const { return m_rate; }
    CVector2 getRange(int index) const { return index >= 0 && index < 4 ? m_ranges[index] : CVector2(0, 0); }

private:
    int32_t m_effectId = -1;
    CQelString m_effectName;
    float m_rate = 0;
    CVector2 m_ranges[4];
};

// The ambient effects of one class, in the order added.
class EnvironmentEffectCaller : public ReferenceQelOB {
public:
    explicit EnvironmentEffectCaller(Server* server) : m_server(server) {}
    CQelString getClassName() override { return CQelString(u"EnvironmentEffectCaller"); }

    EnvironmentEffect* addEffect(const CQelString& name, float rate, const CVector2& range1 = CVector2(0, 0),
                                 const CVector2& range2 = CVector2(0, 0), const CVector2& range3 = CVector2(0, 0),
                                 const CVector2& range4 = CVector2(0, 0));
    int getEffectCount() const { return static_cast<int>(m_effects.size()); }
    // Null outside 0 .. count - 1.
    EnvironmentEffect* getEffect(int index) const;
    Server* getServer() const { return m_server; }

private:
    Server* m_server;
    std::vector<qel_refptr<EnvironmentEffect>> m_effects;
};

} // namespace QelGame
