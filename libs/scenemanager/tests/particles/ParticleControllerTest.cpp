// The particle controller: its random sequence, fixed steps, emission
// counts, limits, pool, simulation, pre-run and drawing, and what happens
// when emitters and descriptions go while their particles live.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "animation/AnimationContext.h"
#include "animation/ValueGenerators.h"
#include "particles/ParticleDescription.h"
#include "particles/PainterFixture.h"

namespace {

// Sources: one per emitter, at the given position.
class ListAccess : public CParticleAccess {
public:
    // One entry per source. A null entry is allowed and stands for a source that has no emitter.
    std::vector<qel_refptr<CEmitter>> emitters;
    CVector3 where;
    int32_t seed = 0;
    // Cursor of the walk over the sources, moved by next and put back by reset.
    int current = 0;

    bool atEnd() override { return current >= static_cast<int>(emitters.size()); }
    int32_t getRandomSeed() override { return seed; }
    // Returns null past the end instead of indexing outside the vector.
    CEmitter* getEmitter() override { return atEnd() ? nullptr : emitters[static_cast<size_t>(current)].get(); }
    void getTransform(CVector3& position, float floats[4], int32_t& word) override
    {
        // The base class goes first to fill the floats and the word; only the position is replaced
        // afterwards, so the base cannot overwrite it.
        CParticleAccess::getTransform(position, floats, word);
        position = where;
    }
    CVector3 getPosition() override { return where; }
    // Has no bound of its own; atEnd compares with >=, so a cursor beyond the end still counts as
    // the end.
    void next() override { ++current; }
    void reset() override { current = 0; }
};

// Keeps a copy of every record in the order of the calls, so tests can check both the contents and
// the drawing order.
class RecordingRenderer : public CParticleRenderer {
public:
    std::vector<ParticleRenderRecord> records;
    void renderParticle(const ParticleRenderRecord& record) override { records.push_back(record); }
};

// A controller with an access over one emitter holding one description.
struct Effect {
    // The fixture holds its own reference to each object. A test that wants an emitter or
    // description to die must therefore clear the field here as well as remove it from its owner.
    qel_refptr<CParticleController> controller = new CParticleController();
    qel_refptr<ListAccess> access = new ListAccess();
    qel_refptr<RecordingRenderer> renderer = new RecordingRenderer();
    qel_refptr<CEmitter> emitter = new CEmitter();
    qel_refptr<CParticleDescription> description = new CParticleDescription();

    Effect()
    {
        // The chain is description in emitter, emitter in access, access in controller. A test can
        // replace one link without rebuilding the others.
        emitter->addParticleDescription(description.get());
        access->emitters.push_back(emitter);
        controller->setAccess(access.get());
        controller->setRenderer(renderer.get());
    }
    // Head of the controller's list, which is its oldest particle; null when none is alive.
    CParticle* first() const { return controller->getFirstParticle(); }
    // A sub-emitter of the emitter whose own emitter has a description; the
    // particles that carry it live 0.2 s.
    qel_refptr<CSubEmitter> addSubEmitter()
    {
        qel_refptr<CSubEmitter> sub = new CSubEmitter();
        sub->getEmitter()->addParticleDescription(new CParticleDescription());
        // 0.2 s is four steps, shorter than the 0.5 s of a default description, so these particles
        // die while others still live.
        sub->getParticleDescription()->setLifeTime(0.2f);
        emitter->addSubEmitter(sub.get());
        return sub;
    }
};

// The step is the float 0.05 widened to double, slightly more than 0.05. Two steps give
// 0.10000000149, so expected times must be built from this constant and not from the literal 0.05.
const double kStep = static_cast<double>(0.05f);

} // namespace

TEST(ParticleController, TheRandomSequenceIsTheNoiseOfTheCounter)
{
    qel_refptr<CParticleController> c = new CParticleController();
    const float expected[] = {0.6515347f, 0.7260090f, 0.9281536f, 0.3218037f};
    // Each call advances the counter by one, so four calls from a new controller leave it at 4.
    for (float e : expected)
        EXPECT_NEAR(c->nextRandom(), e, 1e-7f);
    EXPECT_EQ(c->getRandomCounter(), 4);
    // The counter wraps around instead of overflowing.
    c->setRandomCounter(std::numeric_limits<int32_t>::max());
    c->nextRandom();
    EXPECT_EQ(c->getRandomCounter(), std::numeric_limits<int32_t>::min());
}

