#include "audio/AudioSelection.h"

namespace QelGame {

namespace {
// The weakest place, the first of equal ones; every place is filled.
int weakestPlace(const float* strengths, const int (&chosen)[audioChannelCount])
{
    int weakest = 0;
    for (int p = 1; p < audioChannelCount; ++p)
        if (strengths[chosen[p]] < strengths[chosen[weakest]])
            weakest = p;
    return weakest;
}
} // namespace

int selectStrongest(const float* strengths, int count, int (&chosen)[audioChannelCount])
{
    // The first eight find their places empty, one after the other.
    for (int p = 0; p < audioChannelCount; ++p)
        chosen[p] = p < count ? p : -1;
    if (count <= audioChannelCount)
        return count < 0 ? 0 : count;
    int cursor = weakestPlace(strengths, chosen);
    float weakest = strengths[chosen[cursor]];
    for (int i = audioChannelCount; i < count; ++i) {
        if (!(strengths[i] >= weakest))
            continue;
        chosen[cursor] = i;
        cursor = weakestPlace(strengths, chosen);
        weakest = strengths[chosen[cursor]];
    }
    return audioChannelCount;
}

} // namespace QelGame
