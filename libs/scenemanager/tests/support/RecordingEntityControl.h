// An entity control for voxel-world tests: every call is written to a
// journal of text lines ("savePlayer", "findEntitiesInBox", "wakeUpEntities
// (x0,y0,z0)-(x1,y1,z1)", "showProgress title|text|0.5", "electronicChanged
// 1,2,3", "loadEntity crate", ...). The entities it finds in a box and the
// answer of electronicChanged are set by the test, and onProgress (when set)
// runs at each page shown.
//
// It also keeps a small world of FakeEntity objects (live): findEntitiesInBox
// adds those whose position lies in the box, saveEntity writes "name",
// "position", "boxmin" and "boxmax" into the node, loadEntity makes a live
// entity from such a node or from a generation description ("entityclass",
// "entityposition") unless refuseLoads is set, removeEntity takes it out. An
// entity withState also writes and reads "count" (int) and "hunger" (float).
// savePlayer writes the property "player" = playerValue; loadPlayer records
// "loadPlayer <value>". A world save gets the file of material ids beside
// the world's document holding materialText (none while it is empty).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "io/XNode.h"
#include "text/TextConvert.h"
#include "voxel/world/EntityControl.h"
#include "voxel/world/WorldInfo.h"

namespace scenetest {

class FakeEntity : public ReferenceQelOB {
public:
    FakeEntity(std::string n, const CVector3& p, const CBox& b) : name(std::move(n)), position(p), box(b) {}
    std::string name;
    CVector3 position;
    CBox box;
    // The root it was made from held "__special_createentity" true.
    bool fromPlacement = false;
    // A creature's state beside its place (written with withState only): a
    // count it holds and a drive it changes by itself.
    bool withState = false;
    int count = 0;
    float hunger = 0.0f;
};

class RecordingEntityControl : public CQelEntityControl {
public:
    void savePlayer(CXNode* node) override
    {
        calls.push_back("savePlayer");
        if (node)
            node->setPropInt(CQelString(u"player"), playerValue);
    }
    void loadPlayer(CXNode* node) override
    {
        calls.push_back("loadPlayer " + std::to_string(node ? node->getPropInt(CQelString(u"player"), -1) : -1));
    }
    ReferenceQelOB* getSessionObject() override { return nullptr; }
    void worldSaveFiles(const CQelString& worldPath, std::vector<SWorldSaveFile>& files) override
    {
        if (!materialText.empty())
            files.push_back({worldMaterialIDPath(worldPath), materialText});
    }
    void saveEntity(ReferenceQelOB* entity, CXNode* node) override
    {
        calls.push_back("saveEntity");
        auto* fake = dynamic_cast<FakeEntity*>(entity);
        if (!fake || !node)
            return;
        node->setPropString(CQelString(u"name"), fromUtf8(fake->name));
        node->setPropVector(CQelString(u"position"), fake->position);
        node->setPropVector(CQelString(u"boxmin"), fake->box.m_min);
        node->setPropVector(CQelString(u"boxmax"), fake->box.m_max);
        if (fake->withState) {
            node->setPropInt(CQelString(u"count"), fake->count);
            node->setPropFloat(CQelString(u"hunger"), fake->hunger);
        }
    }
    qel_refptr<ReferenceQelOB> loadEntity(CXNode* node) override
    {
        const bool special = node && node->getPropBool(CQelString(u"__special_createentity"), false);
        const std::string name = toUtf8(
            node ? node->getPropString(CQelString(special ? u"entityclass" : u"name"), CQelString()) : CQelString());
        calls.push_back("loadEntity " + name);
        if (refuseLoads || !node)
            return nullptr;
        const CVector3 p = node->getPropVector(CQelString(special ? u"entityposition" : u"position"), CVector3());
        const CBox b(node->getPropVector(CQelString(u"boxmin"), p), node->getPropVector(CQelString(u"boxmax"), p));
        qel_refptr<FakeEntity> made(new FakeEntity(name, p, b));
        made->fromPlacement = special;
        made->withState = node->propExists(CQelString(u"count"));
        made->count = node->getPropInt(CQelString(u"count"), 0);
        made->hunger = node->getPropFloat(CQelString(u"hunger"), 0.0f);
        live.push_back(made);
        return qel_refptr<ReferenceQelOB>(made.get());
    }
    void removeEntity(ReferenceQelOB* entity) override
    {
        calls.push_back("removeEntity");
        for (auto it = live.begin(); it != live.end(); ++it)
            if (it->get() == entity) {
                live.erase(it);
                break;
            }
    }
    CBox getEntityBox(ReferenceQelOB* entity) override
    {
        auto* fake = dynamic_cast<FakeEntity*>(entity);
        return fake ? fake->box : CBox();
    }
    CVector3 getEntityPosition(ReferenceQelOB* entity) override
    {
        auto* fake = dynamic_cast<FakeEntity*>(entity);
        return fake ? fake->position : CVector3();
    }
    void findEntitiesInBox(const CBox& box, std::vector<qel_refptr<ReferenceQelOB>>& list) override
    {
        calls.push_back("findEntitiesInBox " + text(box));
        for (const qel_refptr<ReferenceQelOB>& e : entitiesInBox)
            list.push_back(e);
        for (const qel_refptr<FakeEntity>& e : live) {
            const CVector3& p = e->position;
            if (p.x >= box.m_min.x && p.x < box.m_max.x && p.y >= box.m_min.y && p.y < box.m_max.y &&
                p.z >= box.m_min.z && p.z < box.m_max.z)
                list.push_back(qel_refptr<ReferenceQelOB>(e.get()));
        }
    }
    // A live entity at p with a box of half-size h around it.
    FakeEntity* addLive(const std::string& name, const CVector3& p, float h = 0.5f)
    {
        live.push_back(new FakeEntity(name, p, CBox(p.x - h, p.y - h, p.z - h, p.x + h, p.y + h, p.z + h)));
        return live.back().get();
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
        if (onProgress)
            onProgress();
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
    // Called after each showProgress is recorded (a page of a load).
    std::function<void()> onProgress;
    std::vector<qel_refptr<ReferenceQelOB>> entitiesInBox;
    std::vector<qel_refptr<FakeEntity>> live;
    bool refuseLoads = false;
    int playerValue = 7;
    std::string materialText;
    int electronicAnswer = 0;
};

} // namespace scenetest