TEST(ParticleController, FixedStepsRunWhileTheAccumulatedTimeAllows)
{
    Effect f;
    // Without a description nothing is emitted, so only the clock is tested.
    f.emitter->removeParticleDescription(0);
    // Steps end at 0.05 and 0.10; a third would end at 0.15, beyond the accumulated 0.12, so it
    // waits.
    f.controller->advanceTime(0.12);
    EXPECT_DOUBLE_EQ(f.controller->getSimulatedTime(), 2 * kStep);
    EXPECT_NEAR(f.controller->getSimulatedTime(), 0.10000000149, 1e-11);
    f.controller->advanceTime(0.03);
    EXPECT_DOUBLE_EQ(f.controller->getSimulatedTime(), 2 * kStep) << "0.1000000015 + 0.05 exceeds 0.15";

    // Not finite: ignored. Very long: at most the step cap, the rest dropped.
    f.controller->advanceTime(std::numeric_limits<double>::infinity());
    f.controller->advanceTime(std::nan(""));
    EXPECT_DOUBLE_EQ(f.controller->getSimulatedTime(), 2 * kStep);
    f.controller->advanceTime(1e12);
    EXPECT_DOUBLE_EQ(f.controller->getSimulatedTime(), (2 + CParticleController::kMaxStepsPerAdvance) * kStep);
    // No further step follows, which shows that the time beyond the cap was dropped and not kept
    // as a backlog.
    f.controller->advanceTime(0.01);
    EXPECT_DOUBLE_EQ(f.controller->getSimulatedTime(), (2 + CParticleController::kMaxStepsPerAdvance) * kStep);

    // Without an access the loop does not run (it would never end).
    f.controller->setAccess(nullptr);
    // The time must not even accumulate while there is no access, or it would all be simulated at
    // once when one is set.
    const double accumulated = f.controller->getAccumulatedTime();
    f.controller->advanceTime(1.0);
    EXPECT_EQ(f.controller->getAccumulatedTime(), accumulated);
    // With no access there is no seed to take, so the random counter restarts at 0.
    f.controller->clearParticles();
    EXPECT_EQ(f.controller->getRandomCounter(), 0);
    EXPECT_FALSE(f.controller->hasSources());
}

TEST(ParticleController, TwentyPerSecondSpawnOnePerStepAndTheLimitStopsSpawnAndDraws)
{
    Effect f;
    EXPECT_TRUE(f.controller->hasSources());
    // 20 per second times 0.05 s is one spawn.
    f.controller->step(kStep);
    EXPECT_EQ(f.controller->getParticleCount(), 1);
    EXPECT_EQ(f.controller->getRandomCounter(), 3) << "one draw for the count, two for the direction";
    EXPECT_EQ(f.emitter->liveParticles().count, 1);
    EXPECT_EQ(f.description->liveParticles().count, 1);
    // The spawn direction is a unit vector in the xy plane.
    const CVector3 d = f.first()->direction;
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), 1.0f, 1e-6f);
    EXPECT_EQ(d.z, 0.0f);

    f.controller->setMaxParticles(1);
    // The first particle is only 0.05 s old and still fills the limit of 1, so the new spawn is
    // refused before its direction is drawn: the counter goes from 3 to 4, not to 6.
    f.controller->step(kStep);
    EXPECT_EQ(f.controller->getParticleCount(), 1);
    EXPECT_EQ(f.controller->getRandomCounter(), 4) << "at the limit only the count's draw";

    // "Number" 1e9 (or infinite) asks for no more spawns than the limit.
    for (float number : {1e9f, std::numeric_limits<float>::infinity()}) {
        f.controller->clearParticles();
        // 1e9 per second would ask for about 50 million spawns in one step, and infinity cannot be
        // turned into a count at all. The limit has to cut the number before the spawn loop runs.
        f.controller->setMaxParticles(500);
        f.description->setNumber(number);
        f.controller->step(kStep);
        EXPECT_EQ(f.controller->getParticleCount(), 500) << number;
    }
    // NaN fails every comparison, so a clamp alone need not catch it; the result must be no spawn.
    f.description->setNumber(std::nan(""));
    f.controller->clearParticles();
    f.controller->step(kStep);
    EXPECT_EQ(f.controller->getParticleCount(), 0);
}

