// The value types, member kinds and input kinds shared by the descriptions
// of module classes, the accessors and the stored entity classes, and the
// ordered set of codes the link operations collect.
#pragma once

#include <cstdint>
#include <set>

#include "core/QelOB.h"
#include "io/ClassRegistry.h"

namespace QelGame {

// The value type of a module member; stored as a 32-bit number.
enum TEntityModulPropertyType : int32_t {
    ptInt = 0,
    ptFloat = 1,
    ptDouble = 2,
    ptBool = 3,
    ptString = 4,
    ptVector2 = 5,
    ptVector3 = 6,
    ptVector4 = 7,
    ptIVector2 = 8,
    ptIVector3 = 9,
    ptIVector4 = 10,
    ptIntBox = 11,
    ptBox = 12,
    ptRect = 13,
    ptIntRect = 14,
    ptEntity = 15
};

// What a described member is: a plain value, an input or a value source.
enum TEntityModulPropertyMode : int32_t { pmProperty = 0, pmInput = 1, pmSource = 2 };

// How a stored input gets its value.
enum TEntityModulPropertyIValueType : int32_t { ivNone = 0, ivStatic = 1, ivInstanced = 2, ivLink = 3 };

// Where a stored event parameter takes its value from.
enum TEntityEventParameter : int32_t { epValue = 0, epSource = 1, epEventParameter = 2 };

// Codes in the registry's order (word 0, the two 16-bit words, the bytes).
using CodeSet = std::set<SCode, CRTTIManager::CodeLess>;

} // namespace QelGame
