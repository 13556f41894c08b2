// What each tool kind does to a block type: one entry per tool kind
// (0 .. kEntryCount - 1) with its mode and damage factor. Shared between a
// block description and the block modules built from it, so a change made
// through one is seen by all.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"

namespace QelGame {

struct SToolInfo {
    // 0: no effect; 1: the tool damages the block by the factor; 2: the
    // block stays unchanged.
    int32_t m_mode = 0;
    float m_breakpropability = 0.0f;
};

class COstrelToolInfo : public ReferenceADR {
public:
    static constexpr int kEntryCount = 11;
    COstrelToolInfo() : m_influenced(kEntryCount) {}
    CQelString getClassName() override { return CQelString(u"COstrelToolInfo"); }

    // The entries 0, 1, 4, 2, 3, 5, 6, 7 and 8 in this argument order. A
    // negative value sets mode 2 and keeps the factor, 0 sets mode 0 and
    // factor 0, anything else (not-a-number too) mode 1 with that factor.
    void setAll(float earth, float universal, float stone, float kind2, float wood, float kind5, float kind6,
                float kind7, float kind8);
    // One entry by the same rule; kinds outside 0 .. 10 are ignored.
    void setEntry(int kind, float value);
    // The entry of the tool kind; kinds outside 0 .. 10 answer an entry of
    // mode 0.
    SToolInfo getEntry(int kind) const;

    std::vector<SToolInfo> m_influenced;
};

} // namespace QelGame