TEST(ParticleController, ParticlesLiveWhileTheAgeEqualsTheLifeTimeAndGoToAPoolOfTenThousand)
{
    Effect f;
    f.controller->step(kStep); // age 0.05 of 0.5 after the next update
    ASSERT_EQ(f.controller->getParticleCount(), 1);
    // Starting from exactly 0, the update by 0.5 lands exactly on the life time, as 0.5 has an
    // exact float value. An age built up from steps of 0.05 might miss it.
    f.first()->age = 0.0f;
    f.controller->updateParticles(0.5);
    EXPECT_EQ(f.controller->getParticleCount(), 1) << "age equal to the life time";
    // The smallest excess over the life time retires the particle. It moves to the pool, and the
    // emitter's count drops with it.
    f.controller->updateParticles(0.001);
    EXPECT_EQ(f.controller->getParticleCount(), 0);
    EXPECT_EQ(f.controller->getPoolCount(), 1);
    EXPECT_EQ(f.emitter->liveParticles().count, 0);
    // No particle is alive here, so this only shows that a NaN time passes through the empty walk.
    f.controller->updateParticles(std::nan(""));

    // 10001 released: the pool keeps 10000, the last is freed (ASan sees it).
    f.controller->setMaxParticles(10001);
    f.description->setNumber(1e9f);
    f.controller->step(kStep);
    ASSERT_EQ(f.controller->getParticleCount(), 10001);
    EXPECT_EQ(f.controller->getPoolCount(), 0) << "the pooled one was reused";
    f.emitter->removeParticleDescription(0); // the pre-run of clearParticles emits nothing then
    f.controller->clearParticles();
    EXPECT_EQ(f.controller->getParticleCount(), 0);
    EXPECT_EQ(f.controller->getPoolCount(), CParticleController::kPoolLimit);
}

TEST(ParticleController, ANegativeLifeTimeDiesInItsSpawnUnlinked)
{
    Effect f;
    // A new particle has age 0, which already exceeds -1. It must go to the pool within the spawn
    // and leave no entry in the lists of the emitter or the description.
    f.description->setLifeTime(-1.0f);
    f.controller->step(kStep);
    EXPECT_EQ(f.controller->getParticleCount(), 0);
    EXPECT_EQ(f.controller->getPoolCount(), 1);
    EXPECT_EQ(f.emitter->liveParticles().count, 0);
    EXPECT_EQ(f.description->liveParticles().count, 0);
}

TEST(ParticleController, TheMixColourStrengthBlendsTowardsTheMixColour)
{
    struct Case {
        float strength;
        CVector4 expected;
    } cases[] = {{0.0f, CVector4(0.5f, 0.25f, 0.5f, 1.0f)}, {1.0f, CVector4(0.0f, 0.0f, 1.0f, 1.0f)}};
    // The strength blends linearly from the particle's own colour to the mix colour. Colour times
    // over-life colour is (0.5 * 1, 0.5 * 0.5, 0.5 * 1, 1) = (0.5, 0.25, 0.5, 1), which strength 0
    // leaves alone and strength 1 replaces entirely.
    for (const Case& c : cases) {
        // A new effect for each case, so the first particle is one spawned with that case's
        // strength.
        Effect f;
        f.description->setColor(CVector4(0.5f, 0.5f, 0.5f, 1.0f));
        f.description->setColorOverLife(CVector4(1.0f, 0.5f, 1.0f, 1.0f));
        f.emitter->setMixColor(CVector4(0.0f, 0.0f, 1.0f, 1.0f));
        f.emitter->setMixColorStrength(c.strength);
        f.controller->step(kStep);
        ASSERT_NE(f.first(), nullptr);
        EXPECT_EQ(f.first()->colour, c.expected) << c.strength;
    }
}

