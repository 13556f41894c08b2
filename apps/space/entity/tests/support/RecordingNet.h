// Recording doubles of the client-side interfaces.
#pragma once

#include <cstdio>
#include "server/EntityPositionIndex.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "collision/CollisionObject.h"
#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "description/AnimationDescription.h"
#include "description/ModelDescription.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "particles/NetParticleEffectData.h"

#include "server/Markers.h"
#include "server/NetInterfaces.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace entitytest {

inline std::string recordedNumber(float v);
inline std::string recordedCall(const char* what, const CVector3& v);

// The model operations of a world object or of a player's first-person
// model as texts in call order ("skelet <file> mesh <mode> <flags> <max>
// pos .. rot .. scal ..", "skin <slot> <file>", "model <file> mesh ..",
// "controller", "resetmodel <slot>", "hangin <name> <file> mesh ..",
// "hangincoords <name> <file> mesh .. pos .. rot .. scal ..", "resethangin
// <name>", "play <layer> <animation> <speed> <a> <b>", "resetanimation
// <layer>", "none", "groupnode", "boxnode <min> <max>"), with the trace
// controllers, mesh descriptions and collision systems handed over.
struct ModelCallLog {
    std::vector<std::string> calls;
    std::vector<CTraceController*> traces;
    std::vector<qel_refptr<CAdvancedMeshController>> controllers;
    std::vector<CCollisionSystem*> collisions;

    static std::string text(const CQelString& s) { return toUtf8(s); }
    static std::string mesh(const TMeshDescription& m)
    {
        return " mesh " + std::to_string(m.m_meshmode) + " " + std::to_string(m.m_meshflags) + " " +
               recordedNumber(m.m_maxdistance);
    }
    static std::string placed(const CVector3& p, const CVector3& r, const CVector3& s)
    {
        return " " + recordedCall("pos", p) + " " + recordedCall("rot", r) + " " + recordedCall("scal", s);
    }
    void skelet(const CQelString& file, const TMeshDescription& m, CTraceController* trace, const CVector3& p,
                const CVector3& r, const CVector3& s)
    {
        calls.push_back("skelet " + text(file) + mesh(m) + placed(p, r, s));
        traces.push_back(trace);
    }
    void hangIn(const CQelString& name, const CQelString& file, const TMeshDescription& m)
    {
        calls.push_back("hangin " + text(name) + " " + text(file) + mesh(m));
    }
    void hangInCoordinates(const CQelString& name, const CQelString& file, const TMeshDescription& m,
                           const CVector3& p, const CVector3& r, const CVector3& s)
    {
        calls.push_back("hangincoords " + text(name) + " " + text(file) + mesh(m) + placed(p, r, s));
    }
    void play(int layer, const CQelString& animation, float speed, float a, float b)
    {
        calls.push_back("play " + std::to_string(layer) + " " + text(animation) + " " + recordedNumber(speed) +
                        " " + recordedNumber(a) + " " + recordedNumber(b));
    }
    void named(const char* what, const CQelString& name) { calls.push_back(std::string(what) + " " + text(name)); }
    void numbered(const char* what, int n) { calls.push_back(std::string(what) + " " + std::to_string(n)); }
};

// The skeleton model operations that world objects and players share,
// recorded in modelLog.
template <class Base>
class RecordingSkeletModel : public Base {
public:
    void setSkelet(const CQelString& file, const TMeshDescription& mesh, CTraceController* trace,
                   const CVector3& position, const CVector3& rotation, const CVector3& scal) override
    {
        modelLog.skelet(file, mesh, trace, position, rotation, scal);
    }
    void resetModel(int slot) override { modelLog.numbered("resetmodel", slot); }
    void setHangIn(const CQelString& name, const CQelString& file, const TMeshDescription& mesh) override
    {
        modelLog.hangIn(name, file, mesh);
    }
    void setHangInCoordinates(const CQelString& name, const CQelString& file, const TMeshDescription& mesh,
                              const CVector3& position, const CVector3& rotation, const CVector3& scal) override
    {
        modelLog.hangInCoordinates(name, file, mesh, position, rotation, scal);
    }
    void resetHangIn(const CQelString& name) override { modelLog.named("resethangin", name); }
    void playAnimation(int layer, const CQelString& animation, float speed, float a, float b) override
    {
        modelLog.play(layer, animation, speed, a, b);
    }
    void resetAnimation(int layer) override { modelLog.numbered("resetanimation", layer); }
    ModelCallLog modelLog;
};

// A world object's place that tells the kept position copies of a move
// when a test writes it, as every path of the game that moves a world
// object does.
struct MovedPosition : CVector3 {
    using CVector3::CVector3;
    MovedPosition(const CVector3& v) : CVector3(v) {}
    MovedPosition(const MovedPosition&) = default;
    MovedPosition& operator=(const CVector3& v)
    {
        QelGame::notePositionsMoved();
        CVector3::operator=(v);
        return *this;
    }
    MovedPosition& operator=(const MovedPosition& v) { return *this = static_cast<const CVector3&>(v); }
    // A move nobody is told of, as the client's or the physics' moves
    // between the game's notes.
    void moveQuietly(const CVector3& v) { CVector3::operator=(v); }
};

