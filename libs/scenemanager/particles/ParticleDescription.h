// The editable description of a particle effect: particle descriptions (what
// one particle is and how it changes over its life), emitters (which
// descriptions a source spawns, with factors, combine mode and pre-run time),
// sub-emitters (a description paired with an emitter, so that particles emit
// particles) and a one-value data-flow node.
//
// Numeric settings are properties of the viewer's data container (so they can
// be fed by other graph nodes, e.g. a curve over the particle's age) and are
// read through a CalcContext; switches and enumerations are watched members
// whose changes are recorded for undo. Descriptions, emitters and sub-emitters
// are counted; the emitter's lists and the sub-emitter's references hold one
// reference each.
//
// Live particles (ParticleController.h) point at their emitter and their
// description without holding them. Each of the two keeps a list of the live
// particles that point at it, and its destruction takes those particles out
// of their controller, so no particle ever names a destroyed emitter or
// description (removing one from an emitter, also by undo, is therefore
// safe while particles live). The emitter a particle emits from (the emitter
// of a sub-emitter) is held by the particle.
//
// Archive keys: see the xread/xwrite of each class. Documents come from
// outside: a container of another class, or missing properties, read as the
// defaults; null list entries and references are skipped by the simulation.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "particles/ParticleController.h"
#include "undo/Watched.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

class CGUICreator;
class CSubEmitter;

enum TParticleAngle : int32_t { paDirection = 0, paValue = 1 };

enum TParticleCombineMode : int32_t {
    cmParticleNone = 0,
    cmParticleAlpha = 1,
    cmParticleAdd = 2,
    cmParticleAddCorrected = 3,
    cmParticleMul = 4,
};

class CParticleDescription : public BaseViewerContainer {
public:
    enum PropertyIndex {
        kSize, kBounce, kLifeTime, kNumber, kVelocity, kWeight, kAngularSpeed, kScal, kMotionRandomness, kColor,
        kStartAngle, kSizeOverLife, kBounceOverLife, kVelocityOverLife, kWeightOverLife, kAngularSpeedOverLife,
        kMotionRandomnessOverLife, kColorOverLife, kBitmap, kPropertyCount
    };

    // The data container is made here (every property at its default);
    // OldestFirst and ParticleAngle are set through their watched members.
    CParticleDescription();
    // The live particles of this description die with it.
    ~CParticleDescription() override;

    static SCode typeCode() { return SCode(1); }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"CParticleDescription"); }
    ClassDescription* getClassDescription() override { return getStaticClassDescription(); }
    static ClassDescription* getStaticClassDescription();
    // The container part, then "OldestFirst", "ParticleAngle",
    // "KeepAligntoDirection" (defaults true, 1, false).
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    // The property panel (whatever the flags): 22 rows, data-container
    // properties through data-flow sources, the three members directly.
    void createGUI(CGUICreator* creator, int a, int flags) override;

    // --- properties (set: stored in the container; get: evaluated in the
    // context, following data-flow links)
    void setSize(const CVector3& v);
    CVector3 getSize(CalcContext* c);
    void setBounce(float v);
    float getBounce(CalcContext* c);
    void setLifeTime(float v);
    float getLifeTime(CalcContext* c);
    void setNumber(float v);
    float getNumber(CalcContext* c);
    void setVelocity(float v);
    float getVelocity(CalcContext* c);
    void setWeight(float v);
    float getWeight(CalcContext* c);
    void setAngularSpeed(float v);
    float getAngularSpeed(CalcContext* c);
    void setScal(float v);
    float getScal(CalcContext* c);
    void setMotionRandomness(float v);
    float getMotionRandomness(CalcContext* c);
    void setColor(const CVector4& v);
    CVector4 getColor(CalcContext* c);
    void setStartAngle(float v);
    float getStartAngle(CalcContext* c);
    void setSizeOverLife(const CVector3& v);
    CVector3 getSizeOverLife(CalcContext* c);
    void setBounceOverLife(float v);
    float getBounceOverLife(CalcContext* c);
    void setVelocityOverLife(float v);
    float getVelocityOverLife(CalcContext* c);
    void setWeightOverLife(float v);
    float getWeightOverLife(CalcContext* c);
    void setAngularSpeedOverLife(float v);
    float getAngularSpeedOverLife(CalcContext* c);
    void setMotionRandomnessOverLife(float v);
    float getMotionRandomnessOverLife(CalcContext* c);
    void setColorOverLife(const CVector4& v);
    CVector4 getColorOverLife(CalcContext* c);
    void setBitmap(ReferenceQelOB* bitmap);
    ReferenceQelOB* getBitmap(CalcContext* c);

    // AngularSpeed, Bounce, LifeTime, MotionRandomness, Size, Velocity,
    // Weight, Color.
    ParticleParameters getParameters(CalcContext* c);
    // The over-life factors; the life-time field is 1.
    ParticleParameters getOverLifeFactors(CalcContext* c);

    // --- members (plain reads; the setters record for undo and invalidate)
    bool getOldestFirst() const { return m_oldestFirst.get(); }
    TParticleAngle getParticleAngle() const { return m_particleAngle.get(); }
    bool getKeepAligntoDirection() const { return m_keepAligntoDirection.get(); }
    void setOldestFirst(bool on);
    void setParticleAngle(TParticleAngle angle);
    void setKeepAligntoDirection(bool on);
    const void* oldestFirstAddress() const { return m_oldestFirst.address(); }

    // The live particles of this description (kept by the controller).
    ParticleChain& liveParticles() { return m_live; }

