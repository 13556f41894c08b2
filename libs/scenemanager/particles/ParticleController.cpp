/*
 * Spawns, simulates and renders the particles of emitters in fixed time steps. Each step first
 * ages the live particles, then walks the sources of the access object and lets their emitters
 * spawn new ones. A particle sits in the live chain, its emitter's chain and its description's
 * chain at once, and retiring takes it out of all three before it goes to the pool. A particle may
 * carry a child emitter, so simulation and emission call each other recursively; calculation
 * contexts are therefore kept per depth, and the shared walk pointer and spawn values are saved
 * and restored around nested use.
 */
#include "particles/ParticleController.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "animation/AnimationContext.h"
#include "io/ClassRegistry.h"
#include "math/Noise.h"
#include "particles/ParticleDescription.h"

QEL_REGISTER_CLASS(CParticleAccess, CParticleAccess::typeCode());

namespace {

using LinksOf = CParticle::Links CParticle::*;

// The links argument picks which of the particle's link sets is used, so one function serves all
// chains. The particle must not be in a chain through that set yet; live chain and pool share
// controllerLinks, so it has to leave one before it enters the other.
void pushBack(ParticleChain& chain, CParticle* p, LinksOf links)
{
    CParticle::Links& l = p->*links;
    l.next = nullptr;
    l.previous = chain.last;
    l.member = true;
    if (chain.last)
        (chain.last->*links).next = p;
    else
        chain.first = p;
    chain.last = p;
    ++chain.count;
}

void pushFront(ParticleChain& chain, CParticle* p, LinksOf links)
{
    CParticle::Links& l = p->*links;
    l.previous = nullptr;
    l.next = chain.first;
    l.member = true;
    if (chain.first)
        (chain.first->*links).previous = p;
    else
        chain.last = p;
    chain.first = p;
    ++chain.count;
}

// The chain must be the one that holds the particle. The member flag is needed because the only
// element of a chain has two null links, just like an unlinked particle; without the test,
// unlinking an outsider would empty the chain's ends and lose its elements.
void unlink(ParticleChain& chain, CParticle* p, LinksOf links)
{
    CParticle::Links& l = p->*links;
    if (!l.member)
        return;
    if (l.previous)
        (l.previous->*links).next = l.next;
    else
        chain.first = l.next;
    if (l.next)
        (l.next->*links).previous = l.previous;
    else
        chain.last = l.previous;
    l.next = l.previous = nullptr;
    l.member = false;
    --chain.count;
}

CVector4 mulComponents(const CVector4& a, const CVector4& b)
{
    return CVector4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

// The strength is not clamped: 0 gives base, 1 gives mix, and 0.25 between 0.2 and 1.0 gives 0.4.
// Alpha is mixed like the colours.
CVector4 mixColour(const CVector4& base, const CVector4& mix, float s)
{
    return CVector4(base.x + (mix.x - base.x) * s, base.y + (mix.y - base.y) * s, base.z + (mix.z - base.z) * s,
                    base.w + (mix.w - base.w) * s);
}

} // namespace

CParticle::CParticle() = default;
CParticle::~CParticle() = default;

// Lets the outermost walk or emission keep over-life values, from nothing.
struct CParticleController::KeepOverLifeValues {
    // An inner object finds the flag set or the depth above 0 and does nothing, so it cannot end
    // the outer one's keeping early. Forgetting at both ends limits the values to one walk, so
    // that changes made to a description or emitter between walks are seen.
    explicit KeepOverLifeValues(CParticleController* c)
        : controller(c), outermost(c->m_simulationDepth == 0 && !c->m_overLifeActive)
    {
        if (outermost) {
            c->forgetOverLifeValues();
            c->m_overLifeActive = true;
        }
    }
    ~KeepOverLifeValues()
    {
        if (outermost) {
            controller->forgetOverLifeValues();
            controller->m_overLifeActive = false;
        }
    }
    CParticleController* controller;
    bool outermost;
};

// The calculation context points at its sibling, so the pair must not move. The controller holds
// each pair through a unique_ptr, which leaves addresses unchanged when the vector grows while
// outer levels are still using theirs.
struct CParticleController::SimulationContext {
    SimulationContext() { calc.setContext(&animation); }
    CalcContext calc;
    CAnimationContext animation;
};

CParticleController::CParticleController() = default;

// The particles are released while all members still exist, because letting go of a child emitter
// can lead back into retireParticle.
CParticleController::~CParticleController()
{
    releaseAll();
    m_renderer = nullptr;
    m_access = nullptr;
}

// The live chain goes first because retiring moves particles into the pool, which the second loop
// empties. Both loops read the head again each time, since one retirement can take further
// particles with it.
void CParticleController::releaseAll()
{
    while (CParticle* p = m_live.first)
        retireParticle(p);
    while (CParticle* p = m_pool.first) {
        unlink(m_pool, p, &CParticle::controllerLinks);
        p->decRef();
    }
}

CalcContext* CParticleController::emissionContext()
{
    static CalcContext* context = [] {
        auto* c = new CalcContext();
        c->incRef(); // kept for the life of the process
        return c;
    }();
    return context;
}

// Opens one level of simulation; each call must be paired with leaveSimulation, which the callers
// ensure with a small guard object. A level's context is built on first use and reused afterwards.
inline CParticleController::SimulationContext* CParticleController::enterSimulation()
{
    if (m_simulationDepth >= static_cast<int>(m_simulation.size())) [[unlikely]]
        m_simulation.push_back(std::make_unique<SimulationContext>());
    SimulationContext* sc = m_simulation[static_cast<size_t>(m_simulationDepth++)].get();
    sc->calc.m_depth = 0;
    return sc;
}

// The value depends on the counter alone, so setting the counter back repeats the sequence.
// Counting in unsigned arithmetic lets it wrap from the largest to the smallest integer without
// undefined overflow.
float CParticleController::nextRandom()
{
    m_randomCounter = static_cast<int32_t>(static_cast<uint32_t>(m_randomCounter) + 1u);
    return noise1D(m_randomCounter);
}

// Takes the particle that has been in the pool longest, along with the reference the pool held. It
// comes back in no chain and with values of its former life, which spawnParticle must overwrite.
CParticle* CParticleController::acquireParticle()
{
    CParticle* p = m_pool.first;
    if (p) {
        unlink(m_pool, p, &CParticle::controllerLinks);
    } else {
        p = new CParticle();
        p->incRef(); // the controller's
    }
    p->retired = false;
    p->controller = this;
    return p;
}

// Can be called twice, and also for a particle that was never linked: the retired flag stops a
// repeat, and unlink ignores chains the particle is not in.
void CParticleController::retireParticle(CParticle* p)
{
    if (!p || p->retired)
        return;
    // If the particle due next in a running walk dies, the walk must step past it now; its link is
    // cleared just below and would later lead into the pool.
    if (p == m_walkNext)
        m_walkNext = p->controllerLinks.next;
    unlink(m_live, p, &CParticle::controllerLinks);
    if (p->emitter)
        unlink(p->emitter->liveParticles(), p, &CParticle::emitterLinks);
    if (p->description)
        unlink(p->description->liveParticles(), p, &CParticle::descriptionLinks);
    // Set before the child emitter is released, so that a call coming back for this particle
    // returns at once.
    p->retired = true;
    p->emitter = nullptr;
    p->description = nullptr;
    // Releasing the child emitter may destroy it, which retires the
    // particles it spawned; this particle is out of every list by now.
    qel_refptr<CEmitter> child = std::move(p->childEmitter);
    if (child)
        forgetOverLifeValues(); // its last release may destroy descriptions the kept values name
    // A full pool gives up the controller's reference, which may delete the particle, so it must
    // not be touched after this.
    if (m_pool.count < kPoolLimit)
        pushBack(m_pool, p, &CParticle::controllerLinks);
    else
        p->decRef();
}

void CParticleController::spawnParticle(CEmitter* emitter, const ParticleEmissionPoint& point,
                                        CParticleDescription* description, CEmitter* child, CalcContext* context)
{
    // At the particle limit the spawn is dropped silently. Only linked particles count, so one
    // still in the middle of its own spawn is not included.
    if (!emitter || !description || m_live.count >= m_maxParticles)
        return;
    CVector3 position = point.position;
    // With an access object the position is read for each particle; child emitters pass none and
    // use the point's own position.
    if (point.access) {
        float floats[4];
        int32_t word = 0;
        point.access->getTransform(position, floats, word);
    }
    // acquireParticle gives the controller's reference; the local one keeps
    // the particle while a death in its own spawn may free it.
    qel_refptr<CParticle> p(acquireParticle());
    SpawnValues own;
    SpawnValues* values = m_spawnValues;
    // The values shared by the running emission count are used only if they belong to the same
    // description, emitter and context. A burst of 50 particles then evaluates them once instead
    // of 50 times.
    if (!values || values->description != description || values->emitter != emitter || values->context != context)
        values = &own;
    if (!values->valid) {
        // Read in the order of the fields below.
        values->parameters = description->getParameters(context) * emitter->getParameterFactors(context);
        values->colour = description->getColor(context);
        values->startAngle = description->getStartAngle(context);
        values->valid = true;
    }
    p->parameters = values->parameters;
    p->age = 0.0f;
    p->position = position;
    // The draws stay in separate statements so that their order is fixed. With r1 = 0.1 and r2 =
    // 0.2 the vector (0.3, 0.4) has length 0.5 and becomes (0.6, 0.8); a vector of almost no
    // length is left as it is to avoid dividing by nearly zero.
    const float r1 = nextRandom();
    const float r2 = nextRandom();
    CVector3 direction(0.5f - r2, 0.5f - r1, 0.0f);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (length >= 0.00001f)
        direction = CVector3(direction.x / length, direction.y / length, 0.0f);
    p->direction = direction;
    p->colour = values->colour;
    p->angle = values->startAngle;
    p->description = description;
    p->childEmitter = child;
    p->emitter = emitter;
    // A step of no time applies the over-life factors and the mix colour, so the particle already
    // looks right if it is drawn before its first real step.
    simulateParticle(p.get(), 0.0);
    if (p->retired)
        return; // died in its own spawn (negative life time): never linked
    // Linked only once it has survived. It joins the back of the live chain, so a particle spawned
    // by a child emitter during updateParticles can still be visited in that same walk.
    pushFront(emitter->liveParticles(), p.get(), &CParticle::emitterLinks);
    pushFront(description->liveParticles(), p.get(), &CParticle::descriptionLinks);
    pushBack(m_live, p.get(), &CParticle::controllerLinks);
}

void CParticleController::computeEmitCount(double dt, CEmitter* emitter, const ParticleEmissionPoint& point,
                                           CalcContext* context, CParticleDescription* description,
                                           CEmitter* child, float factor)
{
    const float n = static_cast<float>(dt * static_cast<double>(description->getNumber(context)) * factor);
    // The spawns below share what they read; a nested emission count (a
    // sub-emitter of a spawned particle) has its own.
    SpawnValues values;
    values.description = description;
    values.emitter = emitter;
    values.context = context;
    SpawnValues* const outer = m_spawnValues;
    // Points at a local variable, so the guard below must put the outer value back on each way
    // out, or the member would dangle.
    m_spawnValues = &values;
    struct Restore {
        CParticleController* c;
        SpawnValues* outer;
        ~Restore() { c->m_spawnValues = outer; }
    } restore{this, outer};
    // "while n > 1: spawn, n = n - 1" as a count; never more spawns than the
    // particle limit lets through.
    float rest = n;
    // For n = 2.4 two particles spawn and 0.4 is left for the draw below; for n = 3 two spawn and
    // the rest is 1. The rest is computed from the uncapped count, so the particle limit does not
    // alter it. A NaN fails both comparisons and spawns nothing.
    if (n > 1.0f) {
        const double whole = std::ceil(static_cast<double>(n)) - 1.0;
        const double limit = static_cast<double>(std::max(m_maxParticles, 0));
        const int32_t spawns = whole >= limit ? static_cast<int32_t>(limit) : static_cast<int32_t>(whole);
        rest = static_cast<float>(static_cast<double>(n) - whole);
        for (int32_t i = 0; i < spawns; ++i)
            spawnParticle(emitter, point, description, child, context);
    }
    // Drawn even when nothing can spawn, so the random sequence advances here once per call.
    const float r = nextRandom();
    if (rest > r)
        spawnParticle(emitter, point, description, child, context);
}

void CParticleController::emitFromEmitter(double dt, CEmitter* emitter, const ParticleEmissionPoint& point)
{
    if (!emitter)
        return;
    // Spawning can retire the particle that owns this emitter; the reference keeps the emitter
    // alive until the loops are done.
    qel_refptr<CEmitter> keep(emitter);
    CalcContext* context = emissionContext();
    // Written as a negation so that NaN counts as inactive. Emitters with a sprite spawn nothing
    // here; drawPreviews shows them instead.
    if (!(emitter->getActive(context) > 0.5f) || emitter->getSprite())
        return;
    const float factor = emitter->getNumber(context);
    for (int i = 0; i < emitter->getParticleDescriptionCount(); ++i)
        if (CParticleDescription* d = emitter->getParticleDescription(i))
            computeEmitCount(dt, emitter, point, context, d, nullptr, factor);
    // The particles belong to this emitter, but each also carries the sub-emitter's own emitter as
    // its child and feeds it during its simulation.
    for (int i = 0; i < emitter->getSubEmitterCount(); ++i) {
        CSubEmitter* s = emitter->getSubEmitter(i);
        if (s && s->getParticleDescription() && s->getEmitter())
            computeEmitCount(dt, emitter, point, context, s->getParticleDescription(), s->getEmitter(), factor);
    }
}

void CParticleController::simulateParticle(CParticle* p, double dt)
{
    SimulationContext* sc = enterSimulation();
    struct Leave {
        CParticleController* c;
        ~Leave() { c->leaveSimulation(); }
    } leave{this};
    CalcContext* context = &sc->calc;
    p->age += static_cast<float>(dt);
    sc->animation.setTime(p->age);
    CParticleDescription* description = p->description;
    if (!description || !p->emitter) {
        retireParticle(p);
        return;
    }
    // The outermost simulation keeps what it evaluated for the next particle
    // of the same description, emitter and age.
    OverLifeValues* kept = m_overLifeActive && m_simulationDepth == 1 ? &m_overLife : nullptr;
    // The ages are compared exactly, which works because particles born in the same step add up
    // the same time steps. The mix colour is left out here and filled in on first need.
    if (kept && !(kept->valid && kept->description == description && kept->emitter == p->emitter &&
                  kept->age == p->age)) {
        kept->valid = false;
        kept->factors = description->getOverLifeFactors(context);
        kept->description = description;
        kept->emitter = p->emitter;
        kept->age = p->age;
        kept->hasMix = false;
        kept->valid = true;
    }
    std::optional<ParticleParameters> fresh;
    if (!kept)
        fresh.emplace(description->getOverLifeFactors(context));
    const ParticleParameters& factors = kept ? kept->factors : *fresh;
    // The limit is a product: a life time of 2 with a factor of 0.5 ends past age 1. A life time
    // of 0 survives the spawn, since 0 > 0 is false, and ends in the next step.
    if (p->age > factors.lifeTime * p->parameters.lifeTime) {
        retireParticle(p);
        return;
    }
    // The child emits from where the particle stands before this step's motion, over the same time
    // step.
    if (CEmitter* child = p->childEmitter.get()) {
        // From here on this particle evaluates its mix colour itself and no longer writes to the
        // kept values.
        forgetOverLifeValues();
        kept = nullptr;
        ParticleEmissionPoint point;
        point.position = p->position;
        point.floats[0] = p->colour.x;
        point.floats[1] = p->colour.y;
        point.floats[2] = p->colour.z;
        point.floats[3] = p->colour.w;
        emitFromEmitter(dt, child, point);
        sc->animation.setTime(p->age); // a nested simulation used its own context
    }
    const float step = static_cast<float>(dt);
    const float speed = step * p->parameters.velocity * factors.velocity;
    p->position = p->position + p->direction * speed;
    // An aligned particle takes its angle from its direction, measured from the y axis: 0 degrees
    // along +y, 90 along +x. Its angular speed is then not used.
    if (description->getKeepAligntoDirection())
        p->angle = std::atan2(p->direction.x, p->direction.y) * 180.0f / 3.1415927f;
    else
        p->angle += step * p->parameters.angularSpeed * factors.angularSpeed;
    CVector4 mix;
    float strength;
    if (kept && kept->hasMix) {
        mix = kept->mix;
        strength = kept->strength;
    } else {
        mix = p->emitter->getMixColor(context);
        strength = p->emitter->getMixColorStrength(context);
        if (kept) {
            kept->mix = mix;
            kept->strength = strength;
            kept->hasMix = true;
        }
    }
    // Built from the spawn parameters each time rather than from the last colour, so factors and
    // mixing do not pile up over the steps.
    p->colour = mixColour(mulComponents(p->parameters.colour, factors.colour), mix, strength);
    // One draw moves all three axes by the same amount, so the jitter runs along a diagonal: dt =
    // 0.02, r = 0.75 and m = 10 shift each by 0.1. Without randomness no draw is used.
    const float m = p->parameters.motionRandomness * factors.motionRandomness;
    if (m != 0.0f) {
        const float r = nextRandom();
        const float j = 2.0f * static_cast<float>(dt * (r - 0.5f) * m);
        p->position = CVector3(p->position.x + j, p->position.y + j, p->position.z + j);
    }
}

void CParticleController::updateParticles(double dt)
{
    if (!std::isfinite(dt))
        return;
    // A walk started inside another one would overwrite the pointer, so the outer position is
    // saved and put back at the end.
    CParticle* const outer = m_walkNext;
    const KeepOverLifeValues keep(this);
    CParticle* p = m_live.first;
    while (p) {
        // Read before the simulation, because a dying particle's links are reused by the pool. It
        // is held in a member so that retireParticle can correct it.
        m_walkNext = p->controllerLinks.next;
        // The walk follows links: fetch the next particle while this one is
        // simulated (it is not needed before).
        if (m_walkNext)
            for (size_t line = 0; line < sizeof(CParticle); line += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(m_walkNext) + line);
        simulateParticle(p, dt);
        p = m_walkNext;
    }
    m_walkNext = outer;
}

bool CParticleController::hasSources()
{
    if (!m_access)
        return false;
    // This rewinds the shared access object, so a call in the middle of a walk over the sources
    // would restart that walk.
    m_access->reset();
    return !m_access->atEnd();
}

void CParticleController::emitAt(double dt, CParticleAccess* access)
{
    if (!access)
        return;
    ParticleEmissionPoint point;
    point.access = access;
    const KeepOverLifeValues keep(this);
    if (CEmitter* emitter = access->getEmitter())
        emitFromEmitter(dt, emitter, point);
}

// Old particles move before new ones are spawned, so a new particle gets its first real motion in
// the following step. The local reference keeps the access object alive if the member changes
// meanwhile.
void CParticleController::step(double dt)
{
    qel_refptr<CParticleAccess> access = m_access;
    if (!access)
        return;
    access->reset();
    m_simulatedTime += dt;
    updateParticles(dt);
    for (; !access->atEnd(); access->next())
        emitAt(dt, access.get());
}

void CParticleController::advanceTime(double dt)
{
    // A time step of zero, below zero or NaN is refused, as the loop below could not make progress
    // with it.
    if (!m_access || !std::isfinite(dt) || !(m_timeStep > 0.0))
        return;
    m_accumulatedTime += dt;
    int32_t steps = 0;
    // Time short of a full step stays for the next call: with a step of 0.02, an advance of 0.05
    // runs two steps and leaves about 0.01.
    while (m_simulatedTime + m_timeStep <= m_accumulatedTime) {
        if (steps++ == kMaxStepsPerAdvance || !m_access) {
            m_accumulatedTime = m_simulatedTime; // the backlog is dropped
            break;
        }
        step(m_timeStep);
    }
}

void CParticleController::clearParticles()
{
    while (CParticle* p = m_live.first)
        retireParticle(p);
    m_accumulatedTime = 0.0;
    m_simulatedTime = 0.0;
    // Must come before updateEmitter, whose pre-run already draws from this sequence. The same
    // seed and sources then give the same start again.
    m_randomCounter = m_access ? m_access->getRandomSeed() : 0;
    updateEmitter();
}

// Runs the effect ahead so that it starts out already filled. With pre times 2 and 1 and a step of
// 0.5, the passes have 2, 1.5, 1, 0.5 and 0 remaining; the second emitter joins at the third pass.
// Without any pre time one pass still runs.
void CParticleController::updateEmitter()
{
    qel_refptr<CParticleAccess> access = m_access;
    if (!access)
        return;
    access->reset();
    double longest = 0.0;
    for (; !access->atEnd(); access->next())
        if (CEmitter* e = access->getEmitter())
            if (e->getPreTime() > longest)
                longest = e->getPreTime();
    longest = std::min(longest, kMaxPreTime);
    if (m_timeStep > 0.0) {
        const double steps = std::min(std::floor(longest / m_timeStep), kMaxPreRunSteps);
        for (double i = 0.0; i <= steps; i += 1.0) {
            const double remaining = longest - i * m_timeStep;
            if (remaining < 0.0)
                break;
            updateParticles(m_timeStep);
            access->reset();
            for (; !access->atEnd(); access->next()) {
                CEmitter* e = access->getEmitter();
                if (e && e->getPreTime() >= remaining)
                    emitAt(m_timeStep, access.get());
            }
        }
    }
    // The pre-run does not count as elapsed time, so advanceTime starts without a backlog.
    m_accumulatedTime = 0.0;
    m_simulatedTime = 0.0;
}

// Draws one still picture per description at the source of each emitter that has a sprite. The
// caller must have checked the renderer and the access object, hold references to both and have
// set the animation time.
void CParticleController::drawPreviews(SimulationContext& sc, bool withBitmaps)
{
    CalcContext* context = &sc.calc;
    ParticleRenderRecord record;
    CParticleAccess* access = m_access.get();
    for (access->reset(); !access->atEnd(); access->next()) {
        CEmitter* e = access->getEmitter();
        if (!e || !e->getSprite())
            continue;
        for (int i = 0; i < e->getParticleDescriptionCount(); ++i) {
            CParticleDescription* d = e->getParticleDescription(i);
            if (!d)
                continue;
            record.bitmap = withBitmaps ? d->getBitmap(context) : nullptr;
            const CVector3 a = d->getSizeOverLife(context), b = e->getSize(context), c = d->getSize(context);
            record.size = CVector3(a.x * b.x * c.x, a.y * b.y * c.y, a.z * b.z * c.z);
            record.position = access->getPosition();
            const CVector4 colour = mulComponents(d->getColorOverLife(context), d->getColor(context));
            record.colour = mixColour(colour, e->getMixColor(context), e->getMixColorStrength(context));
            record.angle = d->getStartAngle(context);
            m_renderer->renderParticle(record);
        }
    }
}

void CParticleController::renderParticles(bool withBitmaps)
{
    if (!m_renderer || !m_access)
        return;
    qel_refptr<CParticleRenderer> renderer = m_renderer;
    qel_refptr<CParticleAccess> access = m_access;
    SimulationContext* sc = enterSimulation();
    struct Leave {
        CParticleController* c;
        ~Leave() { c->leaveSimulation(); }
    } leave{this};
    CAnimationContext& animation = sc->animation;
    animation.setTime(m_simulatedTime);
    SIntBox6 box;
    box.v[0] = box.v[1] = box.v[2] = 0;
    box.v[3] = 64;
    box.v[4] = 64;
    box.v[5] = 1;
    animation.setBoxA(box);
    animation.setBoxB(box);
    animation.setFlagA(true);

    drawPreviews(*sc, withBitmaps);

    ParticleRenderRecord record;
    record.size = CVector3(16.0f, 16.0f, 16.0f);
    // The next link is read after the renderer returns, so the renderer must not retire particles.
    for (CParticle* p = m_live.first; p; p = p->controllerLinks.next) {
        record.position = p->position;
        record.colour = p->colour;
        record.angle = p->angle;
        // The bitmap is evaluated through this context, so the time has to be the particle's own
        // age.
        animation.setTime(p->age);
        record.bitmap = withBitmaps && p->description ? p->description->getBitmap(&sc->calc) : nullptr;
        renderer->renderParticle(record);
    }
    // The context is reused by later simulations at this depth, so the boxes and the flag set for
    // rendering are put back.
    animation.setBoxA(SIntBox6());
    animation.setBoxB(SIntBox6());
    animation.setFlagA(false);
}

// ---------------------------------------------------------------------------

namespace scenemanager {

CSceneParticleRenderer::CSceneParticleRenderer(DeferredPainter* painter) : m_painter(painter) {}
CSceneParticleRenderer::~CSceneParticleRenderer() = default;

// Only the first two size components reach the billboard; without a painter nothing is drawn.
void CSceneParticleRenderer::renderParticle(const ParticleRenderRecord& record)
{
    if (m_painter)
        m_painter->addBillboard(record.material.get(), nullptr, 0, record.position, record.size.x, record.size.y,
                                record.angle, record.colour);
}

} // namespace scenemanager