// A world object at a fixed offset: toWorld adds it.
class RecordingNetEntity : public RecordingSkeletModel<QelGame::NetEntity> {
public:
    explicit RecordingNetEntity(const CVector3& position) : position(position) {}
    CVector3 getPosition() override { return position; }
    void setPosition(const CVector3& p) override
    {
        QelGame::notePositionsMoved();
        position = p;
    }
    QelGame::NetRotation getRotation() override { return rotation; }
    // Every rotation set, in call order; rotation is the last.
    void setRotation(const QelGame::NetRotation& r) override
    {
        rotation = r;
        rotations.push_back(r);
    }
    std::vector<QelGame::NetRotation> rotations;
    CVector3 toWorld(const CVector3& local) override
    {
        ++toWorldCalls;
        return CVector3(local.x + position.x, local.y + position.y, local.z + position.z);
    }
    CBox getBoundingBox() override { return box; }
    QelGame::NetPositionData getPositionData() override { return data; }
    void setPositionData(const QelGame::NetPositionData& d) override
    {
        QelGame::notePositionsMoved();
        data = d;
        ++positionDataSets;
    }
    void Destroy() override { ++destroys; }
    void setSelfMove(const CVector3& v) override { selfMoves.push_back(v); }
    CVector3 getSelfMove() override { return selfMoves.empty() ? CVector3(0, 0, 0) : selfMoves.back(); }
    void setFlyMode(bool fly) override { flyModes.push_back(fly); }
    void setSelfMoveInfo(const QelGame::TSelfMoveInfo& info) override { selfMoveInfos.push_back(info); }
    std::vector<QelGame::TSelfMoveInfo> selfMoveInfos;
    std::vector<bool> flyModes;
    void addLinearImpulse(const CVector3& v) override { impulses.push_back(v); }
    struct ImpulseAtPos {
        CVector3 position;
        CVector3 impulse;
    };
    void addImpulseAtPos(const CVector3& p, const CVector3& v) override { impulsesAtPos.push_back({p, v}); }
    std::vector<ImpulseAtPos> impulsesAtPos;
    void setModel(int index, const CQelString& file) override
    {
        models.push_back({index, file});
        modelLog.calls.push_back("skin " + std::to_string(index) + " " + toUtf8(file));
    }
    void setModel(const CQelString& file, const TMeshDescription& mesh) override
    {
        modelLog.calls.push_back("model " + toUtf8(file) + ModelCallLog::mesh(mesh));
    }
    CAdvMeshControl* setModel(CAdvancedMeshController* description) override
    {
        modelLog.calls.push_back("controller");
        modelLog.controllers.emplace_back(description);
        return nullptr;
    }
    void setGroupNode(CCollisionSystem* collision) override
    {
        modelLog.calls.push_back("groupnode");
        modelLog.collisions.push_back(collision);
    }
    // The box becomes the world object's box.
    void setBoundingBoxAndNode(const CBox& b, CCollisionSystem* collision) override
    {
        box = b;
        modelLog.calls.push_back(recordedCall("boxnode", b.m_min) + " " + recordedCall("to", b.m_max));
        modelLog.collisions.push_back(collision);
    }
    void setBoundingBox(const CVector3& minimum, const CVector3& maximum) override { box = CBox(minimum, maximum); }
    CVector3 toWorldNormal(const CVector3& local) override { return turn ? turn(local) : local; }
    // The view's points: viewPoint when set, else the body frame moved up
    // by eyeHeight.
    CVector3 toWorldFromView(const CVector3& local) override
    {
        return viewPoint ? viewPoint(local) : toWorld(CVector3(local.x, local.y + eyeHeight, local.z));
    }
    float eyeHeight = 0;
    std::function<CVector3(const CVector3&)> viewPoint;
    struct Model {
        int index;
        CQelString file;
    };
    CVector3 getVelocity() override { return velocity; }
    float getMass() override { return mass; }
    QelGame::NetWaterLevel getWaterLevel() override { return water; }
    SQelPHGroundInfo getGround() override { return ground; }
    CVector3 toWorldFromViewNormal(const CVector3& local) override { return viewTurn ? viewTurn(local) : local; }
    bool isCrouchFree(int stance, int) override
    {
        crouchAsks.push_back(stance);
        return crouchFree;
    }
    void setCrouchIndex(int stance) override { crouchIndexes.push_back(stance); }
    // Scripted answers.
    CVector3 velocity;
    float mass = 1;
    QelGame::NetWaterLevel water;
    SQelPHGroundInfo ground;
    bool crouchFree = true;
    std::function<CVector3(const CVector3&)> viewTurn;
    std::vector<int> crouchAsks;
    std::vector<int> crouchIndexes;
    std::vector<CVector3> selfMoves;
    std::vector<CVector3> impulses;
    std::vector<Model> models;
    // The body's orientation for directions; none: unturned.
    std::function<CVector3(const CVector3&)> turn;
    struct MoveType {
        int type;
        bool flag;
        CQelOB* data;
    };
    void setMoveType(int type, bool flag, CQelOB* moveData) override
    {
        sensor = nullptr;
        moveTypes.push_back({type, flag, moveData});
        if (auto* monster = dynamic_cast<QelGame::NetMonsterData*>(moveData))
            monsterData.push_back({monster->alignToGround, monster->maxGroundAngle});
    }
    struct MonsterData {
        bool alignToGround;
        float maxGroundAngle;
    };
    // Copied during the call, as the client copies them.
    std::vector<MonsterData> monsterData;
    // The water values of setWaterMoveType, in call order.
    void setWaterMoveType(float value) override { waterMoveTypes.push_back(value); }
    std::vector<float> waterMoveTypes;
    // A sensor volume: every callback set, in call order, and the current
    // one (a later move type ends it).
    void setSensorMoveType(QelGame::NetSensorModul* s) override
    {
        sensors.push_back(s);
        sensor = s;
    }
    // What the client does when the object starts, respectively stops,
    // touching the volume: it asks first and reports only a wanted object;
    // true when reported.
    bool touch(QelGame::NetEntity* object)
    {
        if (!sensor || !sensor->wantEntity(object))
            return false;
        sensor->enterObject(object);
        return true;
    }
    bool untouch(QelGame::NetEntity* object)
    {
        if (!sensor || !sensor->wantEntity(object))
            return false;
        sensor->exitObject(object);
        return true;
    }
    std::vector<QelGame::NetSensorModul*> sensors;
    QelGame::NetSensorModul* sensor = nullptr;
    MovedPosition position;
    QelGame::NetRotation rotation;
    std::vector<MoveType> moveTypes;
    CBox box = CBox(-16, -16, -16, 16, 16, 16);
    QelGame::NetPositionData data;
    // One-axis joints as set, in call order.
    struct OneAxis {
        bool returning;
        CVector3 position;
        QelGame::NetRotation rotation;
        CVector3 pivot;
        CVector3 axis;
        float minimum;
        float maximum;
        float force;
        bool flag;
    };
    void setSolidOneAxis(const CVector3& position, const QelGame::NetRotation& rotation, const CVector3& pivot,
                         const CVector3& axis, float minimum, float maximum, float force, bool flag) override
    {
        oneAxes.push_back({false, position, rotation, pivot, axis, minimum, maximum, force, flag});
    }
    void setSolidOneAxisReturn(const CVector3& position, const QelGame::NetRotation& rotation, const CVector3& pivot,
                               const CVector3& axis, float minimum, float maximum, float force, bool flag) override
    {
        oneAxes.push_back({true, position, rotation, pivot, axis, minimum, maximum, force, flag});
    }
    CVector3 getAngularPosition() override { return CVector3(angle, 0, 0); }
    CVector3 getOriginalPosition() override { return originalPosition; }
    QelGame::NetRotation getOriginalRotation() override { return originalRotation; }
    std::vector<OneAxis> oneAxes;
    // The group frame sits at groupOrigin, turned half round about y.
    CVector3 toGroupNormal(const CVector3& local) override { return CVector3(-local.x, local.y, -local.z); }
    CVector3 toGroup(const CVector3& local) override { return groupOrigin + toGroupNormal(local); }
    CVector3 groupOrigin;
    // The model's groups by name, in model order.
    void enumGroupsByName(const CQelString& name, QelGame::NetGroupEnumerator* enumerator) override
    {
        for (const auto& [groupName, group] : groups)
            if (groupName == name && !enumerator->onGroup(group))
                return;
    }
    // The view modes, collision types and static models set, in one list
    // in call order: "view <mode>", "collision <type>", "static".
    void setViewMode(int mode) override { looks.push_back("view " + std::to_string(mode)); }
    void setCollisionType(int type) override { looks.push_back("collision " + std::to_string(type)); }
    void setStaticModel(CQelOB* group) override
    {
        staticModel = group;
        looks.push_back("static");
    }
    std::vector<std::string> looks;
    CQelOB* staticModel = nullptr;
    std::vector<std::pair<CQelString, CQelOB*>> groups;
    // Solid paths as set, in call order.
    struct SolidPath {
        CVector3 source;
        CVector3 destination;
        float force;
        QelGame::NetRotation rotation;
        bool flag;
    };
    void setSolidPathMoveType(const CVector3& source, const CVector3& destination, float force,
                              const QelGame::NetRotation& rotation, bool flag) override
    {
        solidPaths.push_back({source, destination, force, rotation, flag});
    }
    // The skeletal model's calls: plays and blending times by trace, and
    // the animation variables as set (reads answer the stored value, 0 for
    // an index never set; curves answer curveValues).
    struct Play {
        int trace;
        int animation;
    };
    struct BlendTime {
        int trace;
        float seconds;
    };
    void animation_play(int trace, int animation) override { plays.push_back({trace, animation}); }
    void animation_setNewBlendingTime(int trace, float seconds) override { blendTimes.push_back({trace, seconds}); }
    void animation_setData(int index, float value) override
    {
        dataSets.push_back({index, value});
        animationData[index] = value;
    }
    float animation_getData(int index) override
    {
        auto found = animationData.find(index);
        return found == animationData.end() ? 0.0f : found->second;
    }
    float animation_getCurve(const CQelString& name) override
    {
        auto found = curveValues.find(toUtf8(name));
        return found == curveValues.end() ? 0.0f : found->second;
    }
    std::vector<Play> plays;
    std::vector<BlendTime> blendTimes;
    std::vector<std::pair<int, float>> dataSets;
    std::map<int, float> animationData;
    std::map<std::string, float> curveValues;
    std::vector<SolidPath> solidPaths;
    float angle = 0; // the joint's current angle
    CVector3 originalPosition;
    QelGame::NetRotation originalRotation;
    // The children as a set, in the order they first came, with the type
    // of their last addChild; every call is counted.
    struct Child {
        QelGame::NetEntity* net;
        QelGame::NetChildType type;
    };
    void addChild(QelGame::NetEntity* child, const QelGame::NetChildType& type) override
    {
        ++addChildCalls;
        for (Child& c : children)
            if (c.net == child) {
                c.type = type;
                return;
            }
        children.push_back({child, type});
    }
    void removeChild(QelGame::NetEntity* child) override
    {
        removedChildren.push_back(child);
        std::erase_if(children, [child](const Child& c) { return c.net == child; });
    }
    std::vector<Child> children;
    std::vector<QelGame::NetEntity*> removedChildren;
    int addChildCalls = 0;
    // Every point asked for, answered by pointVelocity (none: the velocity).
    CVector3 getPointVelocity(const CVector3& local) override
    {
        pointVelocityAsks.push_back(local);
        return pointVelocity ? pointVelocity(local) : velocity;
    }
    std::function<CVector3(const CVector3&)> pointVelocity;
    std::vector<CVector3> pointVelocityAsks;
    int toWorldCalls = 0;
    int positionDataSets = 0;
    int destroys = 0;

