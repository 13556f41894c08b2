// The text of a block's index for log lines: "(x, y, z)".
#pragma once

#include <string>

#include "math/Vector.h"
#include "text/TextJoin.h"

inline std::string blockText(const CIVector3& b)
{
    return qel_text::concat("(", std::to_string(b.x), ", ", std::to_string(b.y), ", ", std::to_string(b.z), ")");
}
