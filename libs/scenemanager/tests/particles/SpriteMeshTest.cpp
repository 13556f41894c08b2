// Sprite meshes and their instances, the sprite interface and the plant
// container, painted into the real deferred painter.
#include <gtest/gtest.h>

#include "core/Random.h"
#include "particles/PainterFixture.h"
#include "particles/SpriteEffects.h"
#include "particles/SpriteMesh.h"

using namespace paintertest;

namespace {

// Adds one billboard at a fixed point through the interface.
class OneQuadController : public SpriteController {
public:
    void paint(SpriteInterface* sprite) override
    {
        // The quad sits 1 above the instance, so a test can tell the quad's own distance from that
        // of the instance. The material is left null.
        sprite->addBillboard(sprite->getPosition() + CVector3(0, 1, 0), 1, 1, 0, 0, 1.0f, nullptr, 0);
        ++paints;
    }
    CVector3 getExtent() override { return CVector3(4, 6, 8); }
    int paints = 0;
};

struct SpriteFixture : PainterFixture {
    // Without a controller the mesh draws its own quad by orientation. The caller has to keep the
    // returned reference for as long as it uses the mesh.
    qel_refptr<SpriteMesh> mesh(float size, int orientation, SpriteController* controller = nullptr, int cols = 1,
                                int rows = 1)
    {
        return new SpriteMesh(&port, material(), size, cols, rows, orientation, CVector4(0, 0, 1, 1), controller);
    }
    // The returned pointer is borrowed: the fixture's list holds the reference, so it stays valid
    // as long as the fixture does.
    SpriteInstance* instance(SpriteMesh* m, const CVector3& at)
    {
        // createInstance returns the base type. The cast is unchecked and relies on a sprite mesh
        // making SpriteInstance objects.
        instances.emplace_back(static_cast<SpriteInstance*>(m->createInstance(TMeshDescription{})));
        instances.back()->matrix.Translation(at);
        return instances.back().get();
    }
    // Growing the list moves the references and not the instances, so pointers handed out earlier
    // stay good.
    std::vector<qel_refptr<SpriteInstance>> instances;
};

TEST(SpriteMesh, InstanceSizeIsCappedByTheMeshSize)
{
    SpriteFixture f;
    qel_refptr<SpriteMesh> m = f.mesh(2.0f, 0);
    SpriteInstance* i = f.instance(m.get(), CVector3(0, 0, 5));
    // Width 5 is above the mesh size of 2 and is drawn as 2; height 0.5 is below it and stays.
    i->setSize(5.0f, 0.5f, CVector3(0, 1, 0));
    m->paint(i, kPaintDeferred);
    ASSERT_EQ(f.store().getPolygonCount(), 1);
    EXPECT_NEAR((f.storedPosition(0, 0) - f.storedPosition(0, 1)).length(), 2.0f, 1e-5);
    EXPECT_NEAR((f.storedPosition(0, 1) - f.storedPosition(0, 2)).length(), 0.5f, 1e-5);
    // Negative sizes leave the old ones.
    i->setSize(-1.0f, -1.0f, CVector3(0, 1, 0));
    // The instance still holds 5: the cap applies when painting and does not change the stored
    // size.
    EXPECT_EQ(i->width, 5.0f);
    EXPECT_EQ(i->height, 0.5f);
}

TEST(SpriteMesh, WhatIsDrawnForKindsOrientationsAndFrames)
{
    SpriteFixture f;
    qel_refptr<SpriteMesh> billboard = f.mesh(2.0f, 0, nullptr, 2, 2);
    SpriteInstance* i = f.instance(billboard.get(), CVector3(0, 0, 5));
    // Sprites belong to the deferred pass, so the other two passes together add nothing.
    billboard->paint(i, kPaintOpaque | kPaintTransparent);
    EXPECT_EQ(f.store().getPolygonCount(), 0);
    // Frame -1 lies before the grid and is drawn as frame 0.
    i->setLook(0.0f, 0.5f, -1);
    billboard->paint(i, kPaintDeferred);
    ASSERT_EQ(f.store().getPolygonCount(), 1);
    // Frame 0 of the 2 x 2 grid: corner 0 at (0, 0.5); alpha in the colour.
    EXPECT_FLOAT_EQ(f.vertexFloats(0, 0)[7], 0.0f);
    EXPECT_FLOAT_EQ(f.vertexFloats(0, 0)[8], 0.5f);
    EXPECT_FLOAT_EQ(f.vertexFloats(0, 0)[6], 0.5f);

    qel_refptr<SpriteMesh> none = f.mesh(2.0f, 3);
    // Orientation 3 draws nothing, so the count stays at the 1 from the billboard.
    none->paint(f.instance(none.get(), CVector3(0, 0, 5)), kPaintDeferred);
    EXPECT_EQ(f.store().getPolygonCount(), 1);

    // Orientation 2 lies on the surface, facing up here, so the camera moves above it. The quad is
    // lifted by 0.02 from y = 0.
    f.camera(0, 10, 0);
    qel_refptr<SpriteMesh> surface = f.mesh(2.0f, 2);
    surface->paint(f.instance(surface.get(), CVector3(0, 0, 0)), kPaintDeferred);
    ASSERT_EQ(f.store().getPolygonCount(), 2);
    EXPECT_FLOAT_EQ(f.storedPosition(1, 0).y, 0.02f);
}

TEST(SpriteMesh, AControllerDrawsOnlyItsOwnQuads)
{
    SpriteFixture f;
    qel_refptr<OneQuadController> controller = new OneQuadController();
    // Orientation 2 would add a surface quad of its own. A count of 1 shows that the controller
    // replaces that quad instead of adding to it.
    qel_refptr<SpriteMesh> m = f.mesh(2.0f, 2, controller.get());
    SpriteInstance* i = f.instance(m.get(), CVector3(0, 0, 5));
    m->paint(i, kPaintDeferred);
    EXPECT_EQ(controller->paints, 1);
    ASSERT_EQ(f.store().getPolygonCount(), 1);
    // The distance is taken to the quad's centre at (0, 1, 5), about 5.1, and not to the instance
    // at 5.
    EXPECT_NEAR(f.store().getPolygon(0).distance, CVector3(0, 1, 5).length(), 1e-5);
    EXPECT_EQ(f.store().getPolygon(0).instance, i);
}

TEST(SpriteMesh, BoundsAndInstanceDescription)
{
    SpriteFixture f;
    qel_refptr<SpriteMesh> plain = f.mesh(4.0f, 0);
    // A size of 4 reaches 2 to each side of the centre.
    EXPECT_EQ(plain->getBoundingBox().m_min, CVector3(-2, -2, -2));
    EXPECT_EQ(plain->getBoundingBox().m_max, CVector3(2, 2, 2));
    qel_refptr<Glower> glow = new Glower(CVector3(2, 2, 2), 1, 1, 1, 0.5f, 1);
    // The box of 2 grows by the sprite size of 0.5 on both sides: 2 + 2 * 0.5 = 3.
    EXPECT_EQ(glow->getExtent(), CVector3(3, 3, 3));
    qel_refptr<SpriteMesh> glowing = f.mesh(4.0f, 0, glow.get());
    // The controller's extent of 3 replaces the mesh size of 4, so the box ends at 1.5 and not at
    // 2.
    EXPECT_EQ(glowing->getBoundingBox().m_max, CVector3(1.5f, 1.5f, 1.5f));
    EXPECT_FALSE(plain->usesInstanceMatrix());
    EXPECT_EQ(plain->getRenderFlags(), 1);

    // The description's 5, 3 and 10 do not reach the instance, which reports fixed values instead.
    qel_refptr<SceneInstance> i = plain->createInstance(TMeshDescription{5, 3, 10.0f});
    EXPECT_EQ(i->getLevel(), 0);
    EXPECT_EQ(i->getMask(), -1);
    EXPECT_EQ(i->getMaximumDistance(), -1.0f);
}

TEST(SpriteMesh, FactoryOfTheSystemPort)
{
    SpriteFixture f;
    SystemPort::setSpriteMeshFactory(&SpriteMesh::create);
    PixelMaterial* m = f.material();
    // createSpriteMesh takes no material argument; the mesh gets the port's current one, so this
    // must come first.
    f.port.setCurrentMaterial(m);
    qel_refptr<OneQuadController> controller = new OneQuadController();
    qel_refptr<BaseMesh> made = f.port.createSpriteMesh(3.0f, 2, 2, 1, CVector4(0, 0, 1, 1), controller.get());
    // The factory is static and outlives this test. It is cleared before the assertion, which
    // would leave the function early on failure.
    SystemPort::setSpriteMeshFactory(nullptr);
    // The port returns the base type, and the cast gives null if some other kind of mesh was made.
    auto* sprite = dynamic_cast<SpriteMesh*>(made.get());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getMaterial().getMaterial(), m);
    EXPECT_EQ(sprite->getController(), controller.get());
    EXPECT_EQ(sprite->getOrientation(), 1);
}

