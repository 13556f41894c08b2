// The numbers of a plant model that vary along an element: a value
// definition is a linear ramp from Start to Ende passed through one of 22
// operations (a math function, a knot curve or a random draw) and
// multiplied by a second ramp from StartScal to EndeScal; a vector
// definition is three of them. The random draws come from a context the
// caller owns (TPlantRandom), so the same plant at the same place always
// comes out the same.
//
// A model a tree of the world population draws is read by the generation
// workers without a lock: when the population is frozen, the tree freezes
// its models too (freezeAll, down to every definition and knot), and the
// mods' binding refuses every change of a frozen part.
#pragma once

#include <cstdint>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "description/DescriptionList.h"
#include "math/Vector.h"
#include "text/QelString.h"
#include "voxel/generate/population/PopulationFreeze.h"

class CXNode;
class CWriteReadInterface;

// getName returns the counted reference member without adding a reference;
// setName assigns it (the new object gains its reference first).
#define ORB_PLANT_REFERENCE(Type, Name, member)                                                                      \
    Type* get##Name() const { return member.get(); }                                                                  \
    void set##Name(Type* v) { member = v; }

// Most units of work (elements entered plus pieces recorded) one generation
// of a plant may take, some fifty times what a large tree needs; a model
// that asks for more is cut there.
constexpr int32_t kPlantWorkBudget = 100000;

// The random context of one generation. The tree placement sets the seeds
// to the tree's voxel; the caller resets counter to repeat the draws.
struct TPlantRandom {
    int32_t seedX = 0;
    int32_t seedY = 0;
    int32_t seedZ = 0;
    int32_t counter = 0; // draws made so far
    // The work the walk may still do (CALPlant::generate sets it) and whether
    // a limit of the walk was logged in this generation.
    int32_t workLeft = kPlantWorkBudget;
    bool limitLogged = false;

    // noise3D(seedX + counter, seedY, seedZ); then counter + 1.
    float draw();
};

// One knot of a value curve: Position.x the parameter, Position.y the value.
class CAnimatedSpline : public ReferenceADR, public CPopulationFrozen {
public:
    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CAnimatedSpline"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    CVector2 getPosition() const { return m_position; }
    void setPosition(const CVector2& v) { m_position = v; }
    // The slope with which a segment arrives at the knot.
    float getLastM() const { return m_lastM; }
    void setLastM(float v) { m_lastM = v; }
    // The slope with which a segment leaves it.
    float getNextM() const { return m_nextM; }
    void setNextM(float v) { m_nextM = v; }

private:
    CVector2 m_position{0.0f, 0.0f};
    float m_lastM = 0.0f;
    float m_nextM = 0.0f;
};

class CValueDefinition : public ReferenceADR, public CPopulationFrozen {
public:
    static constexpr int TYPECODE = 20101;

    // Every field 0: evaluates to 0 everywhere.
    CValueDefinition() = default;
    // Start = Ende = value, factors 0 (so it too evaluates to 0).
    explicit CValueDefinition(float value) : m_start(value), m_ende(value) {}

    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CValueDefinition"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    // The notice, then every knot's.
    void deleteMe(CQelOB* info) override;

    float getStart() const { return m_start; }
    void setStart(float v) { m_start = v; }
    float getEnde() const { return m_ende; }
    void setEnde(float v) { m_ende = v; }
    float getStartScal() const { return m_startScal; }
    void setStartScal(float v) { m_startScal = v; }
    float getEndeScal() const { return m_endeScal; }
    void setEndeScal(float v) { m_endeScal = v; }
    int getOperation() const { return m_operation; }
    void setOperation(int v) { m_operation = v; }

    // The knots of operation 2, in ascending Position.x.
    ORB_DESCRIPTION_LIST(CAnimatedSpline, Items, m_items)

    // The value at t; only operation 21 advances the context's counter.
    float evaluate(TPlantRandom& random, float t) const;

    // Freezes the definition and its knots.
    void freezeAll();

private:
    float m_start = 0.0f;
    float m_ende = 0.0f;
    float m_startScal = 0.0f;
    float m_endeScal = 0.0f;
    int32_t m_operation = 0;
    CReferenceList<CAnimatedSpline> m_items;
};

class CVectorDefinition : public ReferenceADR, public CPopulationFrozen {
public:
    // Three new all-zero definitions.
    CVectorDefinition();
    // Three new definitions with Start = Ende = the components (factors 0).
    explicit CVectorDefinition(const CVector3& value);

    SCode GetTypeCode() override;
    CQelString getClassName() override { return CQelString(u"CVectorDefinition"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    ORB_PLANT_REFERENCE(CValueDefinition, X, m_x)
    ORB_PLANT_REFERENCE(CValueDefinition, Y, m_y)
    ORB_PLANT_REFERENCE(CValueDefinition, Z, m_z)

    // (X at t, Y at t, Z at t), evaluated in the order Z, Y, X; a null
    // component is 0.
    CVector3 evaluate(TPlantRandom& random, float t) const;

    // Freezes the vector and its three definitions.
    void freezeAll();

private:
    qel_refptr<CValueDefinition> m_x;
    qel_refptr<CValueDefinition> m_y;
    qel_refptr<CValueDefinition> m_z;
};

// A definition or vector that a file left out counts as 0 (no draw).
float evaluateOrZero(const CValueDefinition* definition, TPlantRandom& random, float t);
CVector3 evaluateOrZero(const CVectorDefinition* definition, TPlantRandom& random, float t);

// One operation of a value definition applied to v (angles in radians):
// 0, 1 v; 2 the knot curve at v; 3 ceiling; 4 floor; 5 sin; 6 cos; 7 tan;
// 8 v * v; 9 square root; 10 exp v; 11 exp(v * v); 12 natural logarithm;
// 13 |v| truncated to an integer (saturatedToInt: a NaN gives 0);
// 14 v clamped to 0..1 (a NaN stays NaN); 15 arcsine; 16 arccosine;
// 17 arctangent; 18-20 hyperbolic sine, cosine, tangent; 21 a random draw
// (v unused); any other operation 0.
float applyValueOperation(TPlantRandom& random, int operation, float v, const CReferenceList<CAnimatedSpline>& knots);

// The knot curve at t: quintic segments between consecutive knots with the
// knots' slopes and no curvature at either end, extrapolated before the
// first knot, the identity beyond the last and with fewer than two knots.
// Knots at the same x act as 0.0001 apart.
float evaluateKnotCurve(const CReferenceList<CAnimatedSpline>& knots, float t);
