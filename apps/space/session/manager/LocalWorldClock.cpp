// The world's clock and sun as the server side reads them: the day time and
// day counter of the scene world's sky, the game seconds that pass in a
// frame, the sun's direction and how much of it reaches a point.
#include <cmath>

#include "manager/LocalEntityManager.h"
#include "scenegraph/World.h"
#include "sky/Sky.h"
#include "sky/WorldSky.h"

namespace QelGame {

CSkyClass* LocalEntityManager::getSky() const
{
    auto* sky = m_world ? dynamic_cast<CWorldSkyOfSky*>(m_world->getSky()) : nullptr;
    return sky ? sky->getSkyClass() : nullptr;
}

double LocalEntityManager::getDayTime()
{
    CSkyClass* sky = getSky();
    return sky ? sky->getTimeOfDay() : NetSystem::getDayTime();
}

void LocalEntityManager::setDayTime(double seconds)
{
    // A time that is no number would stop the clock for good.
    if (CSkyClass* sky = getSky(); sky && std::isfinite(seconds))
        sky->setTimeOfDay(seconds);
}

int LocalEntityManager::getCurrentDay()
{
    CSkyClass* sky = getSky();
    return sky ? sky->getDay() : 0;
}

void LocalEntityManager::setCurrentDay(int day)
{
    if (CSkyClass* sky = getSky())
        sky->setDay(day);
}

double LocalEntityManager::getDayTimeFactor(double seconds)
{
    CSkyClass* sky = getSky();
    return sky ? 60.0 * seconds * sky->getTimeScale() : 60.0 * seconds;
}

CVector3 LocalEntityManager::getSunDirection()
{
    CSkyClass* sky = getSky();
    return sky ? sky->getSunPosition() : CVector3(0, 1, 0);
}

float LocalEntityManager::getSunVisibility(NetEntity* except, const CVector3& position, float offset)
{
    CSkyClass* sky = getSky();
    if (!sky)
        return 1.0f;
    const CVector3 direction = getSunDirection();
    const float light = sky->getSunIntensity();
    if (!(light >= kMinSunLight))
        return 0.0f;
    NetRayResult result;
    const CVector3 origin = position + direction * offset;
    if (except)
        throwRay(except, origin, direction, kSunRayLength, NetRayControl(), result);
    else
        throwRay(origin, direction, kSunRayLength, result);
    return result.distance < kSunHiddenBelow ? 0.0f : light;
}

} // namespace QelGame
