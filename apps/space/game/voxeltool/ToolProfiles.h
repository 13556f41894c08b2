// The tool-value profiles of the block catalogue: the nine digging values
// (tool kinds 0 to 8, kind 0 first) recur in 23 combinations, and each
// block builder names its profile by number. Kinds 9 and 10 are not part
// of a profile; they stay as the tool table's constructor leaves them.
#pragma once

#include "voxeltool/OstrelToolInfo.h"

namespace QelGame {

struct SToolProfile {
    float kind[9]; // by tool kind 0 .. 8
};

constexpr int kToolProfileCount = 23;

// Profile n (1 .. 23) at index n - 1.
constexpr SToolProfile kToolProfiles[kToolProfileCount] = {
    {{1, 1, 0.01f, 0.1f, 1, 0, 0.1f, 0.5f, 0}},
    {{1, 0.1f, 1, 1, 0, 0.1f, 0.1f, 0.1f, 0.1f}},
    {{0.1f, 0.7f, 0.03f, 0.2f, 1, 0, 0.1f, 0.35f, 0.6f}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{0.1f, 1, 0.01f, 0.1f, 1, 0, 0.1f, 0.5f, 1}},
    {{0.1f, 0.1f, 0.1f, 0.1f, 0, 0.1f, 0.1f, 0.1f, 0.1f}},
    {{1, 1, 0.1f, 0.1f, 1, 0, 0.1f, 0.5f, 0}},
    {{0.05f, 0.5f, 0.01f, 0.1f, 1, 0, 0.05f, 0.25f, 0.5f}},
    {{0, 0.25f, 0.5f, 1, 0.2f, 0, 0.8f, 1, 1}},
    {{0.1f, 0.45f, 0.01f, 0.1f, 1, 0, 0.05f, 0.4f, 0.2f}},
    {{0, 0.25f, 0.5f, 1, 0.5f, 0, 0.8f, 1, 1}},
    {{0.5f, 0.2f, 0.25f, 0, 0.5f, 0, 0, 1, 0.15f}},
    {{1, 0.4f, 1, 0, 0.1f, 0, 0.5f, 1, 0.5f}},
    {{2, 0.7f, 1.2f, 0.1f, 0.1f, 0, 0.5f, 4, 1.5f}},
    {{0, 1, 0.01f, 0, 1, 0, 0.1f, 0.5f, 1}},
    {{0.05f, 0.25f, 0.01f, 0.1f, 1, 0, 0.05f, 0.2f, 0.2f}},
    {{0.1f, 0.1f, 0.1f, 0.1f, 1, 0, 0.05f, 0.025f, 0.1f}},
    {{0.1f, 0.5f, 0.01f, 0.1f, 1, 0, 0.1f, 0.5f, 0.3f}},
    {{0.1f, 0.7f, 0.01f, 0.1f, 0.5f, 0, 0.1f, 0.5f, 1}},
    {{1, 0.4f, 0.5f, 0, 0.2f, 0, 0, 2, 0.3f}},
    {{1, 1, 0.01f, 0.1f, 0, 0, 0.1f, 0.5f, 1}},
    {{1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {{1.5f, 0.4f, 0.8f, 0.3f, 0.2f, 0, 0.5f, 2, 0.8f}},
};

// Sets the profile's nine values with setAll (its argument order puts kind
// 4 third). A number outside 1 .. 23 changes nothing and answers false.
inline bool applyToolProfile(COstrelToolInfo& info, int profile)
{
    if (profile < 1 || profile > kToolProfileCount)
        return false;
    const float* k = kToolProfiles[profile - 1].kind;
    info.setAll(k[0], k[1], k[4], k[2], k[3], k[5], k[6], k[7], k[8]);
    return true;
}

} // namespace QelGame