TEST(ParticleController, MotionTurningAndAlignment)
{
    Effect f;
    f.description->setAngularSpeed(90.0f);
    f.description->setStartAngle(10.0f);
    f.controller->step(kStep);
    CParticle* p = f.first();
    ASSERT_NE(p, nullptr);
    // The angle is still the start angle, so a particle does not turn in the step that spawns it.
    EXPECT_EQ(p->angle, 10.0f);
    // Replaces the random spawn direction, so the distance can be computed: 16 * 0.25 = 4 along x.
    p->direction = CVector3(1, 0, 0);
    p->position = CVector3(0, 0, 0);
    f.controller->updateParticles(0.25);
    EXPECT_NEAR(p->position.x, 4.0f, 1e-5f) << "velocity 16";
    // 90 degrees per second for 0.25 s adds 22.5 degrees.
    EXPECT_NEAR(p->angle, 10.0f + 22.5f, 1e-4f);

    f.description->setKeepAligntoDirection(true);
    struct Case {
        CVector3 direction;
        float angle;
    } cases[] = {{CVector3(0, 1, 0), 0.0f}, {CVector3(1, 0, 0), 90.0f}};
    for (const Case& c : cases) {
        p->direction = c.direction;
        // A time of 0 rules out movement and turning, so the angle comes from the direction alone.
        // It is 0 along +y and grows towards +x, and it replaces the earlier 32.5 degrees instead
        // of adding to it.
        f.controller->simulateParticle(p, 0.0);
        EXPECT_NEAR(p->angle, c.angle, 1e-4f);
    }

    // Jitter moves x, y and z by one value and draws one number.
    p->parameters.motionRandomness = 8.0f;
    const int32_t counter = f.controller->getRandomCounter();
    const CVector3 before = p->position;
    // With no direction the velocity contributes nothing, and the whole displacement is jitter.
    p->direction = CVector3(0, 0, 0);
    f.controller->simulateParticle(p, 0.1);
    EXPECT_EQ(f.controller->getRandomCounter(), counter + 1);
    const float j = p->position.x - before.x;
    EXPECT_NEAR(p->position.y - before.y, j, 1e-6f);
    EXPECT_NEAR(p->position.z - before.z, j, 1e-6f);
    // The jitter is bounded by randomness times time, 8 * 0.1 = 0.8, in either direction.
    EXPECT_LE(std::fabs(j), 0.8f);
}

TEST(ParticleController, ThePreRunStartsEachSourceAtItsPreTimeAndResetsTheClocks)
{
    Effect f;
    f.emitter->setPreTime(0.1);
    qel_refptr<CEmitter> late = new CEmitter();
    late->addParticleDescription(f.description.get());
    f.access->emitters.push_back(late);
    f.access->emitters.push_back(nullptr); // a source without an emitter is skipped
    // The pre-run starts the random counter from this seed, so the final count shows both the
    // reset and the draws made.
    f.access->seed = 7;
    f.controller->clearParticles();
    // Steps at remaining 0.1 and 0.05: the first source emits twice, the
    // second (PreTime 0) never (0.05 > 0 and 0.1 - 2 steps < 0).
    EXPECT_EQ(f.emitter->liveParticles().count, 2);
    EXPECT_EQ(late->liveParticles().count, 0);
    EXPECT_EQ(f.controller->getSimulatedTime(), 0.0);
    EXPECT_EQ(f.controller->getAccumulatedTime(), 0.0);
    // Two emissions of three draws each, one for the count and two for the direction, on top of
    // the seed 7.
    EXPECT_EQ(f.controller->getRandomCounter(), 7 + 6);

    // An absurd pre-time is limited.
    f.emitter->setPreTime(std::numeric_limits<double>::infinity());
    f.controller->setMaxParticles(10);
    f.controller->clearParticles();
    EXPECT_EQ(f.controller->getParticleCount(), 10);
    f.access->emitters.clear();
}

