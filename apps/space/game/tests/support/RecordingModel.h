// A model module that records the first-person animations it is asked to
// play, per entity.
#pragma once

#include <utility>
#include <vector>

#include "model/ModelModul.h"

namespace gametest {

class RecordingModel : public QelGame::ModelModul {
public:
    explicit RecordingModel(QelGame::EntityClass* owner) : ModelModul(owner) {}
    void playFirstPersonAnimation(QelGame::EntityInterface* entity, const CQelString& animation) override
    {
        played.emplace_back(entity, animation);
    }
    std::vector<std::pair<QelGame::EntityInterface*, CQelString>> played;
};

} // namespace gametest
