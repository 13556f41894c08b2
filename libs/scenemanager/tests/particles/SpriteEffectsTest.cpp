// Glower and ParticleEffect through a sprite interface that notes what they
// add, and through a real sprite mesh for the random isolation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Random.h"
#include "particles/PainterFixture.h"
#include "particles/SpriteEffects.h"

using namespace paintertest;

namespace {

// Paints effects into a recorder and compares what they add with counts, bounds and hand-computed
// positions. An effect's paint asks the interface for age, position, direction basis and random
// numbers, then calls back with billboards or ribbons, which the recorder appends to its lists.
// The lists grow from paint to paint, so a test clears them before it counts again. The last test
// swaps the recorder for real sprite meshes and compares the stored vertex bytes of two runs.
struct Sprite {
    CVector3 position;
    float width, height, angle, alpha;
    int frame;
    // The comparison is exact, without a tolerance, because a repeated paint has to reproduce the
    // same values. A NaN in a field makes a sprite unequal even to itself.
    bool operator==(const Sprite& o) const
    {
        return position == o.position && width == o.width && height == o.height && angle == o.angle &&
               alpha == o.alpha && frame == o.frame;
    }
};

// A sprite interface at a position with an age and a direction that notes
// billboards and ribbons.
class NotingSprite : public SpriteInterface {
public:
    CVector3 getPosition() override { return position; }
    CVector3 getCameraPosition() override { return CVector3(0, 0, -10); }
    // The start time is 0, so time and age are the same number and one field sets both.
    double getTime() override { return age; }
    ReferenceQelOB* getControllerState() override { return nullptr; }
    double getAge() override { return age; }
    double getStartTime() override { return 0.0; }
    // Adding the number gives sprites with equal seeds different sequences. The sum is unsigned,
    // so it wraps instead of overflowing. A test can rebuild the sequence with a CQelRandom seeded
    // the same way.
    void seedRandom(int32_t seed) override { m_random.seed(uint32_t(seed) + number); }
    void getDirectionBasis(CVector3& side, CVector3& dir, CVector3& up) override
    {
        makeOrthonormalBasis(direction, side, dir, up);
    }
    // Surface, upright, view-upright and screen quads are dropped without a record, so the counts
    // below cover billboards and ribbons alone.
    void addSurfaceQuad(const CVector3&, const CVector3&, float, float, float, int32_t, float, DeferredMaterial*,
                        int32_t) override
    {
    }
    void addBillboard(const CVector3& p, float w, float h, float a, int32_t, float alpha, DeferredMaterial*,
                      int32_t frame) override
    {
        sprites.push_back({p, w, h, a, alpha, frame});
    }
    void addUprightBillboard(const CVector3&, float, float, float, int32_t, float, DeferredMaterial*, int32_t) override
    {
    }
    void addViewUprightBillboard(const CVector3&, float, float, float, int32_t, float, DeferredMaterial*,
                                 int32_t) override
    {
    }
    void addScreenQuad(const CVector3&, float, float, float, int32_t, float, DeferredMaterial*, int32_t) override {}
    void addRibbon(const CVector3* points, int32_t count, float, float, float, float, DeferredMaterial*,
                   int32_t) override
    {
        // The points are copied, so the record does not depend on how long the effect keeps its
        // array.
        ribbons.emplace_back(points, points + count);
    }

