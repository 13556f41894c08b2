// The building patterns the game ships: "Pattern_Hut", "Pattern_Tower",
// "Pattern_Cellar" and "Pattern_Ruin". Each is written in code in its
// stored form (the form of an entity class file: module instances with
// their values and links) and built through the module store, so that a
// class file saved from it builds the same class.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "text/QelString.h"

namespace QelGame {

class EntityClass;
class GameEntityInstance;

// The class names in the order the server builds them.
const std::vector<CQelString>& shippedPatternNames();
// The stored form of the shipped class of the name; null for another name.
qel_refptr<GameEntityInstance> storedShippedPattern(const CQelString& name);
// Builds the stored form's modules into the class and links them (the
// sub-models of instanced patterns are read while they are linked).
void buildPatternModuls(EntityClass* entityClass, GameEntityInstance* stored);

} // namespace QelGame
