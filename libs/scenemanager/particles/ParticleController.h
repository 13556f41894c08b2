// The particle controller: keeps the live particles of particle effects,
// spawns them from the emitters and descriptions of ParticleDescription.h,
// moves, turns, colours and ages them, lets particles emit particles through
// sub-emitters and hands every live particle to a particle renderer.
//
// Emission sources come from an access (CParticleAccess, an iterator over
// sources, each an emitter and a place). Time advances in fixed steps of
// 0.05 s as a single-precision constant (advanceTime, with emission) or by
// any interval (updateParticles, motion only). Random numbers are the
// lattice noise of a counter, so an effect replays identically for the same
// seed and counter, and the game's random sequence is never touched.
//
// Limits and hostile input (effect documents come from outside):
// - the live count is capped by the maximum particle count; an emission
//   count is computed as an integer and never asks for more spawns than that
//   limit, whatever "Number" says (1e9, infinite, NaN);
// - advanceTime ignores a time that is not finite and runs at most
//   kMaxStepsPerAdvance fixed steps per call (10 s of the default step; the
//   rest of a longer time is dropped), so a stalled frame never runs
//   thousands of steps; without an access, or with a time step that is not
//   positive, it returns at once; updateParticles ignores a time that is not
//   finite; the pre-run runs at most 20000 steps;
// - a particle that dies in its own spawn (negative life time) is never
//   linked and goes straight back to the pool;
// - sources without an emitter, null list entries and sub-emitters without
//   a description or an emitter are skipped;
// - a retirement during the walk of updateParticles (a child emitter whose
//   last holder died retires its own particles) never leaves the walk on a
//   retired particle.
// Released particles wait in a pool (at most kPoolLimit) and are reused;
// the evaluation contexts of the simulation are kept by the controller, so
// steady emission allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "particles/DeferredMaterial.h"
#include "particles/DeferredPainter.h"

// The descriptions and emitters are in ParticleDescription.h (which includes
// this header); this one stays free of the viewer model so that the scene
// manager's paint slots can include it.
class CalcContext;
class CEmitter;
class CParticle;
class CParticleController;
class CParticleDescription;

// Thirteen floats: the per-particle parameters, an emitter's factors on them,
// or a description's over-life factors.
struct ParticleParameters {
    CVector3 size;
    CVector4 colour;
    float bounce = 0.0f;
    float lifeTime = 0.0f;
    float weight = 0.0f;
    float motionRandomness = 0.0f;
    float angularSpeed = 0.0f;
    float velocity = 0.0f;

    // Component by component.
    ParticleParameters operator*(const ParticleParameters& o) const;
};

// The live particles that point at one emitter or description: an intrusive
// doubly linked list through one of the particle's link sets (not counted;
// the controller owns the particles).
struct ParticleChain {
    CParticle* first = nullptr;
    CParticle* last = nullptr;
    int32_t count = 0;
};

// Takes every particle of the chain out of its controller (pool or freed).
void retireChainParticles(ParticleChain& chain);


// One particle. Owned by its controller (live list or pool, one reference);
// the emitter's and the description's lists only link it.
class CParticle : public ReferenceQelOB {
public:
    CParticle();
    ~CParticle() override;
    struct Links {
        CParticle* next = nullptr;
        CParticle* previous = nullptr;
        bool member = false;
    };
    Links controllerLinks;
    Links emitterLinks;
    Links descriptionLinks;
    CVector3 position;
    CVector3 direction;
    float angle = 0.0f;
    CVector4 colour;
    float age = 0.0f;
    ParticleParameters parameters;
    CEmitter* emitter = nullptr;                 // not counted: it retires the particle when it goes
    qel_refptr<CEmitter> childEmitter;           // the particle emits from it
    CParticleDescription* description = nullptr; // not counted: it retires the particle when it goes
    CParticleController* controller = nullptr;
    bool retired = false; // in the pool (or on its way out)
};