TEST(ParticleController, DrawingHandsPreviewsAndParticlesToTheRenderer)
{
    Effect f;
    f.description->setStartAngle(30.0f);
    // Both steps run before the sprite emitter is added and the position is moved, so the two
    // particles come from the first emitter and keep their old place.
    f.controller->step(kStep);
    f.controller->step(kStep);
    ASSERT_EQ(f.controller->getParticleCount(), 2);

    qel_refptr<CEmitter> sprite = new CEmitter();
    qel_refptr<CParticleDescription> shown = new CParticleDescription();
    shown->setSize(CVector3(2, 3, 4));
    shown->setSizeOverLife(CVector3(0.5f, 1, 1));
    shown->setColor(CVector4(1, 0, 0, 1));
    sprite->setSize(CVector3(1, 2, 1));
    // A sprite emitter is shown as a still preview of its description and spawns nothing.
    sprite->setSprite(true);
    sprite->addParticleDescription(shown.get());
    f.access->emitters.push_back(sprite);
    f.access->where = CVector3(5, 6, 7);

    f.controller->renderParticles(true);
    // One preview and two particles. The first emitter is no sprite and adds no preview, and
    // previews come before particles.
    ASSERT_EQ(f.renderer->records.size(), 3u);
    const ParticleRenderRecord& preview = f.renderer->records[0];
    // Description size, over-life size and emitter size multiply per axis: 2 * 0.5 * 1 = 1, 3 * 1
    // * 2 = 6, 4 * 1 * 1 = 4.
    EXPECT_EQ(preview.size, CVector3(1, 6, 4));
    EXPECT_EQ(preview.position, CVector3(5, 6, 7));
    EXPECT_EQ(preview.colour, CVector4(1, 0, 0, 1));
    EXPECT_EQ(preview.mode, 1);
    // Particles follow in list order, so this record belongs to the head of the list.
    const ParticleRenderRecord& oldest = f.renderer->records[1];
    EXPECT_EQ(oldest.size, CVector3(16, 16, 16));
    EXPECT_EQ(oldest.position, f.first()->position);
    EXPECT_EQ(oldest.angle, 30.0f);
    EXPECT_EQ(oldest.material.get(), nullptr);

    // A sprite emitter does not emit.
    f.access->emitters.erase(f.access->emitters.begin());
    f.controller->clearParticles();
    f.controller->step(kStep);
    EXPECT_EQ(f.controller->getParticleCount(), 0);

    // Without an access nothing is drawn, even with particles alive.
    f.access->emitters.push_back(f.emitter);
    f.controller->step(kStep);
    // Makes sure that particles are alive, as an empty list of records would otherwise prove
    // nothing.
    ASSERT_GT(f.controller->getParticleCount(), 0);
    f.renderer->records.clear();
    f.controller->setAccess(nullptr);
    f.controller->renderParticles(true);
    EXPECT_TRUE(f.renderer->records.empty());
}

TEST(ParticleController, ParticlesNeverOutliveTheirEmitterOrDescription)
{
    Effect f;
    qel_refptr<CEmitter> second = new CEmitter();
    second->addParticleDescription(f.description.get());
    f.access->emitters.push_back(second);
    f.controller->step(kStep);
    f.controller->step(kStep);
    // Two steps with two emitters that spawn one each.
    ASSERT_EQ(f.controller->getParticleCount(), 4);

    // The emitter goes: its particles leave the controller.
    f.access->emitters.pop_back();
    // The access gave up its reference in the line before, so this drops the last one and the
    // emitter is destroyed here. Its particles must be unlinked from the description too, which
    // outlives it.
    second = nullptr;
    EXPECT_EQ(f.controller->getParticleCount(), 2);
    EXPECT_EQ(f.description->liveParticles().count, 2);

    // The description goes: its particles die with it.
    f.emitter->removeParticleDescription(0);
    // Here too the last reference goes: the second emitter is dead and the first has just removed
    // the description. The first emitter stays alive, so its own list must have been emptied as
    // well.
    f.description = nullptr;
    EXPECT_EQ(f.controller->getParticleCount(), 0);
    EXPECT_EQ(f.emitter->liveParticles().count, 0);
    // Stepping and drawing afterwards would touch freed memory if a dead particle were still
    // linked somewhere.
    f.controller->step(kStep);
    f.controller->renderParticles(true);
}