    // Forgets the recorded calls that every tick repeats, all but the last
    // of each kind (what the getters answer stays the same), so that a long
    // benchmark run does not grow them without end.
    void forgetRepeatedCalls()
    {
        keepLast(rotations);
        keepLast(selfMoves);
        keepLast(flyModes);
        keepLast(selfMoveInfos);
        keepLast(impulses);
        keepLast(impulsesAtPos);
        keepLast(crouchAsks);
        keepLast(crouchIndexes);
        keepLast(waterMoveTypes);
        keepLast(plays);
        keepLast(blendTimes);
        keepLast(dataSets);
        keepLast(pointVelocityAsks);
    }

private:
    template <class V>
    static void keepLast(V& calls)
    {
        if (calls.size() > 1)
            calls.erase(calls.begin(), calls.end() - 1);
    }
};

// The recorded texts of settings: "<operation> <values>", numbers as %g.
inline std::string recordedNumber(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}
inline std::string recordedCall(const char* what, const CVector3& v)
{
    return std::string(what) + " " + recordedNumber(v.x) + " " + recordedNumber(v.y) + " " + recordedNumber(v.z);
}

// Records every setting as "<operation> <values>" in call order.
class RecordingNetJoint : public QelGame::NetJoint {
public:
    void setJointType(int type) override { record("type", type); }
    void setEntity1(QelGame::NetEntity* net) override
    {
        entity1 = net;
        calls.push_back("entity1");
    }
    void setEntity1Position(const CVector3& p) override { record("entity1position", p); }
    void setAnchor(const CVector3& p) override { record("anchor", p); }
    void setAxis1(const CVector3& p) override { record("axis1", p); }
    void setLowStop(int axis, float v) override { record("lowstop", axis, v); }
    void setHighStop(int axis, float v) override { record("highstop", axis, v); }
    void setForce(int axis, float v) override { record("force", axis, v); }
    void setVelocity(int axis, float v) override
    {
        record("velocity", axis, v);
        velocity = v;
    }
    void setPosition_TargetPosition(const CVector3& p) override { record("target", p); }
    void setPosition_SpringRate(float rate) override
    {
        calls.push_back("springrate " + recordedNumber(rate));
    }
    void Destroy() override { ++destroys; }
    // The data is kept by the base; the call is recorded as "data".
    void setData(CQelOB* data) override
    {
        NetJoint::setData(data);
        calls.push_back("data");
    }
    void setJointInfo(QelGame::NetJointInfo* i) override
    {
        info = i;
        calls.push_back("info");
    }
    void setForceFeedback(bool on) override { calls.push_back(on ? "forcefeedback true" : "forcefeedback false"); }
    void setEntity2(QelGame::NetEntity* net) override
    {
        entity2 = net;
        calls.push_back("entity2");
    }
    void setEntity2Position(const CVector3& p) override { record("entity2position", p); }
    // "entity1rotation <type> <four values>".
    void setEntity1Rotation(const NetRotationInfo& r) override { record("entity1rotation", r); }
    void setEntity2Rotation(const NetRotationInfo& r) override { record("entity2rotation", r); }
    void setAxis2(const CVector3& p) override { record("axis2", p); }
    void setParameter(int axis, const CQelString& text) override
    {
        calls.push_back("parameter " + std::to_string(axis) + " '" + toUtf8(text) + "'");
    }
    void setEnabled(bool on) override { calls.push_back(on ? "enabled true" : "enabled false"); }
    // Scripted measurements.
    float getSliderPosition() override { return sliderPosition; }
    float getSliderRate() override { return sliderRate; }
    float getAngle1Rate() override { return angleRates[0]; }
    float getAngle2Rate() override { return angleRates[1]; }
    float getAngle3Rate() override { return angleRates[2]; }
    CVector3 getForce1() override { return force1; }
    CVector3 getForce2() override { return force2; }
    CVector3 getTorque1() override { return torque1; }
    CVector3 getTorque2() override { return torque2; }
    // The recorded calls that start with the word, in call order.
    std::vector<std::string> callsOf(const std::string& word) const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls)
            if (call.compare(0, word.size() + 1, word + " ") == 0 || call == word)
                out.push_back(call);
        return out;
    }

    std::vector<std::string> calls;
    QelGame::NetEntity* entity1 = nullptr;
    QelGame::NetEntity* entity2 = nullptr;
    QelGame::NetJointInfo* info = nullptr;
    float velocity = 0;
    int destroys = 0;
    float sliderPosition = 0, sliderRate = 0;
    float angleRates[3] = {0, 0, 0};
    CVector3 force1, force2, torque1, torque2;