    CVector3 position{0, 0, 0};
    CVector3 direction{0, 1, 0};
    // Half of the plain effect's life of 1, so its particles are alive unless a test changes the
    // age.
    double age = 0.5;
    uint32_t number = 1;
    std::vector<Sprite> sprites;
    std::vector<std::vector<CVector3>> ribbons;
};

// A plain effect: fixed life, size and speed, no gravity.
qel_refptr<ParticleEffect> plainEffect()
{
    qel_refptr<ParticleEffect> e = new ParticleEffect(CVector3(4, 4, 4));
    // The reference leads into the effect itself. Tests keep it and change values between paints,
    // and the next paint uses them.
    NetParticleEffectData& d = e->parameters();
    // Equal ends make a range of width 0: the random draw still happens but cannot change the
    // value.
    d.LifeTime[0] = d.LifeTime[1] = 1.0f;
    d.ParticleSpeed[0] = d.ParticleSpeed[1] = 1.0f;
    d.ParticleCount[0] = 8;
    d.ParticleCount[1] = 8;
    d.Gravity = CVector3(0, 0, 0);
    d.DecreaseSizeTime = 0.0f;
    return e;
}

TEST(ParticleEffect, RunsUpToTheLongestLifeAndRepeatsItself)
{
    qel_refptr<ParticleEffect> e = plainEffect();
    NotingSprite s;
    // An age equal to the life still draws, and 1.0001 no longer does. At age 0 nothing is drawn
    // either.
    s.age = 1.0;
    e->paint(&s);
    EXPECT_EQ(s.sprites.size(), 8u);
    const std::vector<Sprite> first = s.sprites;
    s.sprites.clear();
    // The second paint matches because it seeds the generator again; a sequence that simply went
    // on would give other positions.
    e->paint(&s);
    EXPECT_EQ(s.sprites, first);
    s.sprites.clear();
    s.age = 1.0001;
    e->paint(&s);
    EXPECT_TRUE(s.sprites.empty());
    s.age = 0.0;
    e->paint(&s);
    EXPECT_TRUE(s.sprites.empty());
}

TEST(ParticleEffect, RotationSpeedZeroDrawsNoStartAngle)
{
    // With RotationSpeed (0, 0) the opening draw is the fifth after seeding
    // (life, size, speed, rotation), with a rotation speed the sixth.
    for (bool rotating : {false, true}) {
        SCOPED_TRACE(rotating);
        qel_refptr<ParticleEffect> e = plainEffect();
        NetParticleEffectData& d = e->parameters();
        d.ParticleCount[0] = d.ParticleCount[1] = 1;
        d.RotationSpeed[0] = 0.0f;
        d.RotationSpeed[1] = rotating ? 10.0f : 0.0f;
        d.OpenRadius[0] = 0.0f;
        d.OpenRadius[1] = 60.0f;
        NotingSprite s;
        s.age = 0.5;
        e->paint(&s);
        ASSERT_EQ(s.sprites.size(), 1u);
        // The same seed as the recorder's seedRandom with seed 0, so r replays the numbers the
        // effect draws.
        CQelRandom r(0 + s.number);
        std::vector<float> u;
        for (int k = 0; k < 12; ++k)
            u.push_back(r.next() / 32767.0f);
        // Index 4 is the fifth draw. With rotation that draw becomes the start angle, and the
        // opening moves on to index 5.
        const int open = rotating ? 5 : 4;
        const float theta = 60.0f * u[open];
        const float tt = std::tan(theta * 0.017453292f);
        // The offsets run from -tt to tt on both cross axes over a length of 1 along the
        // direction. At theta 45 tt is 1, so a draw of 0 gives 1 and a draw of 1 gives -1.
        // Normalizing then makes the travelled distance independent of the angle.
        CVector3 local(2.0f * (0.5f - u[open + 3]) * tt, 1.0f, 2.0f * (0.5f - u[open + 4]) * tt);
        local.normalize();
        CVector3 a1, a2, a3;
        makeOrthonormalBasis(CVector3(0, 1, 0), a1, a2, a3);
        // a2 is the effect's direction and takes the local y. The factor 0.5 is speed 1 times age
        // 0.5.
        const CVector3 expected = (a3 * local.x + a2 * local.y + a1 * local.z) * 0.5f;
        EXPECT_NEAR(s.sprites[0].position.x, expected.x, 1e-5);
        EXPECT_NEAR(s.sprites[0].position.y, expected.y, 1e-5);
        EXPECT_NEAR(s.sprites[0].position.z, expected.z, 1e-5);
        // Without rotation the angle must be exactly 0. Otherwise it is age 0.5 times a speed of
        // 10 * u[3], plus a start angle of up to 360 degrees from u[4].
        if (!rotating)
            EXPECT_EQ(s.sprites[0].angle, 0.0f);
        else
            EXPECT_NEAR(s.sprites[0].angle, 0.5f * 10.0f * u[3] + 360.0f * u[4], 1e-3);
    }
}

TEST(ParticleEffect, OpeningAngles)
{
    qel_refptr<ParticleEffect> e = plainEffect();
    NetParticleEffectData& d = e->parameters();
    d.ParticleCount[0] = d.ParticleCount[1] = 50;
    d.OpenRadius[0] = d.OpenRadius[1] = 0.0f;
    NotingSprite s;
    s.direction = CVector3(1, 0, 0);
    e->paint(&s);
    ASSERT_EQ(s.sprites.size(), 50u);
    for (const Sprite& p : s.sprites) {
        // An opening of 0 sends all 50 particles along the direction (1, 0, 0), to 1 * 0.5 = 0.5.
        EXPECT_NEAR(p.position.x, 0.5f, 1e-5);
        EXPECT_NEAR(p.position.y, 0.0f, 1e-5);
    }
    // A minimum above 180: every direction, backwards too.
    d.OpenRadius[0] = 181.0f;
    d.OpenRadius[1] = 181.0f;
    s.sprites.clear();
    e->paint(&s);
    // The cone formula has a fixed forward part of 1 and cannot give a negative x. Particles
    // behind the origin show that directions are picked another way here.
    int backwards = 0;
    for (const Sprite& p : s.sprites)
        backwards += p.position.x < 0.0f;
    EXPECT_GT(backwards, 5);
}

TEST(ParticleEffect, Trails)
{
    qel_refptr<ParticleEffect> e = plainEffect();
    NetParticleEffectData& d = e->parameters();
    d.ParticleCount[0] = d.ParticleCount[1] = 1;
    d.OpenRadius[0] = d.OpenRadius[1] = 0.0f;
    // A life of 2 keeps the particle alive at age 1, where it has travelled exactly 1.
    d.LifeTime[0] = d.LifeTime[1] = 2.0f;
    d.UseLine = true;
    d.TrailSteps = 5;
    d.TrailTimeLength = 0.25f;
    NotingSprite s;
    s.age = 1.0;
    e->paint(&s);
    ASSERT_EQ(s.ribbons.size(), 1u);
    // The points go back in steps of 0.25 / 5 = 0.05. Five points make four gaps, so the last one
    // trails by 0.2 and not by the full 0.25.
    const float t[5] = {1.0f, 0.95f, 0.9f, 0.85f, 0.8f};
    ASSERT_EQ(s.ribbons[0].size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(s.ribbons[0][k].y, t[k], 1e-5);
    EXPECT_TRUE(s.sprites.empty());

    // One step gives one point, which is too few for a ribbon.
    d.TrailSteps = 1;
    s.ribbons.clear();
    e->paint(&s);
    EXPECT_TRUE(s.ribbons.empty());
}

// Effect data from content and mods: nothing crashes, nothing is NaN, the
// numbers of sprites and trail points stay bounded.
TEST(ParticleEffect, HostileParameters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*apply)(NetParticleEffectData&);
        size_t sprites;  // expected count, or SIZE_MAX for "at most the store"
    };
    // A case changes just the fields it names on a plain effect, so 8 means that the normal count
    // survives. The tangent of the opening has a pole at 90 degrees and is negative beyond it, yet
    // the wide cones must still give 8 finite sprites.
    const Case cases[] = {
        {"count range narrower than 1 gives the minimum",
         [](NetParticleEffectData& d) { d.ParticleCount[0] = 5; d.ParticleCount[1] = 5.7f; }, 5},
        {"huge count is capped", [](NetParticleEffectData& d) { d.ParticleCount[0] = 0; d.ParticleCount[1] = 1e30f; },
         SIZE_MAX},
        {"negative count", [](NetParticleEffectData& d) { d.ParticleCount[0] = -1e9f; d.ParticleCount[1] = -5; }, 0},
        {"NaN count", [](NetParticleEffectData& d) { d.ParticleCount[0] = NAN; d.ParticleCount[1] = NAN; }, 0},
        {"cone of 90 degrees", [](NetParticleEffectData& d) { d.OpenRadius[0] = 90; d.OpenRadius[1] = 90; }, 8},
        {"cone of 170 degrees", [](NetParticleEffectData& d) { d.OpenRadius[0] = 100; d.OpenRadius[1] = 170; }, 8},
        {"NaN cone", [](NetParticleEffectData& d) { d.OpenRadius[0] = NAN; d.OpenRadius[1] = INFINITY; }, 8},
        {"infinite speed", [](NetParticleEffectData& d) { d.ParticleSpeed[1] = INFINITY; }, SIZE_MAX},
        {"NaN life", [](NetParticleEffectData& d) { d.LifeTime[0] = NAN; }, 0},
        {"NaN gravity", [](NetParticleEffectData& d) { d.Gravity = CVector3(NAN, 0, 0); }, 0},
        {"huge texture indices",
         [](NetParticleEffectData& d) { d.TextureIndices = 2147483647; d.LifeTime[0] = 1e-30f; }, SIZE_MAX},
        {"NaN creation radius", [](NetParticleEffectData& d) { d.CreationRadius = NAN; }, 0},
    };
    (void)nan;
    (void)inf;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qel_refptr<ParticleEffect> e = plainEffect();
        c.apply(e->parameters());
        NotingSprite s;
        s.age = 0.5;
        e->paint(&s);
        if (c.sprites == SIZE_MAX)
            EXPECT_LE(s.sprites.size(), size_t(CUniversalDeferredPainter::kMaxPolygons));
        else
            EXPECT_EQ(s.sprites.size(), c.sprites);
        // This also runs for the cases with an open count: however many sprites come out, their
        // values must be finite.
        for (const Sprite& p : s.sprites) {
            EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
            EXPECT_TRUE(std::isfinite(p.width) && std::isfinite(p.angle));
        }
    }
    // Trail steps far above 17 stay at 17 points.
    qel_refptr<ParticleEffect> e = plainEffect();
    e->parameters().UseLine = true;
    e->parameters().TrailSteps = 1000000;
    e->parameters().TrailTimeLength = 100.0f;
    NotingSprite s;
    e->paint(&s);
    // Without a ribbon the loop below would check nothing and pass.
    ASSERT_FALSE(s.ribbons.empty());
    for (const auto& r : s.ribbons)
        EXPECT_LE(r.size(), 17u);
}