// An iterator over emission sources. The base has no sources.
class CParticleAccess : public ReferenceQelOB {
public:
    static SCode typeCode() { return SCode(4); }
    SCode GetTypeCode() override { return typeCode(); }
    CQelString getClassName() override { return CQelString(u"CParticleAccess"); }
    void xread(CXNode* node, CWriteReadInterface* info) override { xreadIntern(node, info); }
    void xwrite(CXNode* node, CWriteReadInterface* info) override { xwriteIntern(node, info); }

    virtual bool atEnd() { return true; }
    virtual int32_t getRandomSeed() { return 0; }
    virtual CEmitter* getEmitter() { return nullptr; }
    // The controller uses the position only.
    virtual void getTransform(CVector3& position, float floats[4], int32_t& word)
    {
        position = CVector3(0, 0, 0);
        floats[0] = 1.0f;
        floats[1] = 1.0f;
        floats[2] = 0.0f;
        floats[3] = 1.0f;
        word = 0;
    }
    // Where the current source's preview sprites are drawn.
    virtual CVector3 getPosition() { return CVector3(0, 0, 0); }
    virtual void next() {}
    virtual void reset() {}
};

struct ParticleEmissionPoint {
    CVector3 position;
    float floats[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    CParticleAccess* access = nullptr;
};

struct ParticleRenderRecord {
    CVector3 position;
    CVector4 colour;
    CVector3 size;
    float angle = 0.0f;
    int32_t mode = 1;
    ReferenceQelOB* bitmap = nullptr;
    qel_refptr<scenemanager::DeferredMaterial> material;
};

// What a controller draws its particles with; the base draws nothing.
class CParticleRenderer : public ReferenceQelOB {
public:
    virtual void renderParticle(const ParticleRenderRecord& /*record*/) {}
};

class CParticleController : public ReferenceQelOB {
public:
    static constexpr int32_t kPoolLimit = 10000;
    static constexpr int32_t kDefaultMaxParticles = 10000;
    // The most fixed steps one advanceTime runs.
    static constexpr int32_t kMaxStepsPerAdvance = 200;
    // The longest pre-run, in seconds and in steps.
    static constexpr double kMaxPreTime = 1000.0;
    static constexpr double kMaxPreRunSteps = 20000.0;

    CParticleController();
    // Live particles leave their emitters and descriptions and are released,
    // the pool is emptied, then the renderer and the access go.
    ~CParticleController() override;

    CQelString getClassName() override { return CQelString(u"CParticleController"); }

    virtual void spawnParticle(CEmitter* emitter, const ParticleEmissionPoint& point,
                               CParticleDescription* description, CEmitter* child, CalcContext* context);
    virtual void computeEmitCount(double dt, CEmitter* emitter, const ParticleEmissionPoint& point,
                                  CalcContext* context, CParticleDescription* description, CEmitter* child,
                                  float factor);
    virtual bool hasSources();
    // Starts an effect: live particles to the pool, clocks to 0, the random
    // counter to the access's seed (0 without an access), then the pre-run.
    virtual void clearParticles();
    virtual void advanceTime(double dt);
    virtual void step(double dt);
    virtual void updateParticles(double dt);
    virtual void renderParticles(bool withBitmaps);
    virtual void emitAt(double dt, CParticleAccess* access);
    // The pre-run: at most 1000 seconds of the sources' largest PreTime.
    virtual void updateEmitter();
    virtual int32_t getParticleCount() { return m_live.count; }
    virtual float nextRandom();
    virtual void simulateParticle(CParticle* particle, double dt);

    void emitFromEmitter(double dt, CEmitter* emitter, const ParticleEmissionPoint& point);
    CParticle* acquireParticle();
    // Takes the particle out of every list it is in and pools or frees it.
    void retireParticle(CParticle* particle);