private:
    void record(const char* what, int v) { calls.push_back(std::string(what) + " " + std::to_string(v)); }
    void record(const char* what, int axis, float v)
    {
        calls.push_back(std::string(what) + " " + std::to_string(axis) + " " + recordedNumber(v));
    }
    void record(const char* what, const CVector3& p) { calls.push_back(recordedCall(what, p)); }
    void record(const char* what, const NetRotationInfo& r)
    {
        std::string text = std::string(what) + " " + std::to_string(r.rotationType);
        for (float v : r.values)
            text.append(" ").append(recordedNumber(v));
        calls.push_back(text);
    }
};

// A graphic object of a dynamic material as it was made and last given:
// its kind, children, text (with the count of redraws: changes of the text)
// and rectangle. Once the material that draws it is destroyed, every further
// call counts as a touch of the destroyed material.
class RecordingNetSimpleGraphicObject : public QelGame::NetSimpleGraphicObject {
public:
    explicit RecordingNetSimpleGraphicObject(int kind) : kind(kind) {}
    void addChild(QelGame::NetSimpleGraphicObject* child) override
    {
        touch();
        children.emplace_back(static_cast<RecordingNetSimpleGraphicObject*>(child));
    }
    void setText(const CQelString& t) override
    {
        touch();
        if (t == text && textSet)
            return;
        text = t;
        textSet = true;
        ++redraws;
    }
    void setRect(const CRect& r) override
    {
        touch();
        rect = r;
    }
    // The material goes: this object and its children with it.
    void materialGone()
    {
        gone = true;
        for (auto& child : children)
            child->materialGone();
    }

    int kind;
    std::vector<qel_refptr<RecordingNetSimpleGraphicObject>> children;
    CQelString text;
    bool textSet = false;
    int redraws = 0;
    CRect rect;
    bool gone = false;
    int touchesAfterGone = 0;

private:
    void touch()
    {
        if (gone)
            ++touchesAfterGone;
    }
};

// A dynamic material as it was made, with the layer it draws; calls after
// Destroy are counted.
class RecordingNetDynamicMaterial : public QelGame::NetDynamicMaterial {
public:
    RecordingNetDynamicMaterial(const CQelString& name, int width, int height, int format)
        : name(name), width(width), height(height), format(format)
    {
    }
    void Destroy() override
    {
        touch();
        ++destroys;
        if (layer)
            layer->materialGone();
    }
    int getWidth() override
    {
        touch();
        return width;
    }
    int getHeight() override
    {
        touch();
        return height;
    }
    void setLayer(QelGame::NetSimpleGraphicObject* l) override
    {
        touch();
        layer = static_cast<RecordingNetSimpleGraphicObject*>(l);
    }
    // The first text object of the layer; null when there is none.
    RecordingNetSimpleGraphicObject* text() const
    {
        return layer && !layer->children.empty() ? layer->children.front().get() : nullptr;
    }

    CQelString name;
    int width, height, format;
    qel_refptr<RecordingNetSimpleGraphicObject> layer;
    int destroys = 0;
    int touchesAfterDestroy = 0;

private:
    void touch()
    {
        if (destroys > 0)
            ++touchesAfterDestroy;
    }
};

// A box marker that keeps what it was last given.
class RecordingNetGraphicObject : public QelGame::NetGraphicObject {
public:
    void setVisible(bool v) override { visible = v; }
    void setGridSpacing(float spacing) override { gridSpacing = spacing; }
    void setBox(const CBox& b) override { box = b; }
    void setColor(float r, float g, float b, float a) override { colour = CVector4(r, g, b, a); }
    void setFlags(int f) override { flags = f; }
    int getFlags() override { return flags; }
    void Destroy() override { ++destroys; }
    CBox box;
    CVector4 colour;
    int flags = 0;
    bool visible = true;
    float gridSpacing = -1.0f;
    int destroys = 0;
};