TEST(Glower, FillsItsBoxWithCellsAndGuardsCounts)
{
    // The box is 2 wide around x = 10, from 9 to 11. Two cells along x split it at 10, so sprite 0
    // lies in 9 to 10 and sprite 1 from 10 on.
    qel_refptr<Glower> g = new Glower(CVector3(2, 2, 2), 2, 1, 1, 0.5f, 0);
    NotingSprite s;
    s.position = CVector3(10, 0, 0);
    g->paint(&s);
    ASSERT_EQ(s.sprites.size(), 2u);
    EXPECT_GE(s.sprites[0].position.x, 9.0f);
    EXPECT_LE(s.sprites[0].position.x, 10.0f);
    EXPECT_GE(s.sprites[1].position.x, 10.0f);
    EXPECT_EQ(s.sprites[0].width, 0.5f);
    // A count of 0 on one axis empties the whole grid, whatever the other two are.
    qel_refptr<Glower> none = new Glower(CVector3(2, 2, 2), 0, 5, 5, 0.5f, 1);
    s.sprites.clear();
    none->paint(&s);
    EXPECT_TRUE(s.sprites.empty());
    // The product is 10^15 cells, past a 32-bit int. The result must be exactly the cap, neither
    // an overflowed count nor an endless loop.
    qel_refptr<Glower> huge = new Glower(CVector3(2, 2, 2), 100000, 100000, 100000, 0.5f, 3);
    huge->paint(&s);
    EXPECT_EQ(s.sprites.size(), size_t(CUniversalDeferredPainter::kMaxPolygons));
}