TEST(ParticleController, SubEmittersLetParticlesEmitEvenWhenTheirEmitterIsDroppedMeanwhile)
{
    Effect f;
    // The loop below lets particles of the parent emit through the parent again, so the number
    // would grow with every step; the limit bounds it.
    f.controller->setMaxParticles(300);
    qel_refptr<CSubEmitter> sub = f.addSubEmitter();
    // A sub-emitter whose emitter leads back to the parent emitter.
    qel_refptr<CSubEmitter> loop = new CSubEmitter();
    loop->setEmitter(f.emitter.get());
    f.emitter->addSubEmitter(loop.get());
    for (int i = 0; i < 6; ++i)
        f.controller->step(kStep);
    // A plain pointer, used only while the sub-emitter still holds the child; after the removals
    // below it may dangle.
    CEmitter* child = sub->getEmitter();
    EXPECT_GT(child->liveParticles().count, 0);
    EXPECT_GT(f.emitter->liveParticles().count, 0);

    // Only the particles hold the child emitter now; when the last of them
    // dies during a walk, the child emitter goes and retires its own
    // particles in the middle of that walk.
    f.emitter->removeSubEmitter(sub.get());
    f.emitter->removeSubEmitter(loop.get());
    sub = nullptr;
    loop = nullptr;
    // Twenty steps are one second, longer than the 0.5 s and 0.2 s lives, so each particle
    // carrying the child dies in one of these walks. A walk that had saved its next particle
    // beforehand could then follow a retired one.
    for (int i = 0; i < 20; ++i)
        f.controller->step(kStep);
    f.controller->renderParticles(false);
    f.emitter->clearParticleDescriptions();
    // One second outlasts any life time used here, so a single walk has to retire whatever is
    // left.
    f.controller->updateParticles(1.0);
    EXPECT_EQ(f.controller->getParticleCount(), 0);
}

TEST(ParticleController, ARetiredParticleLetsGoOfItsChildEmitter)
{
    Effect f;
    f.controller->setMaxParticles(300);
    qel_refptr<CSubEmitter> sub = f.addSubEmitter();
    for (int i = 0; i < 6; ++i)
        f.controller->step(kStep);
    // This reference keeps the child alive to the end, so that its reference count can be read.
    qel_refptr<CEmitter> child = sub->getEmitter();
    ASSERT_GT(f.emitter->liveParticles().count, 0);
    // From here on the particles are the only other holders of the child.
    f.emitter->removeSubEmitter(sub.get());
    sub = nullptr;
    // Nothing spawns any more (a spawn would reuse a pooled particle): the
    // particles that emitted from the child die of age and wait in the pool.
    f.emitter->clearParticleDescriptions();
    // The child needs clearing too, since living particles would go on emitting from it.
    child->clearParticleDescriptions();
    ASSERT_GT(f.controller->getParticleCount(), 0);
    for (int i = 0; i < 20; ++i)
        f.controller->step(kStep);
    EXPECT_EQ(f.controller->getParticleCount(), 0);
    // Only the test's own reference is left. A pooled particle that kept its child would show as a
    // higher count and hold the emitter for as long as it stayed in the pool.
    EXPECT_EQ(child->getRefCount(), 1);
}