TEST(SpriteInterface, SeedsPerInstanceWithoutTouchingTheGameSequence)
{
    SpriteFixture f;
    qel_refptr<SpriteMesh> m = f.mesh(1.0f, 0);
    SpriteInstance* a = f.instance(m.get(), CVector3(0, 0, 5));
    // Both instances stand at the same point, so a difference in their draws cannot come from the
    // position.
    SpriteInstance* b = f.instance(m.get(), CVector3(0, 0, 5));
    MySpriteInterface& s = *m->getSpriteInterface();

    qelSrand(4242);
    CQelRandom game(4242);
    auto draws = [&](SpriteInstance* i) {
        // The instance has to be set before seeding, because the seed is combined with it. Both
        // get seed 7 and still draw different numbers.
        s.setCurrent(i, CVector3(0, 0, 0));
        s.seedRandom(7);
        std::vector<int> out;
        for (int k = 0; k < 5; ++k)
            out.push_back(s.randomInt(1000));
        return out;
    };
    const std::vector<int> first = draws(a);
    EXPECT_EQ(draws(a), first);
    EXPECT_NE(draws(b), first);
    // The process-wide generator went on as if nothing had drawn.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(qelRand(), game.next());

    // Age and time come from the scene manager.
    f.port.setTime(10.0);
    // Created at time 10, which becomes its start; at 12.5 its age is 2.5.
    qel_refptr<SpriteInstance> late = static_cast<SpriteInstance*>(m->createInstance(TMeshDescription{}));
    f.port.setTime(12.5);
    // The position comes from this call and not from the instance's matrix, which was never moved.
    s.setCurrent(late.get(), CVector3(1, 2, 3));
    EXPECT_DOUBLE_EQ(s.getAge(), 2.5);
    EXPECT_DOUBLE_EQ(s.getStartTime(), 10.0);
    EXPECT_EQ(s.getPosition(), CVector3(1, 2, 3));
    CVector3 side, dir, up;
    s.getDirectionBasis(side, dir, up);
    EXPECT_EQ(dir, CVector3(0, 1, 0));
    // The upright writers need an instance.
    s.setCurrent(nullptr, CVector3(0, 0, 5));
    // The point is in front of the camera, where an upright quad can be drawn, so the null
    // instance is what stops it.
    s.addUprightBillboard(CVector3(0, 0, 5), 1, 1, 0, 0, 1, nullptr, 0);
    EXPECT_EQ(f.store().getPolygonCount(), 0);
}

