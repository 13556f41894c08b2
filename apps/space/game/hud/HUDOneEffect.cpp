/*
 * Computes an effect's strength over time as a delay followed by four linear phases: attack,
 * decay, sustain and release. The settings are read per entity, from a source when there is one
 * and otherwise from a default.
 */
#include "hud/HUDOneEffect.h"

#include "modul/Value.h"

namespace QelGame {

template <class T>
T HUDEffectValue<T>::get(Entity* entity) const
{
    return m_source ? m_source->getValue(entity) : m_default;
}

// The template body is defined in this file, so a further value type needs its own instantiation
// here to link.
template class HUDEffectValue<float>;
template class HUDEffectValue<CVector3>;
template class HUDEffectValue<CVector4>;
template class HUDEffectValue<CQelString>;

namespace {

// A phase that is not longer than 0 (or no number) takes no time.
float phaseLength(float length) { return length > 0.0f ? length : 0.0f; }

} // namespace

float HUDOneEffect::getIntensity(Entity* entity, float time) const
{
    const float delay = getDelay(entity);
    // The negated comparison also returns 0 when the time or the delay is not a number.
    if (!(time >= delay))
        return 0.0f;
    // The four phases: length, level at the start, level at the end.
    const float lengths[4] = {phaseLength(getAttackTime(entity)), phaseLength(getDecayTime(entity)),
                              phaseLength(getSustainTime(entity)), phaseLength(getReleaseTime(entity))};
    const float attack = getAttackLevel(entity);
    const float sustainStart = getSustainStartLevel(entity);
    const float sustainEnd = getSustainEndLevel(entity);
    const float levels[5] = {0.0f, attack, sustainStart, sustainEnd, 0.0f};
    float start = delay;
    for (int i = 0; i < 4; ++i) {
        const float end = start + lengths[i];
        // A phase of length 0 ends where it starts and is passed over, so the division never meets
        // 0. With delay 1, attack time 2 and attack level 0.8, time 2 gives fraction 0.5 and
        // intensity 0.4.
        if (time < end) {
            const float fraction = (time - start) / lengths[i];
            return levels[i] + fraction * (levels[i + 1] - levels[i]);
        }
        start = end;
    }
    return 0.0f;
}

bool HUDOneEffect::isRunning(Entity* entity, float time) const
{
    const float total = getDelay(entity) + phaseLength(getAttackTime(entity)) + phaseLength(getDecayTime(entity)) +
                        phaseLength(getSustainTime(entity)) + phaseLength(getReleaseTime(entity));
    // True during the delay as well, and still true exactly at the end, where the intensity is
    // already 0.
    return time <= total;
}

} // namespace QelGame
