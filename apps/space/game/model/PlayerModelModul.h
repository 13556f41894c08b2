// The model module of the player's figure: a model module with nothing of
// its own, which answers every query as the model module base does.
#pragma once

#include "model/ModelModul.h"

namespace QelGame {

class PlayerModelModul : public ModelModul {
public:
    explicit PlayerModelModul(EntityClass* owner) : ModelModul(owner) {}
};

} // namespace QelGame