TEST(ParticleController, TheSceneRendererPlacesABillboardInTheDeferredPainter)
{
    // Declared before the renderer, which gets a raw pointer to the fixture's painter, so the
    // painter is destroyed last.
    paintertest::PainterFixture fixture;
    qel_refptr<scenemanager::CSceneParticleRenderer> renderer =
        new scenemanager::CSceneParticleRenderer(fixture.port.getDeferredPainter());
    ParticleRenderRecord record;
    record.position = CVector3(0, 0, -10);
    record.size = CVector3(2, 1, 16);
    record.colour = CVector4(1, 0, 0, 1);
    // Counts are compared with this start value, so the test does not depend on the store being
    // empty.
    const int before = fixture.store().getPolygonCount();
    // The record has no material yet and must be skipped without reaching the store.
    renderer->renderParticle(record);
    EXPECT_EQ(fixture.store().getPolygonCount(), before) << "no material, nothing stored";
    record.material = fixture.sheet(fixture.material());
    renderer->renderParticle(record);
    EXPECT_EQ(fixture.store().getPolygonCount(), before + 1);
}

namespace {

// The source's curve becomes the given keys.
template <class T, class Source>
void setCurve(Source* source, std::initializer_list<std::pair<double, T>> keys)
{
    // The curve is edited in place, in the data of the source's current animation, so connections
    // to the source see the new keys.
    auto* value = source->getAnimatedValue();
    auto* points = dynamic_cast<CAnimationDataPoints*>(value->getCurrentAnimation()->getData());
    ASSERT_NE(points, nullptr);
    // Removes the keys already there; otherwise they would shape the curve along with the given
    // ones.
    points->clearPoints();
    for (auto [t, v] : keys) {
        qel_refptr<CAniPoint> point = value->createPoint();
        // The value creates the point, so it has the matching type. The time lies in the base
        // class, while the value can be reached only through the typed one.
        auto* typed = dynamic_cast<CAniValuePoint<T>*>(point.get());
        ASSERT_NE(typed, nullptr);
        point->Time = t;
        typed->Value = v;
        points->addPoint(point.get());
    }
}

} // namespace