// Painting effects through real sprite meshes leaves the game's sequence
// where it was, and two runs store the same quads.
TEST(ParticleEffect, PaintingLeavesTheGameSequenceAndRepeats)
{
    // Each run builds its own port, mesh and instances, so no state of the first run's objects
    // reaches the second.
    auto run = [](std::vector<uint8_t>& bytes) {
        PainterFixture f;
        qel_refptr<ParticleEffect> e = plainEffect();
        e->parameters().RotationSpeed[0] = 10;
        e->parameters().OpenRadius[1] = 40;
        qel_refptr<SpriteMesh> m =
            new SpriteMesh(&f.port, f.material(), 1.0f, 1, 1, 0, CVector4(0, 0, 1, 1), e.get());
        qel_refptr<SceneInstance> a = m->createInstance(TMeshDescription{});
        qel_refptr<SceneInstance> b = m->createInstance(TMeshDescription{});
        a->matrix.Translation(0, 0, 5);
        b->matrix.Translation(1, 0, 6);
        // The clock moves after the instances exist. Made at 0.5 they would have age 0, and the
        // effect draws nothing at that age.
        f.port.setTime(0.5);
        m->paint(a.get(), kPaintDeferred);
        m->paint(b.get(), kPaintDeferred);
        // The bytes are copied out because the store goes away with the fixture at the end of the
        // run.
        bytes.assign(f.store().getVertexBytes(), f.store().getVertexBytes() + f.store().getUsedBytes());
        return f.store().getPolygonCount();
    };
    qelSrand(31337);
    // A twin of the process-wide generator. If painting took a number from the shared sequence,
    // the next qelRand would be ahead of it.
    CQelRandom game(31337);
    std::vector<uint8_t> first, second;
    // One instance gives at most 8 quads here, so more than 8 shows that both were painted.
    EXPECT_GT(run(first), 8);
    EXPECT_EQ(qelRand(), game.next());
    run(second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(qelRand(), game.next());
}

} // namespace