class RecordingNetPlayer : public RecordingSkeletModel<QelGame::NetPlayer> {
public:
    // The markers made, in order; each starts with the box, colour and
    // flags it was made with, visible.
    QelGame::NetGraphicObject* createBox(const CBox& box, const CVector4& colour, int flags) override
    {
        markers.emplace_back(new RecordingNetGraphicObject());
        RecordingNetGraphicObject* marker = markers.back().get();
        marker->box = box;
        marker->colour = colour;
        marker->flags = flags;
        return marker;
    }
    std::vector<qel_refptr<RecordingNetGraphicObject>> markers;
    struct Message {
        int value;
        int kind;
        CQelString text;
    };
    void sendMessageString(int value, int kind, const CQelString& text) override
    {
        messages.push_back({value, kind, text});
    }
    void updatePlayerPosition() override { ++positionUpdates; }
    int positionUpdates = 0;
    void changeToMenu() override { ++menuChanges; }
    int menuChanges = 0;
    // The model points: the node's offset added to the position, the
    // direction as given; the asks are recorded with their mode (1 skeleton,
    // 2 hang-in).
    struct PointAsk {
        int mode;
        CQelString node;
    };
    void getSkeletPosition(const CQelString& node, const CVector3& position, const CVector3& direction,
                           CVector3& worldPosition, CVector3& worldDirection) override
    {
        modelPoint(1, node, position, direction, worldPosition, worldDirection);
    }
    void getHangInPosition(const CQelString& node, const CVector3& position, const CVector3& direction,
                           CVector3& worldPosition, CVector3& worldDirection) override
    {
        modelPoint(2, node, position, direction, worldPosition, worldDirection);
    }
    // The first-person model operations; "viewmode <mode>" and "distance
    // <d>" join them.
    void setModel(int slot, const CQelString& skin) override
    {
        modelLog.calls.push_back("skin " + std::to_string(slot) + " " + toUtf8(skin));
    }
    void setNone() override { modelLog.calls.push_back("none"); }
    void setViewMode(int mode) override { modelLog.numbered("viewmode", mode); }
    void setViewThirdPersonPlayerDistance(float distance) override
    {
        modelLog.calls.push_back("distance " + recordedNumber(distance));
    }
    void setEyePos(const CVector3& offset) override { eyes.push_back(offset); }
    void setBobbingPosition(const CVector3& offset) override { bobbings.push_back(offset); }
    std::vector<CVector3> eyes;
    std::vector<CVector3> bobbings;
    void setEntity(QelGame::NetEntity* net) override { views.push_back({0, net, nullptr}); }
    void setPlayerObject(QelGame::Entity* entity) override { views.push_back({1, nullptr, entity}); }
    // The bindings in call order: kind 0 setEntity, 1 setPlayerObject.
    struct View {
        int kind;
        QelGame::NetEntity* net;
        QelGame::Entity* entity;
    };
    QelGame::NetEntity* boundNet() const
    {
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            if (it->kind == 0)
                return it->net;
        return nullptr;
    }
    QelGame::Entity* boundEntity() const
    {
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            if (it->kind == 1)
                return it->entity;
        return nullptr;
    }
    // The shakes in call order: an add with its values, a remove (false).
    struct Shake {
        bool add;
        const void* key;
        float strength;
        float frequency;
    };
    void addShake(const void* key, float strength, float frequency) override
    {
        shakes.push_back({true, key, strength, frequency});
    }
    void removeShake(const void* key) override { shakes.push_back({false, key, 0.0f, 0.0f}); }
    // The view offsets as last set.
    void setViewOffset(const CVector3& position, const CVector3& angles) override
    {
        viewPosition = position;
        viewAngles = angles;
        ++viewOffsetCalls;
    }
    std::vector<Shake> shakes;
    CVector3 viewPosition{0, 0, 0};
    CVector3 viewAngles{0, 0, 0};
    int viewOffsetCalls = 0;
    std::vector<View> views;
    std::vector<Message> messages;
    std::vector<PointAsk> pointAsks;
    CVector3 nodeOffset{100, 0, 0};

private:
    void modelPoint(int mode, const CQelString& node, const CVector3& position, const CVector3& direction,
                    CVector3& worldPosition, CVector3& worldDirection)
    {
        pointAsks.push_back({mode, node});
        worldPosition = CVector3(position.x + nodeOffset.x, position.y + nodeOffset.y, position.z + nodeOffset.z);
        worldDirection = direction;
    }
};

// An effect as it was made: kind "particle" or "decal" with its arguments.
class RecordingNetEffect : public QelGame::NetEffect {
public:
    void setName(const CQelString& n) override { name = n; }
    void Destroy() override { ++destroys; }
    std::string kind;
    QelGame::NetParticleMaterial material;
    CVector4 textureRect;
    float time = 0;
    NetParticleEffectData data;
    float sizeX = 0, sizeY = 0;
    int columns = 0, rows = 0, flags = 0;
    CQelString name;
    int destroys = 0;
};

// A shown instance with its arguments and the world object it follows.
class RecordingNetEffectInstance : public QelGame::NetEffectInstance {
public:
    void setParent(QelGame::NetEntity* net) override { parents.push_back(net); }
    void Destroy() override { ++destroys; }
    QelGame::NetEffect* effect = nullptr;
    CVector3 position;
    CVector3 direction;
    float sizeX = 0, sizeY = 0;
    int intValue = 0;
    float floatValue = 0;
    std::vector<QelGame::NetEntity*> parents;
    int destroys = 0;
};

// Records every setting as "<operation> <values>" in call order, and what it
// is attached to.
class RecordingNetLight : public QelGame::NetLight {
public:
    explicit RecordingNetLight(const CVector3& position) : position(position) {}
    void setParent(QelGame::NetEntity* net) override
    {
        parent = net;
        calls.push_back("parent");
    }
    void setParentFollow(QelGame::NetEntity* net) override
    {
        parent = net;
        calls.push_back("parentfollow");
    }
    void setPosition(const CVector3& v) override { record("position", v); }
    void setMaxDistance(float v) override { record("maxdistance", v); }
    void setAttenuation(const CVector3& v) override { record("attenuation", v); }
    void setAmbient(const CVector4& v) override { record("ambient", v); }
    void setDiffuse(const CVector4& v) override { record("diffuse", v); }
    void setSpecular(const CVector4& v) override { record("specular", v); }
    void setFactor(float v) override { record("factor", v); }
    void setSpotDirection(const CVector3& v) override { record("spotdirection", v); }
    void setSpotCutoff(float v) override { record("spotcutoff", v); }
    void setSpotExponent(float v) override { record("spotexponent", v); }
    void setAppearance(const CQelString& text) override { calls.push_back("appearance " + toUtf8(text)); }
    void setAppearanceStep(float v) override { record("appearancestep", v); }
    void setRandomAppearanceStart(bool v) override { record("randomstart", v); }
    void setLightGroup(bool v) override { record("lightgroup", v); }
    void setShadow(bool v) override { record("shadow", v); }
    void Destroy() override { ++destroys; }

    CVector3 position; // where it was made
    QelGame::NetEntity* parent = nullptr;
    std::vector<std::string> calls;
    int destroys = 0;

private:
    void record(const char* what, float v) { calls.push_back(std::string(what) + " " + recordedNumber(v)); }
    void record(const char* what, bool v) { calls.push_back(std::string(what) + (v ? " true" : " false")); }
    void record(const char* what, const CVector3& v) { calls.push_back(recordedCall(what, v)); }
    void record(const char* what, const CVector4& v)
    {
        calls.push_back(recordedCall(what, CVector3(v.x, v.y, v.z)) + " " + recordedNumber(v.w));
    }
};

// A map group with its properties (name -> text).
// A map group with its properties (name -> text) and its class name.
class RecordingNetGroup : public CQelOB {
public:
    CQelString className;
    std::map<CQelString, CQelString> properties;
    CVector3 position;
    QelGame::NetRotation rotation;
    SCode code;
};