// Over-life values and the emitter's mix follow curves of the particle's age;
// the controller evaluates them once for particles that share description,
// emitter and age, so every particle must still move and colour exactly as
// the values of its own age give, with two emitters sharing one description.
TEST(ParticleController, CurvesOverLifeGiveEveryParticleTheValuesOfItsOwnAge)
{
    Effect f;
    f.description->setNumber(200.0f); // 10 spawns per step and emitter
    // 0.6 s is twelve steps, so about twelve generations of particles live at once.
    f.description->setLifeTime(0.6f);
    f.description->setAngularSpeed(30.0f);
    qel_refptr<CAnimationSource_float> velocity = new CAnimationSource_float();
    // The curve's time is the particle's age in seconds, so the velocity factor starts at 1 and
    // rises with age.
    setCurve<float>(velocity.get(), {{0.0, 1.0f}, {1.0, 3.0f}});
    ASSERT_TRUE(velocity->connectTo(velocity->valueIndex(), f.description->getDataContainer(),
                                    CParticleDescription::kVelocityOverLife, false));
    qel_refptr<CAnimationSource_CVector4> colour = new CAnimationSource_CVector4();
    setCurve<CVector4>(colour.get(), {{0.0, CVector4(1, 1, 1, 1)}, {1.0, CVector4(0, 0.5f, 1, 0)}});
    ASSERT_TRUE(colour->connectTo(colour->valueIndex(), f.description->getDataContainer(),
                                  CParticleDescription::kColorOverLife, false));
    qel_refptr<CEmitter> second = new CEmitter();
    second->addParticleDescription(f.description.get());
    // Gives the second emitter another mix colour and no strength curve. Values evaluated for one
    // emitter and reused for the other would then give wrong colours.
    second->setMixColor(CVector4(1, 0, 0, 1));
    f.access->emitters.push_back(second);
    f.emitter->setMixColor(CVector4(0, 0, 1, 1));
    qel_refptr<CAnimationSource_float> strength = new CAnimationSource_float();
    setCurve<float>(strength.get(), {{0.0, 0.0f}, {1.0, 0.5f}});
    ASSERT_TRUE(strength->connectTo(strength->valueIndex(), f.emitter->getDataContainer(),
                                    CEmitter::kMixColorStrength, false));

    // The values of one age, evaluated afresh for one particle.
    CAnimationContext animation;
    CalcContext calc;
    calc.setContext(&animation);
    // Sets the time of the one shared context and returns it, so the values of one age must be
    // read before the next call.
    auto at = [&](float age) {
        animation.setTime(age);
        return &calc;
    };
    struct Before {
        CVector3 position;
    };
    int spawned = 0;
    std::map<CParticle*, Before> before;
    // The expected movement is computed in float, as the positions are compared exactly and a
    // double step could differ in the last bit.
    const float step = static_cast<float>(kStep);
    for (int s = 0; s < 20; ++s) {
        // Positions are noted before each step, as the movement of a step can be checked only
        // against where the particle stood.
        before.clear();
        for (CParticle* p = f.first(); p; p = p->controllerLinks.next)
            before[p] = {p->position};
        const int32_t live = f.controller->getParticleCount();
        f.controller->step(kStep);
        int fresh = 0, ages = 0;
        // No age is negative, so the first particle always starts a new group.
        float lastAge = -1.0f;
        for (CParticle* p = f.first(); p; p = p->controllerLinks.next) {
            ASSERT_EQ(p->description, f.description.get());
            // Counts changes of age along the list. Particles spawned in the same step stand
            // together, so each change marks another generation.
            if (p->age != lastAge)
                ++ages;
            lastAge = p->age;
            CalcContext* c = at(p->age);
            const ParticleParameters factors = f.description->getOverLifeFactors(c);
            const CVector4 mix = p->emitter->getMixColor(c);
            const float mixStrength = p->emitter->getMixColorStrength(c);
            // The expected colour is built as the controller must build it: spawn colour times
            // over-life factor, then a blend towards the mix by its strength, alpha included.
            const CVector4 base(p->parameters.colour.x * factors.colour.x, p->parameters.colour.y * factors.colour.y,
                                p->parameters.colour.z * factors.colour.z, p->parameters.colour.w * factors.colour.w);
            const CVector4 expected(base.x + (mix.x - base.x) * mixStrength, base.y + (mix.y - base.y) * mixStrength,
                                    base.z + (mix.z - base.z) * mixStrength, base.w + (mix.w - base.w) * mixStrength);
            // Compared exactly, so a value taken from a neighbouring age or from the other emitter
            // shows at once.
            EXPECT_EQ(p->colour, expected) << "step " << s << ", age " << p->age;
            // Spawned in this step (perhaps in a particle taken back from the
            // pool): still of age 0.
            if (p->age == 0.0f) {
                ++fresh;
                // Spawn values are the description's parameters times the emitter's factors. They
                // are stored without the over-life factors, which apply anew at each age.
                const ParticleParameters spawn = f.description->getParameters(f.controller->emissionContext()) *
                                                 p->emitter->getParameterFactors(f.controller->emissionContext());
                EXPECT_EQ(p->parameters.velocity, spawn.velocity);
                EXPECT_EQ(p->parameters.lifeTime, spawn.lifeTime);
                EXPECT_EQ(p->parameters.colour, spawn.colour);
                continue;
            }
            // A particle with an age above 0 must have been in the list before the step. A reused
            // one has the same address but age 0, so it never gets here with an old position.
            auto old = before.find(p);
            ASSERT_NE(old, before.end());
            // The factor of the new age applies to the whole step, and the product keeps this
            // order so that the float rounding agrees.
            const float speed = step * p->parameters.velocity * factors.velocity;
            EXPECT_EQ(p->position, old->second.position + p->direction * speed) << "step " << s;
        }
        spawned += fresh;
        // 200 per second * 0.05 s = 10 for each of the two emitters.
        EXPECT_EQ(fresh, 20) << "step " << s;
        // Deaths in the step can only lower the number, so it grows by 20 at most.
        EXPECT_LE(f.controller->getParticleCount(), live + 20);
        // By now the first generations have died and the number is steady. Ages from 0 to 0.55
        // make twelve groups; whether one of 0.6 still lives depends on rounding, hence at least
        // twelve.
        if (s >= 13) {
            EXPECT_GE(ages, 12) << "particles of many ages live at once";
        }
    }
    // Twenty steps of 20 spawns, which shows that no step went unchecked.
    EXPECT_EQ(spawned, 400);
}
