// A model module that records the first-person animations it is asked to
// play, per entity, and every change of the first-person view as a line
// ("skelet NAME", "model ID NAME", "hangin GROUP FILE", "reset hangin
// GROUP", "speed ANIMATION SPEED", "none").
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/ModelModul.h"
#include "text/TextConvert.h"

namespace gametest {

class RecordingModel : public QelGame::ModelModul {
public:
    explicit RecordingModel(QelGame::EntityClass* owner) : ModelModul(owner) {}
    void playFirstPersonAnimation(QelGame::EntityInterface* entity, const CQelString& animation) override
    {
        played.emplace_back(entity, animation);
    }
    void setFirstPersonSkelet(QelGame::EntityInterface*, const CQelString& name) override
    {
        view.push_back("skelet " + toUtf8(name));
    }
    void setFirstPersonModel(QelGame::EntityInterface*, int id, const CQelString& skin) override
    {
        view.push_back("model " + std::to_string(id) + " " + toUtf8(skin));
    }
    void setFirstPersonHangInCoordinates(QelGame::EntityInterface*, const CQelString& name, const CQelString& file,
                                         const CVector3&, const CVector3&, const CVector3&) override
    {
        view.push_back("hangin " + toUtf8(name) + " " + toUtf8(file));
    }
    void resetFirstPersonHangIn(QelGame::EntityInterface*, const CQelString& name) override
    {
        view.push_back("reset hangin " + toUtf8(name));
    }
    void playFirstPersonAnimationSpeed(QelGame::EntityInterface*, const CQelString& animation, float speed) override
    {
        view.push_back("speed " + toUtf8(animation) + " " + std::to_string(speed));
    }
    void setFirstPersonNone(QelGame::EntityInterface*) override { view.push_back("none"); }
    std::vector<std::pair<QelGame::EntityInterface*, CQelString>> played;
    std::vector<std::string> view;
};

} // namespace gametest