    CParticleAccess* getAccess() const { return m_access.get(); }
    void setAccess(CParticleAccess* access) { m_access = access; }
    CParticleRenderer* getRenderer() const { return m_renderer.get(); }
    void setRenderer(CParticleRenderer* renderer) { m_renderer = renderer; }
    void setTimeStep(double step) { m_timeStep = step; }
    double getTimeStep() const { return m_timeStep; }
    int32_t getRandomCounter() const { return m_randomCounter; }
    void setRandomCounter(int32_t counter) { m_randomCounter = counter; }
    double getAccumulatedTime() const { return m_accumulatedTime; }
    void setAccumulatedTime(double t) { m_accumulatedTime = t; }
    double getSimulatedTime() const { return m_simulatedTime; }
    void setSimulatedTime(double t) { m_simulatedTime = t; }
    int32_t getMaxParticles() const { return m_maxParticles; }
    void setMaxParticles(int32_t count) { m_maxParticles = count; }
    int32_t getPoolCount() const { return m_pool.count; }
    // The oldest live particle; follow controllerLinks.next.
    CParticle* getFirstParticle() const { return m_live.first; }

    // The shared emission context (made at first use, kept for the process).
    static CalcContext* emissionContext();

private:
    // A calculation context with an animation context in its slot, one per
    // nesting level of simulateParticle (a sub-emitter's spawn simulates
    // inside the simulation of its parent particle).
    struct SimulationContext;
    SimulationContext* enterSimulation();
    void leaveSimulation() { --m_simulationDepth; }
    void releaseAll();
    void drawPreviews(SimulationContext& sc, bool withBitmaps);

    // The data-flow values a particle reads are a function of its
    // description, its emitter and the evaluation time, and nothing edits
    // them while the controller steps. Particles spawned in one step share all
    // three, so the walk evaluates them once for each run of such particles
    // (outermost simulations only; forgotten when a step or an emission
    // starts and after a sub-emitter emitted).
    struct OverLifeValues {
        bool valid = false;
        bool hasMix = false;
        CParticleDescription* description = nullptr;
        CEmitter* emitter = nullptr;
        float age = 0.0f;
        ParticleParameters factors;
        CVector4 mix;
        float strength = 0.0f;
    };
    // What a spawn reads through the emission context, evaluated once for
    // all spawns of one emission count.
    struct SpawnValues {
        CParticleDescription* description = nullptr;
        CEmitter* emitter = nullptr;
        CalcContext* context = nullptr;
        bool valid = false;
        ParticleParameters parameters;
        CVector4 colour;
        float startAngle = 0.0f;
    };
    void forgetOverLifeValues() { m_overLife.valid = false; }
    struct KeepOverLifeValues;

    qel_refptr<CParticleAccess> m_access;
    qel_refptr<CParticleRenderer> m_renderer;
    double m_timeStep = static_cast<double>(0.05f);
    int32_t m_randomCounter = 0;
    double m_accumulatedTime = 0.0;
    double m_simulatedTime = 0.0;
    int32_t m_maxParticles = kDefaultMaxParticles;
    ParticleChain m_live;
    ParticleChain m_pool;
    std::vector<std::unique_ptr<SimulationContext>> m_simulation;
    int m_simulationDepth = 0;
    // The particle the running walk of updateParticles visits next; a
    // retirement of that particle moves it on.
    CParticle* m_walkNext = nullptr;
    OverLifeValues m_overLife;
    bool m_overLifeActive = false; // a walk or an emission keeps them
    SpawnValues* m_spawnValues = nullptr; // those of the running emission count
};

namespace scenemanager {

// The scene manager's particle renderer: one billboard per particle in the
// deferred painter it was made with (held).
class CSceneParticleRenderer : public CParticleRenderer {
public:
    explicit CSceneParticleRenderer(DeferredPainter* painter);
    ~CSceneParticleRenderer() override;
    DeferredPainter* getPainter() const { return m_painter.get(); }
    // The record's material, no instance, frame 0, width = size.x,
    // height = size.y, the record's angle and colour.
    void renderParticle(const ParticleRenderRecord& record) override;

private:
    qel_refptr<DeferredPainter> m_painter;
};

} // namespace scenemanager