private:
    CWatchedValue<bool> m_oldestFirst;
    CWatchedValue<TParticleAngle> m_particleAngle;
    CWatchedValue<bool> m_keepAligntoDirection;
    ParticleChain m_live;
};

class CEmitter : public BaseViewerContainer {
public:
    enum PropertyIndex {
        kActive, kSize, kBounce, kLifeTime, kNumber, kVelocity, kWeight, kAngularSpeed, kScal, kMotionRandomness,
        kVisibility, kMixColorStrength, kEmissionAngle, kMixColor, kGlobalLocalPositionMixFactor, kPropertyCount
    };

    CEmitter();
    // Its live particles leave their controller first, then the lists go.
    ~CEmitter() override;

    static SCode typeCode() { return SCode(2); }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"CEmitter"); }
    ClassDescription* getClassDescription() override { return getStaticClassDescription(); }
    static ClassDescription* getStaticClassDescription();
    // The container's traversal, then every description, then every
    // sub-emitter. A graph that leads back here is walked once.
    void deleteMe(CQelOB* info) override;
    // The container part, then "PreTime", "Sprite", "InLocalCoordinateSystem",
    // "Combiner", "ParticleDescriptions", "SubEmitter".
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    // With either of the two lowest flag bits: the property panel (21 rows,
    // the two lists last); else a tree view of the emitter and the group in
    // which the panel of the selected node is shown.
    void createGUI(CGUICreator* creator, int a, int flags) override;

    void setActive(float v);
    float getActive(CalcContext* c);
    void setSize(const CVector3& v);
    CVector3 getSize(CalcContext* c);
    void setBounce(float v);
    float getBounce(CalcContext* c);
    void setLifeTime(float v);
    float getLifeTime(CalcContext* c);
    void setNumber(float v);
    float getNumber(CalcContext* c);
    void setVelocity(float v);
    float getVelocity(CalcContext* c);
    void setWeight(float v);
    float getWeight(CalcContext* c);
    void setAngularSpeed(float v);
    float getAngularSpeed(CalcContext* c);
    void setScal(float v);
    float getScal(CalcContext* c);
    void setMotionRandomness(float v);
    float getMotionRandomness(CalcContext* c);
    void setVisibility(float v);
    float getVisibility(CalcContext* c);
    void setMixColorStrength(float v);
    float getMixColorStrength(CalcContext* c);
    void setEmissionAngle(float v);
    float getEmissionAngle(CalcContext* c);
    void setMixColor(const CVector4& v);
    CVector4 getMixColor(CalcContext* c);
    void setGlobalLocalPositionMixFactor(float v);
    float getGlobalLocalPositionMixFactor(CalcContext* c);

    // The emitter's AngularSpeed, Bounce, LifeTime, MotionRandomness, Size,
    // Velocity and Weight; colour factors 1.
    ParticleParameters getParameterFactors(CalcContext* c);

    // --- members
    double getPreTime() const { return m_preTime.get(); }
    bool getSprite() const { return m_sprite.get(); }
    bool getInLocalCoordinateSystem() const { return m_inLocalCoordinateSystem.get(); }
    TParticleCombineMode getCombiner() const { return m_combiner.get(); }
    void setPreTime(double seconds);
    void setSprite(bool on);
    void setInLocalCoordinateSystem(bool on);
    void setCombiner(TParticleCombineMode mode);

    // --- the description list (null entries only come from damaged
    // documents). add/insert refuse null and out-of-range indices (false).
    CParticleDescription* getParticleDescription(int index) const;
    int getParticleDescriptionCount() const { return m_descriptions.getCount(); }
    int indexOfParticleDescription(CParticleDescription* d) const;
    bool addParticleDescription(CParticleDescription* d);
    bool insertParticleDescription(int index, CParticleDescription* d);
    bool removeParticleDescription(int index);
    void removeParticleDescription(CParticleDescription* d);
    void clearParticleDescriptions();
    CReferenceList<CParticleDescription>* getParticleDescriptions() { return &m_descriptions; }

    // --- the sub-emitter list, the same rules
    CSubEmitter* getSubEmitter(int index) const;
    int getSubEmitterCount() const { return m_subEmitters.getCount(); }
    int indexOfSubEmitter(CSubEmitter* s) const;
    bool addSubEmitter(CSubEmitter* s);
    bool insertSubEmitter(int index, CSubEmitter* s);
    bool removeSubEmitter(int index);
    void removeSubEmitter(CSubEmitter* s);
    void clearSubEmitters();
    CReferenceList<CSubEmitter>* getSubEmitters() { return &m_subEmitters; }

    ParticleChain& liveParticles() { return m_live; }

