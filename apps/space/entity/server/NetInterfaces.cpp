/*
 * Reads typed values from the text properties of map groups and supplies the empty voxel answers.
 * The typed getters share findNetGroupProperty, so a client that overrides it serves them all, and
 * each falls back to the caller's default.
 */
#include "server/NetInterfaces.h"

#include <cmath>
#include <limits>

#include "containers/OstrelData.h"
#include "io/ValueText.h"
#include "text/TextConvert.h"

namespace QelGame {

CQelString NetSystem::getNetGroupProperty(CQelOB* group, const CQelString& name, const CQelString& defaultText)
{
    CQelString text;
    return findNetGroupProperty(group, name, text) ? text : defaultText;
}

int NetSystem::getNetGroupPropertyInt(CQelOB* group, const CQelString& name, int defaultValue)
{
    // A missing property skips the parse altogether; a text without a leading number ends in the
    // same default.
    CQelString text;
    int32_t value = 0;
    if (!findNetGroupProperty(group, name, text) || !qel_text::parseLeadingInt(toUtf8(text), value))
        return defaultValue;
    return value;
}

// Parsed as a double first, because casting a value outside the float range is undefined: 1e39
// gives infinity, -1e39 negative infinity.
float NetSystem::getNetGroupPropertyFloat(CQelOB* group, const CQelString& name, float defaultValue)
{
    CQelString text;
    double value = 0;
    if (!findNetGroupProperty(group, name, text) || !qel_text::parseLeadingDouble(toUtf8(text), value))
        return defaultValue;
    // Beyond the float range the text means an infinity.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

double NetSystem::getNetGroupPropertyTime(CQelOB* group, const CQelString& name, double defaultValue)
{
    CQelString text;
    double value = 0;
    if (!findNetGroupProperty(group, name, text) || !qel_text::parseLeadingDouble(toUtf8(text), value))
        return defaultValue;
    return value;
}

// Defined here because the header only forward-declares TOstrelData, and returning one by value
// needs the full type.
TOstrelData NetSystem::getVoxel(const CIVector3& /*voxel*/) { return TOstrelData(); }

TOstrelData NetSystem::getVoxelMaterialInfo(const CVector3& /*position*/) { return TOstrelData(); }

} // namespace QelGame