TEST(PlantParticleContainer, ClassesTakeGridAndUvFromTheDescription)
{
    SpriteFixture f;
    qel_refptr<OneQuadController> controller = new OneQuadController();
    qel_refptr<PlantParticleContainer> plants = new PlantParticleContainer(&f.port, f.material(), 2.0f, controller.get());
    // Word 0 holds the columns, word 1 the rows and words 2 to 5 the uv rectangle; the rest are
    // zero.
    int32_t words[10] = {4, 0};
    const float uv[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The floats are copied bit for bit into the integer words. A plain assignment would convert
    // 0.25 to 0.
    std::memcpy(words + 2, uv, sizeof uv);
    CPlantClass* c = plants->addPlantClass(f.material(), words);
    ASSERT_EQ(plants->getPlantClassCount(), 1);
    EXPECT_EQ(c->material.getColumns(), 4);
    EXPECT_EQ(c->material.getRows(), 1);  // 0 counts as 1
    EXPECT_EQ(c->material.ua, 0.25f);
    EXPECT_EQ(c->material.vb, 1.0f);
    // The class was given no controller of its own and takes the one passed to the container.
    EXPECT_EQ(c->controller.get(), controller.get());
    // Painting the container as a sprite mesh adds no quad and does not call the controller, even
    // with a plant class present.
    plants->paint(f.instance(plants.get(), CVector3(0, 0, 5)), kPaintDeferred);
    EXPECT_EQ(f.store().getPolygonCount(), 0);
    EXPECT_EQ(controller->paints, 0);
}

} // namespace
