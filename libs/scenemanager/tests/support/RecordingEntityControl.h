// An entity control for voxel-world tests: every call is written to a
// journal of text lines ("savePlayer", "findEntitiesInBox", "wakeUpEntities
// (x0,y0,z0)-(x1,y1,z1)", "showProgress title|text|0.5", "electronicChanged
// 1,2,3", ...). The entities it finds in a box and the answer of
// electronicChanged are set by the test.
#pragma once

#include <string>
#include <vector>

#include "text/TextConvert.h"
#include "voxel/world/EntityControl.h"

namespace scenetest {

class RecordingEntityControl : public CQelEntityControl {
public:
    void savePlayer(CXNode*) override { calls.push_back("savePlayer"); }
    void loadPlayer(CXNode*) override { calls.push_back("loadPlayer"); }
    ReferenceQelOB* getSessionObject() override { return nullptr; }
    void saveEntity(ReferenceQelOB*, CXNode*) override { calls.push_back("saveEntity"); }
    qel_refptr<ReferenceQelOB> loadEntity(CXNode*) override
    {
        calls.push_back("loadEntity");
        return nullptr;
    }
    void removeEntity(ReferenceQelOB*) override { calls.push_back("removeEntity"); }
    CBox getEntityBox(ReferenceQelOB*) override { return CBox(); }
    CVector3 getEntityPosition(ReferenceQelOB*) override { return CVector3(); }
    void findEntitiesInBox(const CBox& box, std::vector<qel_refptr<ReferenceQelOB>>& list) override
    {
        calls.push_back("findEntitiesInBox " + text(box));
        for (const qel_refptr<ReferenceQelOB>& e : entitiesInBox)
            list.push_back(e);
    }
    qel_refptr<ReferenceQelOB> createEntity(const CQelString& className, const CVector3&, const CVector3&,
                                            int value) override
    {
        calls.push_back("createEntity " + toUtf8(className) + " " + std::to_string(value));
        return nullptr;
    }
    qel_refptr<ReferenceQelOB> createEntityAt(const CQelString& className, const CVector3&,
                                              const CVector3&) override
    {
        calls.push_back("createEntityAt " + toUtf8(className));
        return nullptr;
    }
    void showProgress(const CQelString& title, const CQelString& text, float fraction, bool) override
    {
        calls.push_back("showProgress " + toUtf8(title) + "|" + toUtf8(text) + "|" + std::to_string(fraction));
    }
    void wakeUpEntities(const CBox& box) override { calls.push_back("wakeUpEntities " + text(box)); }
    int electronicChanged(const CIVector3& v) override
    {
        calls.push_back("electronicChanged " + std::to_string(v.x) + "," + std::to_string(v.y) + "," +
                        std::to_string(v.z));
        return electronicAnswer;
    }

    static std::string text(const CBox& b)
    {
        auto f = [](float v) { return std::to_string(v); };
        return "(" + f(b.m_min.x) + "," + f(b.m_min.y) + "," + f(b.m_min.z) + ")-(" + f(b.m_max.x) + "," +
               f(b.m_max.y) + "," + f(b.m_max.z) + ")";
    }

    std::vector<std::string> calls;
    std::vector<qel_refptr<ReferenceQelOB>> entitiesInBox;
    int electronicAnswer = 0;
};

} // namespace scenetest