private:
    CWatchedValue<double> m_preTime;
    CWatchedValue<bool> m_sprite;
    CWatchedValue<bool> m_inLocalCoordinateSystem;
    CWatchedValue<TParticleCombineMode> m_combiner;
    CReferenceList<CParticleDescription> m_descriptions;
    CReferenceList<CSubEmitter> m_subEmitters;
    ParticleChain m_live;
    bool m_inTraversal = false;
};

class CSubEmitter : public BaseViewerContainer {
public:
    // A new description and a new emitter, stored through the watched
    // references.
    CSubEmitter();
    ~CSubEmitter() override;

    static SCode typeCode() { return SCode(10); }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"CSubEmitter"); }
    ClassDescription* getClassDescription() override { return getStaticClassDescription(); }
    static ClassDescription* getStaticClassDescription();
    // The viewer's traversal, then the description, then the emitter.
    void deleteMe(CQelOB* info) override;
    // Only the viewer part (no "Parent", no "Child"), then
    // "ParticleDescription" and "Emitter".
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;
    // With either of the two lowest flag bits: the reference rows
    // "ParticleDescription" and "Emitter"; else the tree view as an emitter's.
    void createGUI(CGUICreator* creator, int a, int flags) override;

    CParticleDescription* getParticleDescription() const { return m_description.get(); }
    CEmitter* getEmitter() const { return m_emitter.get(); }
    // The held object again: nothing. Otherwise recorded and replaced.
    void setParticleDescription(CParticleDescription* d);
    void setEmitter(CEmitter* e);
    qel_refptr<CParticleDescription>* descriptionMember() { return m_description.member(); }
    qel_refptr<CEmitter>* emitterMember() { return m_emitter.member(); }

private:
    CWatchedReference<CParticleDescription> m_description;
    CWatchedReference<CEmitter> m_emitter;
    bool m_inTraversal = false;
};

// The particle system's one-value graph node: "Value" (float, 1).
class CAnimationSource : public BaseViewer {
public:
    CAnimationSource();

    static SCode typeCode() { return SCode(3); }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"CAnimationSource"); }
    ClassDescription* getClassDescription() override { return getStaticClassDescription(); }
    static ClassDescription* getStaticClassDescription();

    void setValue(float v);
    float getValue(CalcContext* c);
};