// Makes recording world objects; rays hit what hitRay says; the properties
// of RecordingNetGroups are found in them, and every group property read is
// recorded with the form it was read in.
class RecordingNetSystem : public QelGame::NetSystem {
public:
    enum GroupReadKind { readText, readInt, readFloat };
    struct GroupRead {
        CQelOB* group;
        CQelString name;
        GroupReadKind kind;
    };
    bool findNetGroupProperty(CQelOB* group, const CQelString& name, CQelString& text) override
    {
        auto* recording = dynamic_cast<RecordingNetGroup*>(group);
        if (!recording)
            return false;
        auto it = recording->properties.find(name);
        if (it == recording->properties.end())
            return false;
        text = it->second;
        return true;
    }
    CQelString getNetGroupProperty(CQelOB* group, const CQelString& name, const CQelString& defaultText) override
    {
        groupReads.push_back({group, name, readText});
        return NetSystem::getNetGroupProperty(group, name, defaultText);
    }
    int getNetGroupPropertyInt(CQelOB* group, const CQelString& name, int defaultValue) override
    {
        groupReads.push_back({group, name, readInt});
        return NetSystem::getNetGroupPropertyInt(group, name, defaultValue);
    }
    float getNetGroupPropertyFloat(CQelOB* group, const CQelString& name, float defaultValue) override
    {
        groupReads.push_back({group, name, readFloat});
        return NetSystem::getNetGroupPropertyFloat(group, name, defaultValue);
    }
    std::vector<GroupRead> groupReads;
    // The map groups found by their codes.
    std::vector<RecordingNetGroup*> netGroups;
    SCode getNetGroupCode(CQelOB* group) override
    {
        auto* recording = dynamic_cast<RecordingNetGroup*>(group);
        return recording ? recording->code : SCode();
    }
    CQelOB* getNetGroupByCode(const SCode& code) override
    {
        for (RecordingNetGroup* group : netGroups)
            if (!code.isNull() && group->code == code)
                return group;
        return nullptr;
    }
    CVector3 getNetGroupPosition(CQelOB* group) override
    {
        auto* recording = dynamic_cast<RecordingNetGroup*>(group);
        return recording ? recording->position : CVector3(0, 0, 0);
    }
    QelGame::NetRotation getNetGroupRotation(CQelOB* group) override
    {
        auto* recording = dynamic_cast<RecordingNetGroup*>(group);
        return recording ? recording->rotation : QelGame::NetRotation();
    }
    double getDayTime() override { return dayTime; }
    double dayTime = 12.0;
    // The sky clock.
    void setDayTime(double seconds) override { dayTime = seconds; }
    int getCurrentDay() override { return currentDay; }
    void setCurrentDay(int day) override { currentDay = day; }
    int currentDay = 0;
    // With the sky's time factor skyTimeFactor.
    double getDayTimeFactor(double seconds) override { return seconds * 60.0 * skyTimeFactor; }
    double skyTimeFactor = 1.0;
    void setGravity(const CVector3& g) override { gravity = g; }
    CQelString getNetGroupClassName(CQelOB* group) override
    {
        auto* recording = dynamic_cast<RecordingNetGroup*>(group);
        return recording ? recording->className : CQelString();
    }
    // Bodies woken, in call order.
    struct Wake {
        CVector3 centre;
        CVector3 velocity;
        CVector3 size;
        int mask;
    };
    void wakeUp(const CVector3& centre, const CVector3& velocity, const CVector3& size, int mask) override
    {
        wakes.push_back({centre, velocity, size, mask});
    }
    std::vector<Wake> wakes;
    // The marker calls in order: "add" with the record and the world object
    // it is attached to; "remove", "position" and "text" with the code and
    // the value in the record's fields.
    struct MarkerCall {
        std::string what;
        QelGame::NetMarkerInfo info;
        QelGame::NetEntity* attachedTo = nullptr;
    };
    // Each call is recorded, then made on the real store.
    void addMarker(const QelGame::NetMarkerInfo& info, QelGame::NetEntity* attachTo) override
    {
        markerCalls.push_back({"add", info, attachTo});
        markers.addMarker(info, attachTo);
    }
    void removeMarker(const SCode& code) override
    {
        markerCall("remove").code = code;
        markers.removeMarker(code);
    }
    void setMarkerPosition(const SCode& code, const CVector3& position) override
    {
        QelGame::NetMarkerInfo& info = markerCall("position");
        info.code = code;
        info.position = position;
        markers.setMarkerPosition(code, position);
    }
    void setMarkerText(const SCode& code, const CQelString& text) override
    {
        QelGame::NetMarkerInfo& info = markerCall("text");
        info.code = code;
        info.text = text;
        markers.setMarkerText(code, text);
    }
    bool hasMarker(const SCode& code) override { return markers.hasMarker(code); }
    CVector3 getMarkerPosition(const SCode& code) override { return markers.getMarkerPosition(code); }
    void createMarkerClass(const QelGame::NetMarkerClassDescription& description) override
    {
        markerClasses.push_back(description);
        markers.createMarkerClass(description);
    }
    // The marker classes handed over, in order.
    std::vector<QelGame::NetMarkerClassDescription> markerClasses;
    QelGame::MarkerStore* getMarkers() override { return &markers; }
    QelGame::MarkerStore markers;
    // Reserved sounds: what each was asked to play and the volumes (the
    // last parameter) of its start and updates; released ones are kept.
    struct ReservedSound : QelGame::NetReservedSound {
        void play(const CQelString& name, const CQelString& /*label*/, bool /*loop*/, bool /*dynamic*/,
                  int32_t /*mode*/, QelGame::NetEntity* /*entity*/, const CVector3& /*position*/, float /*offset*/,
                  float /*priority*/, int32_t /*modulation*/, const QelGame::NetSoundDescription& description) override
        {
            files.push_back(name);
            volumes.push_back(description.volume);
        }
        void setParameter(int32_t /*modulation*/, const QelGame::NetSoundDescription& description) override
        {
            volumes.push_back(description.volume);
        }
        std::vector<CQelString> files;
        std::vector<float> volumes;
        bool released = false;
    };
    QelGame::NetReservedSound* createReservedDynamicSound() override
    {
        reservedSounds.emplace_back(new ReservedSound());
        return reservedSounds.back().get();
    }
    void releaseReservedDynamicSound(QelGame::NetReservedSound* sound) override
    {
        for (auto& reserved : reservedSounds)
            if (reserved.get() == sound)
                reserved->released = true;
    }
    int liveReservedSounds() const
    {
        int n = 0;
        for (const auto& reserved : reservedSounds)
            n += reserved->released ? 0 : 1;
        return n;
    }
    std::vector<std::unique_ptr<ReservedSound>> reservedSounds;
    // The operations of the calls, e.g. "add remove add".
    std::string markerOperations() const
    {
        std::string text;
        for (const MarkerCall& call : markerCalls)
            text += (text.empty() ? "" : " ") + call.what;
        return text;
    }
    std::vector<MarkerCall> markerCalls;

