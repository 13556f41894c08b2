#include "audio/AudioSelection.h"

namespace QelGame {

int selectStrongest(const float* strengths, int count, int (&chosen)[audioChannelCount])
{
    for (int& place : chosen)
        place = -1;
    // Places fill in order, so the empty ones are those from `filled` on.
    int filled = 0;
    int cursor = 0;
    for (int i = 0; i < count; ++i) {
        if (chosen[cursor] >= 0 && !(strengths[i] >= strengths[chosen[cursor]]))
            continue;
        chosen[cursor] = i;
        if (filled < audioChannelCount)
            ++filled;
        if (filled < audioChannelCount) {
            cursor = filled;
            continue;
        }
        cursor = 0;
        for (int p = 1; p < audioChannelCount; ++p)
            if (strengths[chosen[p]] < strengths[chosen[cursor]])
                cursor = p;
    }
    return filled;
}

} // namespace QelGame