    QelGame::NetEntity* createEntity(const CVector3& position) override
    {
        made.emplace_back(new RecordingNetEntity(position));
        made.back()->box = madeBox;
        return made.back().get();
    }
    // The bounding box the world objects made from now on have.
    CBox madeBox = CBox(-16, -16, -16, 16, 16, 16);
    COstrelController* getVoxelController() override { return voxels; }
    // The world's box (empty unless a test sets it).
    CBox getWorldBox() override { return worldBox; }
    CBox worldBox{0, 0, 0, 0, 0, 0};
    // The voxels in memory that getVoxelArray copies from (none while
    // null), and the boxes it was asked for.
    void getVoxelArray(const CIntBox& box, const CIVector3& offset, Array3DYContainer<TOstrelData>& container) override
    {
        voxelReads.push_back(box);
        if (!voxelWorld)
            return;
        const CIntBox target = container.getBox();
        for (int z = box.m_min.z; z < box.m_max.z; ++z)
            for (int x = box.m_min.x; x < box.m_max.x; ++x)
                for (int y = box.m_min.y; y < box.m_max.y; ++y) {
                    const CIVector3 p(x, y, z), q = p.add(offset);
                    if (voxelWorld->getBox().contains(p) && target.contains(q))
                        container.setData(q, voxelWorld->getData(p));
                }
    }
    qel_refptr<Array3DYContainer<TOstrelData>> voxelWorld;
    std::vector<CIntBox> voxelReads;
    // Lock tests in call order; locked answers (none locked without it).
    bool isLocked(const CIntBox& box) override
    {
        lockTests.push_back(box);
        return locked ? locked(box) : false;
    }
    std::vector<CIntBox> lockTests;
    std::function<bool(const CIntBox&)> locked;
    // Writes go into voxelWorld (cells outside it are dropped) and are
    // recorded with the box written and the mode.
    struct VoxelWrite {
        CIntBox box;
        int mode;
    };
    void setVoxelArray(const CIVector3& position, const CIVector3& offset,
                       const Array3DYContainer<TOstrelData>& container, int mode) override
    {
        const CIntBox from = container.getBox();
        const CIVector3 shift = position.sub(offset).sub(from.m_min);
        voxelWrites.push_back({CIntBox(from.m_min.add(shift), from.m_max.add(shift)), mode});
        if (!voxelWorld)
            return;
        for (int z = from.m_min.z; z < from.m_max.z; ++z)
            for (int x = from.m_min.x; x < from.m_max.x; ++x)
                for (int y = from.m_min.y; y < from.m_max.y; ++y) {
                    const CIVector3 q(x, y, z), p = q.add(shift);
                    if (voxelWorld->getBox().contains(p))
                        voxelWorld->setData(p, container.getData(q));
                }
    }
    std::vector<VoxelWrite> voxelWrites;
    // How often the player's voxel area was refreshed.
    void updatePlayerVoxelArea(const CIVector3& /*unused*/) override { ++playerAreaUpdates; }
    int playerAreaUpdates = 0;
    // The voxel figures handed out, the random positions asked for (their
    // kinds, in call order) and the lights' distance by position.
    void voxel_fillStatistics(QelGame::NetVoxelStatistics& statistics) override { statistics = voxelStatistics; }
    QelGame::NetVoxelStatistics voxelStatistics;
    bool voxel_getRandomPosition(int kind, CIVector3& voxel) override
    {
        randomPositionKinds.push_back(kind);
        return randomPosition ? randomPosition(kind, voxel) : false;
    }
    std::vector<int> randomPositionKinds;
    std::function<bool(int, CIVector3&)> randomPosition;
    float getNearestLightDistance(const CVector3& position) override
    {
        return lightDistance ? lightDistance(position) : 1e10f;
    }
    std::function<float(const CVector3&)> lightDistance;
    // The wire network: calls in order as text ("addNode 1 2 3 5",
    // "addWire 0 0 0 1 1 1 @1 2 3 #7", "removeWire ...", "removeNode 1 2 3",
    // "command 1 2 3 100 1"); electronicLocked answers electronic_isLocked,
    // electronicStates electronic_getState by node.
    bool electronic_isLocked(const CIntBox& box) override
    {
        return electronicLocked ? electronicLocked(box) : false;
    }
    void electronic_addNode(const CIVector3& voxel, int kind) override
    {
        electronicCalls.push_back("addNode " + voxelText(voxel) + " " + std::to_string(kind));
    }
    void electronic_removeNode(const CIVector3& voxel) override
    {
        electronicCalls.push_back("removeNode " + voxelText(voxel));
    }
    void electronic_addWireNode(const CIntBox& box, const CIVector3& node, int tag, int flag) override
    {
        electronicCalls.push_back("addWire " + wireText(box, node, tag, flag));
    }
    void electronic_removeWireWithCheck(const CIntBox& box, const CIVector3& node, int tag, int flag) override
    {
        electronicCalls.push_back("removeWire " + wireText(box, node, tag, flag));
    }
    void electronic_sendCommand(const CIVector3& voxel, int command, int value, int flag) override
    {
        electronicCalls.push_back("command " + voxelText(voxel) + " " + std::to_string(command) + " " +
                                  std::to_string(value) + (flag ? " " + std::to_string(flag) : std::string()));
    }
    uint64_t electronic_getState(const CIVector3& voxel, int command, int /*flag*/) override
    {
        auto it = electronicStates.find({voxel.x, voxel.y, voxel.z, command});
        return it == electronicStates.end() ? 0 : it->second;
    }
    static std::string voxelText(const CIVector3& v)
    {
        return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
    }
    static std::string wireText(const CIntBox& box, const CIVector3& node, int tag, int flag)
    {
        return voxelText(box.m_min) + " " + voxelText(box.m_max) + " @" + voxelText(node) + " #" +
               std::to_string(tag) + (flag ? " " + std::to_string(flag) : std::string());
    }
    std::function<bool(const CIntBox&)> electronicLocked;
    std::vector<std::string> electronicCalls;
    std::map<std::tuple<int, int, int, int>, uint64_t> electronicStates;
    // Every trace controller description asked for, in call order; the
    // controller is made by traceFactory (none without it).
    CTraceController* createTraceController(CTraceControllerDesc* description) override
    {
        traceDescriptions.emplace_back(description);
        return traceFactory ? traceFactory->createTraceController(description) : nullptr;
    }
    std::vector<qel_refptr<CTraceControllerDesc>> traceDescriptions;
    CDescriptionObjectFactory* traceFactory = nullptr;
    CEngineData* getEngineSettings() override { return engineSettings; }
    // Each collision system asked for is made (with no physics world) and
    // kept with its description.
    CCollisionSystem* createCollisionSystem(CCollisionDesc* description) override
    {
        collisionDescriptions.emplace_back(description);
        collisionSystems.emplace_back(new CCollisionSystem(nullptr));
        return collisionSystems.back().get();
    }
    std::vector<qel_refptr<CCollisionDesc>> collisionDescriptions;
    std::vector<qel_refptr<CCollisionSystem>> collisionSystems;
    void precacheSkelet(const CQelString& file) override { precached.push_back(u"skelet:" + file); }
    void precacheModelData(const CQelString& file) override { precached.push_back(u"model:" + file); }
    void precacheSound(const CQelString& file) override { precached.push_back(u"sound:" + file); }
    void precacheMaterial(const CQelString& file) override { precached.push_back(u"material:" + file); }
    std::vector<CQelString> precached;
    // Sound calls in order: a play with its arguments, a stop (play false)
    // with only its channel. The channels' texts answer getFirstSoundName.
    struct SoundCall {
        bool play;
        int channel;
        CQelString file;
        CQelString text;
        bool loop;
        bool stream;
        int placement;
        QelGame::NetEntity* net;
        CVector3 position;
        float startOffset;
        float volume;
        int modulation;
        QelGame::NetSoundDescription description;
    };
    void playSound(const CQelString& file, const CQelString& text, int channel, bool loop, bool stream,
                   int placement, QelGame::NetEntity* net, const CVector3& position, float startOffset, float volume,
                   int modulation, const QelGame::NetSoundDescription& description) override
    {
        sounds.push_back({true, channel, file, text, loop, stream, placement, net, position, startOffset, volume,
                          modulation, description});
        channelTexts[channel] = text;
    }
    void stopSound(int channel) override
    {
        sounds.push_back({false, channel, {}, {}, false, false, 0, nullptr, {}, 0, 0, 0, {}});
        channelTexts.erase(channel);
    }
    CQelString getFirstSoundName() override
    {
        for (const auto& [channel, text] : channelTexts)
            if (!text.isEmpty())
                return text;
        return CQelString();
    }
    std::vector<SoundCall> sounds;
    std::map<int, CQelString> channelTexts;
    CVector3 getGravity() override { return gravity; }
    QelGame::NetJoint* createJoint() override
    {
        joints.emplace_back(new RecordingNetJoint());
        return joints.back().get();
    }
    std::vector<qel_refptr<RecordingNetJoint>> joints;
    // Dynamic materials and their graphic objects, in the order made.
    QelGame::NetDynamicMaterial* createDynamicMaterial(const CQelString& name, int width, int height,
                                                       int format) override
    {
        materials.emplace_back(new RecordingNetDynamicMaterial(name, width, height, format));
        return materials.back().get();
    }
    QelGame::NetSimpleGraphicObject* createSimpleGraphicObject(int kind) override
    {
        graphicObjects.emplace_back(new RecordingNetSimpleGraphicObject(kind));
        return graphicObjects.back().get();
    }
    std::vector<qel_refptr<RecordingNetDynamicMaterial>> materials;
    std::vector<qel_refptr<RecordingNetSimpleGraphicObject>> graphicObjects;
    CVector3 gravity{0, -9.81f, 0};
    // Voxel areas asked for, in call order.
    struct VoxelArea {
        CBox box;
        int flag;
    };
    void loadVoxelArea(const CBox& box, int flag) override { voxelAreas.push_back({box, flag}); }
    std::vector<VoxelArea> voxelAreas;
    // Every water test, in call order; water answers (none without it).
    bool isInWater(const CVector3& point) override
    {
        waterTests.push_back(point);
        return water ? water(point) : false;
    }
    std::vector<CVector3> waterTests;
    std::function<bool(const CVector3&)> water;
    void throwRay(QelGame::NetEntity* from, const CVector3& origin, const CVector3& direction, float length,
                  const QelGame::NetRayControl& control, QelGame::NetRayResult& result) override
    {
        rays.push_back({from, origin, direction, length, control});
        if (hitRay)
            hitRay(origin, direction, length, result);
    }
    struct Ray {
        QelGame::NetEntity* from;
        CVector3 origin;
        CVector3 direction;
        float length;
        QelGame::NetRayControl control;
    };
    // Every box asked about; freeBox answers (all free without it).
    bool isFreeBoxExcept(const CBox& box, const QelGame::NetRotation& rotation, int groupMask,
                         QelGame::NetEntity* except) override
    {
        boxTests.push_back({box, rotation, groupMask, except});
        return freeBox ? freeBox(box) : true;
    }
    struct BoxTest {
        CBox box;
        QelGame::NetRotation rotation;
        int groupMask;
        QelGame::NetEntity* except;
    };
    std::vector<BoxTest> boxTests;
    std::function<bool(const CBox&)> freeBox;
    QelGame::NetEffect* createParticleEffect(const QelGame::NetParticleMaterial& material, const CVector4& rect,
                                             float time, const NetParticleEffectData& data) override
    {
        RecordingNetEffect* effect = newEffect("particle", material, rect, time);
        effect->data = data;
        return effect;
    }
    // Free particle controllers get the ids 1, 2, ... in call order.
    struct FreeParticles {
        QelGame::NetParticleMaterial material;
        NetParticleEffectData data;
    };
    int32_t createFree_ParticleController(const QelGame::NetParticleMaterial& material,
                                          const NetParticleEffectData& data) override
    {
        freeParticles.push_back({material, data});
        return static_cast<int32_t>(freeParticles.size());
    }
    std::vector<FreeParticles> freeParticles;
    QelGame::NetEffect* createDecalEffect(const QelGame::NetParticleMaterial& material, const CVector4& rect,
                                          float sizeX, float sizeY, int columns, int rows, float time,
                                          int flags) override
    {
        RecordingNetEffect* effect = newEffect("decal", material, rect, time);
        effect->sizeX = sizeX;
        effect->sizeY = sizeY;
        effect->columns = columns;
        effect->rows = rows;
        effect->flags = flags;
        return effect;
    }
    // Every shown instance is recorded; as the client does, only those of a
    // lifetime of 0 or less are handed back.
    QelGame::NetEffectInstance* createEffectInstance(QelGame::NetEffect* effect, const CVector3& position,
                                                     const CVector3& direction, float sizeX, float sizeY,
                                                     int intValue, float floatValue) override
    {
        instances.emplace_back(new RecordingNetEffectInstance());
        RecordingNetEffectInstance* instance = instances.back().get();
        instance->effect = effect;
        instance->position = position;
        instance->direction = direction;
        instance->sizeX = sizeX;
        instance->sizeY = sizeY;
        instance->intValue = intValue;
        instance->floatValue = floatValue;
        auto* recorded = dynamic_cast<RecordingNetEffect*>(effect);
        return recorded && recorded->time <= 0 ? instance : nullptr;
    }
    QelGame::NetLight* createLight(const CVector3& position) override
    {
        lights.emplace_back(new RecordingNetLight(position));
        return lights.back().get();
    }
    std::vector<qel_refptr<RecordingNetLight>> lights;
    std::vector<qel_refptr<RecordingNetEffect>> effects;
    std::vector<qel_refptr<RecordingNetEffectInstance>> instances;

    std::vector<qel_refptr<RecordingNetEntity>> made;
    std::vector<Ray> rays;
    std::function<void(const CVector3&, const CVector3&, float, QelGame::NetRayResult&)> hitRay;
    COstrelController* voxels = nullptr;
    CEngineData* engineSettings = nullptr;

private:
    QelGame::NetMarkerInfo& markerCall(const char* what)
    {
        markerCalls.push_back({what, {}, nullptr});
        return markerCalls.back().info;
    }
    RecordingNetEffect* newEffect(const char* kind, const QelGame::NetParticleMaterial& material, const CVector4& rect,
                                  float time)
    {
        effects.emplace_back(new RecordingNetEffect());
        RecordingNetEffect* effect = effects.back().get();
        effect->kind = kind;
        effect->material = material;
        effect->textureRect = rect;
        effect->time = time;
        return effect;
    }
};

} // namespace entitytest
