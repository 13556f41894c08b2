// Render-to-texture surfaces: view and texture matrices, dirty regions in
// pixels, update timing, cube containers and faces, the shadow views of the
// three light types, the diagnostic print, and the textures on Mesa.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "gl/FrameBuffer.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/DrawAbleSurface.h"
#include "text/QelString.h"

namespace {

// Where a world point lands in the map's texture space.
CVector3 textureSpace(const SDrawAbleViewInfo& v, const CVector3& p)
{
    // Uses the matrix of the last update(), so changed view fields show up only after another
    // update(). Points on the map come out with x and y in 0..1.
    return v.m_texturematrix.TransformProjection(p);
}

// These tests need no OpenGL context, as their surfaces get a null canvas. The surface clock is
// shared by all surfaces, so it is set back to 0 for the next test.
class Surfaces : public ::testing::Test {
protected:
    void TearDown() override { CBaseDrawAbleSurface::setSurfaceClock(0.0); }
};

TEST_F(Surfaces, TheViewLooksAlongPlusZIntoTextureSpace)
{
    SDrawAbleViewInfo v;
    v.m_position = CVector3(1.0f, 2.0f, 3.0f);
    v.m_far = 20.0f;
    v.update();
    EXPECT_EQ(v.m_valid, 1);
    // The projection is mirrored in z: points ahead of the eye are at +z.
    const CVector3 ahead = textureSpace(v, CVector3(1.0f, 2.0f, 13.0f));
    // The point lies straight ahead of the eye at (1, 2, 3), so it falls on the centre of the map.
    EXPECT_NEAR(ahead.x, 0.5f, 1e-6f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-6f);
    EXPECT_GT(ahead.z, 0.0f);
    EXPECT_LT(ahead.z, 1.0f);
    // The far plane maps to depth 1, the near plane to 0.
    EXPECT_NEAR(textureSpace(v, CVector3(1.0f, 2.0f, 23.0f)).z, 1.0f, 1e-4f);
    // The default near distance is 0.001, so the near plane lies at z 3.001; with far at 20 the
    // far plane is at z 23.
    EXPECT_NEAR(textureSpace(v, CVector3(1.0f, 2.0f, 3.001f)).z, 0.0f, 1e-4f);

    // update() leaves the rendered matrix alone and only saveTextureMatrix() copies the current
    // one into it. It therefore keeps describing the view as it was at the last save, even when
    // the view has moved on.
    EXPECT_NE(v.m_renderedtexturematrix, v.m_texturematrix);
    v.saveTextureMatrix();
    EXPECT_EQ(v.m_renderedtexturematrix, v.m_texturematrix);

    v.setDirection(CVector3(1.0f, 0.0f, 0.0f));
    v.update();
    // Five units from the eye along the new direction +x, so again on the centre.
    const CVector3 right = textureSpace(v, CVector3(6.0f, 2.0f, 3.0f));
    EXPECT_NEAR(right.x, 0.5f, 1e-5f);
    EXPECT_NEAR(right.y, 0.5f, 1e-5f);

    v.m_near = 1.0f;
    v.m_far = 9.0f;
    // The bias shrinks with the depth range: 32 * 0.01 (the default m_basebias) / (9 - 1) = 0.04.
    // At 90 degrees the far plane is twice the far distance wide, so 18 units are spread over 512
    // texels.
    EXPECT_FLOAT_EQ(v.getDepthBias(), 32.0f * 0.01f / 8.0f);
    EXPECT_FLOAT_EQ(v.getFarTexelSize(512.0f), 18.0f / 512.0f);
}

TEST_F(Surfaces, TexelRectsAreOneTexelWiderAndClippedToTheMap)
{
    CBaseDrawAbleSurface s(nullptr, 512, 256);
    // A new surface is dirty as a whole; the extra texel is clipped, so the rectangle does not run
    // from -1 to 513.
    EXPECT_EQ(s.getTexelRect(), (STexelRect{0, 0, 512, 256}));
    s.dirtyRect[0] = -0.5f;
    s.dirtyRect[1] = 0.0f;
    s.dirtyRect[2] = 0.25f;
    s.dirtyRect[3] = 0.5f;
    // The dirty rectangle is in map coordinates from -1 to 1. In x, (-0.5 + 1) / 2 * 512 = 128 and
    // (0.25 + 1) / 2 * 512 = 320; in y, 128 and 192 of 256 texels. One more texel on each side
    // gives 127, 127, 321, 193.
    EXPECT_EQ(s.getTexelRect(), (STexelRect{127, 127, 321, 193}));
}

TEST_F(Surfaces, RegionsMarkOnlyWhatTheBoxCoversWithinTheFarDistance)
{
    qel_refptr<CBaseDrawAbleSurface> s = new CBaseDrawAbleSurface(nullptr, 64, 64);
    // A view never computed: any change makes it dirty.
    s->invalidateRegion(CBox(100.0f, 100.0f, 100.0f, 101.0f, 101.0f, 101.0f), nullptr, 0);
    EXPECT_TRUE(s->isDirty());

    s = new CBaseDrawAbleSurface(nullptr, 64, 64);
    // Without a computed view the regions could not be tested against the map, and each would mark
    // the surface as in the case above.
    s->getViewInfoDirect().update(); // eye at the origin, far 10, looking along +z
    // A new surface starts dirty, so it has to be marked as rendered before the boxes below can
    // show anything.
    s->markRendered();
    CBaseDrawAbleSurface::setSurfaceClock(3.0);
    s->invalidateRegion(CBox(-1.0f, -1.0f, 11.0f, 1.0f, 1.0f, 12.0f), nullptr, 0); // beyond far
    // With a 90-degree opening the map reaches as far sideways as it does ahead: 6 units at z 6,
    // far less than x 50.
    s->invalidateRegion(CBox(50.0f, -1.0f, 5.0f, 51.0f, 1.0f, 6.0f), nullptr, 0); // off the map
    // Within the far distance but beside the map, on the right and below.
    s->invalidateRegion(CBox(6.0f, -1.0f, 5.0f, 7.0f, 1.0f, 5.5f), nullptr, 0);
    // At z 5.5 the map ends 5.5 units from its axis, so boxes that begin 6 units out miss it
    // narrowly.
    s->invalidateRegion(CBox(-1.0f, -9.0f, 5.0f, 1.0f, -6.0f, 5.5f), nullptr, 0);
    EXPECT_FALSE(s->isDirty());

    CMatrix move;
    move.SetTranslate(0.0f, 0.0f, 4.0f);
    s->invalidateRegion(CBox(-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 1.0f), &move, 0); // moved to z 4..5
    EXPECT_TRUE(s->isDirty());
    // The time of the first mark is kept, because the waiting time of the surface counts from it.
    EXPECT_EQ(s->dirtySince, 3.0);
    EXPECT_NEAR(s->dirtyRect[0], -0.125f, 1e-5f); // 0.5 / 4 with a 90-degree opening
    EXPECT_NEAR(s->dirtyRect[2], 0.125f, 1e-5f);
    EXPECT_NEAR(s->dirtyRect[3], 0.125f, 1e-5f);

    CBaseDrawAbleSurface::setSurfaceClock(4.0);
    // At the box's near side x reaches 8 / 4 = 2, which is cut to the map's edge at 1. The
    // rectangle only grows, so its left edge stays at -0.125.
    s->invalidateRegion(CBox(0.0f, 0.0f, 4.0f, 8.0f, 1.0f, 4.5f), nullptr, 0); // over the edge
    EXPECT_EQ(s->dirtySince, 3.0); // already dirty
    EXPECT_NEAR(s->dirtyRect[0], -0.125f, 1e-5f);
    EXPECT_EQ(s->dirtyRect[2], 1.0f); // marked up to the edge
}

TEST_F(Surfaces, PlacesMarkedApartStayApartPartsAndJoinTheDirtyRectangle)
{
    qel_refptr<CBaseDrawAbleSurface> s = new CBaseDrawAbleSurface(nullptr, 64, 64);
    s->getViewInfoDirect().update(); // eye at the origin, far 10, looking along +z
    s->markRendered();
    // A small flat square at z 5, where the map covers -5..5. A corner at x = -4 thus lands at
    // -0.8, near the left edge, and one at 3 lands at 0.6.
    const auto box = [](float x, float y) { return CBox(x, y, 5.0f, x + 0.2f, y + 0.2f, 5.0f); };
    const auto joined = [&] {
        // Starts as an inverted rectangle for a 64-texel map, so that the first part replaces all
        // four sides.
        STexelRect j{64, 64, 0, 0};
        for (const STexelRect& p : s->getTexelParts())
            j = {std::min(j.x0, p.x0), std::min(j.y0, p.y0), std::max(j.x1, p.x1), std::max(j.y1, p.y1)};
        return j;
    };
    s->invalidateRegion(box(-4.0f, -4.0f), nullptr, 0);
    s->invalidateRegion(box(3.0f, 3.0f), nullptr, 0);
    EXPECT_EQ(s->getTexelParts().size(), 2u);
    // 3.1..3.3 overlaps 3.0..3.2 in both directions, so the part grows and no third one is added.
    s->invalidateRegion(box(3.1f, 3.1f), nullptr, 0); // overlaps the second
    EXPECT_EQ(s->getTexelParts().size(), 2u);
    EXPECT_EQ(joined(), s->getTexelRect());
    // Reaches over both existing parts, which have to merge into a single one equal to the whole
    // dirty rectangle.
    s->invalidateRegion(CBox(-4.0f, -4.0f, 5.0f, 3.3f, 3.3f, 5.0f), nullptr, 0); // over both: one part
    EXPECT_EQ(s->getTexelParts(), (std::vector<STexelRect>{s->getTexelRect()}));

    // More places than parts: every place stays inside one; the parts join
    // to the dirty rectangle.
    s->markRendered();
    // Stepping by 5 modulo 12 visits each row once, so the twelve squares share no row or column
    // and do not overlap. For i = 1 the square is at x -3.7 and y -0.5. The last column ends at
    // 4.5, still inside the map.
    for (int i = 0; i < 12; ++i)
        s->invalidateRegion(box(-4.5f + 0.8f * float(i), -4.5f + 0.8f * float((i * 5) % 12)), nullptr, 0);
    const std::vector<STexelRect> parts = s->getTexelParts();
    // The limit must hold, yet reaching it must not collapse the parts into one large rectangle.
    EXPECT_LE(parts.size(), size_t(CBaseDrawAbleSurface::kMaxDirtyParts));
    EXPECT_GT(parts.size(), 1u);
    EXPECT_EQ(joined(), s->getTexelRect());

    // A whole redraw, or a rectangle set by hand, is one part.
    s->invalidate();
    EXPECT_EQ(s->getTexelParts(), (std::vector<STexelRect>{STexelRect{0, 0, 64, 64}}));
    s->markRendered();
    s->invalidateRegion(box(-4.0f, -4.0f), nullptr, 0);
    s->invalidateRegion(box(3.0f, 3.0f), nullptr, 0);
    // The rectangle no longer equals the join of the recorded parts. They must then be dropped in
    // favour of the rectangle, or the area added by hand would not be redrawn.
    s->dirtyRect[2] = 0.9f;
    EXPECT_EQ(s->getTexelParts(), (std::vector<STexelRect>{s->getTexelRect()}));
}

TEST_F(Surfaces, UpdatesAreDueAfterTheIntervalAndPrioritisedByDistanceAndAge)
{
    CBaseDrawAbleSurface s(nullptr, 64, 64);
    // A surface that was never rendered is due at once, even with the clock at 0.
    EXPECT_TRUE(s.needsUpdate());
    s.setUpdateInterval(0.5);
    s.dirtySince = 10.0;
    // The interval must be exceeded, not just reached: 0.5 after dirtySince is still too early.
    // These clock values are exact in binary, so the comparison at 10.5 does not depend on
    // rounding.
    for (double clock : {10.0, 10.25, 10.5}) {
        CBaseDrawAbleSurface::setSurfaceClock(clock);
        EXPECT_FALSE(s.needsUpdate()) << clock;
    }
    CBaseDrawAbleSurface::setSurfaceClock(10.51);
    EXPECT_TRUE(s.needsUpdate());

    s.viewInfo.m_position = CVector3(0.0f, 0.0f, 30.0f);
    // The eye is at z 30 and dirtySince is 10, so the two calls stand for distance 30 at age 1 and
    // distance 2 at age 10. The time is passed in; the surface clock, still at 10.51, plays no
    // part.
    EXPECT_DOUBLE_EQ(s.getUpdatePriority(CVector3(0.0f, 0.0f, 0.0f), 11.0), 4.0);
    EXPECT_DOUBLE_EQ(s.getUpdatePriority(CVector3(0.0f, 0.0f, 28.0f), 20.0), 2.0);
    s.viewInfo.m_orthogonalrect = CRect(-16.0f, -16.0f, 16.0f, 16.0f);
    // The orthogonal rectangle is 32 units wide and the map has 64 texels.
    EXPECT_FLOAT_EQ(s.getTexelWorldSize(), 0.5f);
}

TEST_F(Surfaces, CubeContainersAreDisabledAndTheirFacesLookAlongTheAxes)
{
    qel_refptr<CAdvancedLight> light = new CAdvancedLight;
    light->setType(CAdvancedLight::kPoint);
    light->setRadius(8.0f);
    qel_refptr<CShadowMapCubeMapSurface> cube = new CShadowMapCubeMapSurface(light, nullptr, 32, 32);
    qel_refptr<CEnvMapCubeMapSurface> env = new CEnvMapCubeMapSurface(nullptr, 32, 32);
    EXPECT_EQ(cube->viewInfo.m_mode, 5);
    EXPECT_EQ(env->viewInfo.m_mode, 7);
    ASSERT_EQ(cube->getSubSurfaceCount(), 6);
    ASSERT_EQ(env->getSubSurfaceCount(), 6);
    // An index past the last face gives null, so callers can test the result.
    EXPECT_EQ(cube->getSubSurface(6), nullptr);
    // The casts give both containers one common type, which the initializer list needs.
    for (CBaseDrawAbleSurface* container : {static_cast<CBaseDrawAbleSurface*>(cube.get()),
                                            static_cast<CBaseDrawAbleSurface*>(env.get())}) {
        // A container only holds the faces. It must never become dirty itself, or it would be
        // queued for drawing alongside them.
        EXPECT_FALSE(container->isEnabled());
        container->invalidate();
        EXPECT_FALSE(container->isDirty());
        container->invalidateRegion(CBox(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), nullptr, 0);
        EXPECT_FALSE(container->isDirty());
    }
    EXPECT_EQ(cube->faces[2]->getCube(), cube.get());
    EXPECT_EQ(cube->faces[2]->getFace(), 2);
    EXPECT_EQ(env->faces[4]->getCube(), env.get());
    EXPECT_EQ(env->faces[4]->viewInfo.m_rotation, CVector3(180.0f, 0.0f, 180.0f));

    // The lighting samples the cube with the vector from the surface to the
    // light, r = -w for a surface at offset w from the light. Each face must
    // put w where OpenGL's cube-map selection reads r: major axis of r picks
    // the face, (sc / |ma| + 1) / 2 and (tc / |ma| + 1) / 2 the texel.
    struct Face {
        // The index of the largest component of r, 0 to 2 for x to z; with the sign it names the
        // face in OpenGL's order +x, -x, +y, -y, +z, -z.
        int major;
        float sign;
    } const faceAxis[6] = {{0, 1.0f}, {0, -1.0f}, {1, 1.0f}, {1, -1.0f}, {2, 1.0f}, {2, -1.0f}};
    // Follows OpenGL's table for cube maps. ma is made positive for the negative faces too, so the
    // division does not flip sc and tc.
    auto glCubeCoordinates = [](int face, const CVector3& r) {
        float sc = 0, tc = 0, ma = 0;
        switch (face) {
        case 0: sc = -r.z, tc = -r.y, ma = r.x; break;
        case 1: sc = r.z, tc = -r.y, ma = -r.x; break;
        case 2: sc = r.x, tc = r.z, ma = r.y; break;
        case 3: sc = r.x, tc = -r.z, ma = -r.y; break;
        case 4: sc = r.x, tc = -r.y, ma = r.z; break;
        default: sc = -r.x, tc = -r.y, ma = -r.z; break;
        }
        return CVector2((sc / ma + 1.0f) * 0.5f, (tc / ma + 1.0f) * 0.5f);
    };
    for (int f = 0; f < 6; ++f) {
        SDrawAbleViewInfo& v = cube->faces[size_t(f)]->getViewInfo();
        // getViewInfo() brings the face up to date with its light; the far distance is the light's
        // radius.
        EXPECT_EQ(v.m_far, 8.0f);
        // The centre alone would not reveal swapped or mirrored axes, so two uneven offsets are
        // added. They stay below 1 in size, which keeps the major axis the largest component.
        for (CVector2 off : {CVector2(0.0f, 0.0f), CVector2(0.3f, -0.2f), CVector2(-0.6f, 0.5f)}) {
            float r[3];
            const int a = faceAxis[f].major;
            r[a] = faceAxis[f].sign;
            // The other two axes follow cyclically. For face 2 the offset (0.3, -0.2) gives r =
            // (-0.2, 1, 0.3), so sc / ma = -0.2 and tc / ma = 0.3, and the expected texel position
            // is (0.4, 0.65).
            r[(a + 1) % 3] = off.x;
            r[(a + 2) % 3] = off.y;
            const CVector3 dir(r[0], r[1], r[2]);
            // The light is at the origin, so w is also the world position. The factor 3 does not
            // affect the texel, since perspective cancels it; it only has to stay within the
            // radius of 8.
            const CVector3 w = dir * -3.0f;
            EXPECT_GT(v.m_modelview.TransformP(w).z, 0.0f) << f; // in front of the face's eye
            const CVector3 t = textureSpace(v, w);
            const CVector2 expected = glCubeCoordinates(f, dir);
            EXPECT_NEAR(t.x, expected.x, 1e-5f) << "face " << f << " offset " << off.x << "," << off.y;
            EXPECT_NEAR(t.y, expected.y, 1e-5f) << "face " << f << " offset " << off.x << "," << off.y;
        }
    }
}

TEST_F(Surfaces, PointMapsFollowMovesOfMoreThanAHundredth)
{
    qel_refptr<CAdvancedLight> light = new CAdvancedLight;
    light->setType(CAdvancedLight::kPoint);
    qel_refptr<CShadowMapCubeMapSurface> cube = new CShadowMapCubeMapSurface(light, nullptr, 32, 32);
    // getViewInfo() takes over the light's state and may mark the face dirty, so markRendered()
    // has to come after it.
    auto settle = [&] {
        for (auto& face : cube->faces) {
            face->getViewInfo();
            face->markRendered();
        }
    };
    settle();
    light->setPosition(CVector3(0.005f, 0.0f, 0.0f));
    for (auto& face : cube->faces) {
        face->getViewInfo();
        EXPECT_FALSE(face->isDirty());
        // The small move is not taken over at all. The view keeps the position its map was drawn
        // from, so map and matrix still match.
        EXPECT_EQ(face->viewInfo.m_position, CVector3(0.0f, 0.0f, 0.0f));
    }
    light->setPosition(CVector3(0.02f, 0.0f, 0.0f));
    for (auto& face : cube->faces) {
        face->getViewInfo();
        EXPECT_TRUE(face->isDirty());
        EXPECT_EQ(face->viewInfo.m_position, CVector3(0.02f, 0.0f, 0.0f));
    }
}

TEST_F(Surfaces, SpotMapsLookAlongTheSpotAndFollowPositionOrDirectionAlone)
{
    qel_refptr<CAdvancedLight> light = new CAdvancedLight;
    light->setType(CAdvancedLight::kSpot);
    light->setRadius(10.0f);
    light->setPosition(CVector3(0.0f, 5.0f, 0.0f));
    light->setDirection(CVector3(0.0f, 1.0f, 0.0f)); // as the light manager stores it: shining down
    qel_refptr<CShadowMapSimpleSurface> map = new CShadowMapSimpleSurface(light, nullptr, 64, 64);
    EXPECT_EQ(map->viewInfo.m_userpixelsize, 0.0f);
    SDrawAbleViewInfo& v = map->getViewInfo();
    // The first getViewInfo() takes position, direction and radius from the light and leaves the
    // map dirty.
    EXPECT_TRUE(map->isDirty());
    EXPECT_EQ(v.m_far, 10.0f);
    // The origin lies 5 units below the light on the spot's axis, so it must be in the centre of
    // the map. Since the stored direction points back to the light, a view that used it unchanged
    // would have this point behind it.
    const CVector3 below = textureSpace(v, CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_GT(v.m_modelview.TransformP(CVector3(0.0f, 0.0f, 0.0f)).z, 0.0f); // ahead, not behind
    EXPECT_NEAR(below.x, 0.5f, 1e-5f);
    EXPECT_NEAR(below.y, 0.5f, 1e-5f);
    EXPECT_GT(below.z, 0.0f);
    map->markRendered();

    // Asking again without a change in the light must not cause a redraw.
    map->getViewInfo();
    EXPECT_FALSE(map->isDirty());
    light->setDirection(CVector3(0.0f, 1.0f, 0.02f)); // the direction alone
    map->getViewInfo();
    EXPECT_TRUE(map->isDirty());
    map->markRendered();
    light->setPosition(CVector3(0.0f, 5.02f, 0.0f)); // the position alone
    map->getViewInfo();
    EXPECT_TRUE(map->isDirty());
    map->markRendered();
    // Only 0.005 from the position last taken over, which is below the threshold.
    light->setPosition(CVector3(0.0f, 5.025f, 0.0f));
    map->getViewInfo();
    EXPECT_FALSE(map->isDirty());
}

TEST_F(Surfaces, PrintWritesOneLinePerField)
{
    SDrawAbleViewInfo v;
    v.m_mode = 2;
    v.m_position = CVector3(1.0f, 2.5f, 3.0f);
    // Has to exist before print() is called, since it collects the log lines.
    testsupport::LogCapture log;
    v.print(CQelString(u"near"));
    // update() was not called, so both matrices are still the identity. The line breaks between
    // rows are part of one log entry, so a matrix counts as a single line here.
    const std::string identity = "[1.000000, 0.000000, 0.000000, 0.000000\n0.000000, 1.000000, 0.000000, "
                                 "0.000000\n0.000000, 0.000000, 1.000000, 0.000000\n0.000000, 0.000000, "
                                 "0.000000, 1.000000]";
    const std::vector<std::string> expected = {
        "SDrawAbleViewInfo::print(near)",
        "   m_mode = 2",
        "   m_position = (1.000000, 2.500000, 3.000000)",
        "   m_rotation = (0.000000, 0.000000, 0.000000)",
        "   m_spottarget = (0.000000, 0.000000, 1.000000)",
        "   m_direction = (0.000000, 0.000000, 1.000000)",
        "   m_openangle = 90.000000",
        "   m_aspect = 1.000000",
        "   m_near = 0.001000",
        "   m_far = 10.000000",
        "   m_maxmove = 0.500000",
        "   m_basebias = 0.010000",
        "   m_userpixelsize = 0.000000",
        "   m_orthogonal = 0",
        "   m_orthogonalrect = (-20.000000, -20.000000) - (20.000000, 20.000000)",
        "   m_modelview = " + identity,
        "   m_projection = " + identity,
    };
    // Compares the whole list, so the order and the number of lines are fixed as well as their
    // text.
    EXPECT_EQ(log.lines, expected);
}

class GLSurfaces : public testsupport::GLTest {
protected:
    // The current frame buffer, the draw buffer and the caches are shared beyond a single test.
    // They are reset before the base class's teardown, while the context is still there to make
    // the calls.
    void TearDown() override
    {
        CFrameBufferObject::unbind();
        CFrameBufferObject::restoreDrawBuffer();
        CFrameBufferObject::clearCaches();
        GLTest::TearDown();
    }
};

TEST_F(GLSurfaces, ShadowTexturesMakeCompleteFrameBuffers)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    qel_refptr<CAdvancedLight> light = new CAdvancedLight;
    qel_refptr<CShadowMapSimpleSurface> simple = new CShadowMapSimpleSurface(light, canvas, 128, 128);
    ASSERT_NE(simple->getBitmap(), nullptr);
    // Depth comparison has to be on for the texture to be read through a shadow sampler.
    EXPECT_TRUE(simple->getBitmap()->getDepthCompare());
    EXPECT_EQ(simple->getBitmap()->getWrapS(), 2);
    qel_refptr<CFrameBufferObject> depthOnly = new CFrameBufferObject(128, 128);
    depthOnly->bind();
    // Slot 64 is the depth attachment, as getDepthTexture() confirms below, while colour
    // attachments count from 0.
    simple->attachTo(depthOnly, 64);
    // Nothing is attached as colour. A draw buffer that names an empty attachment would make the
    // frame buffer incomplete.
    depthOnly->setDrawBuffers({CFrameBufferObject::kNoDrawBuffer});
    EXPECT_TRUE(CFrameBufferObject::checkStatus());
    EXPECT_EQ(depthOnly->getDepthTexture(), simple->getBitmap());

    qel_refptr<CShadowMapCubeMapSurface> cube = new CShadowMapCubeMapSurface(light, canvas, 64, 64);
    ASSERT_NE(cube->getBitmap(), nullptr);
    EXPECT_EQ(cube->getBitmap()->getBitmapMode(), CQelBitmap::ModeCube);
    qel_refptr<CFrameBufferObject> colour = new CFrameBufferObject(64, 64);
    colour->bind();
    // Attaches just this one face of the cube texture as colour; the attachment must record the
    // face number 3.
    cube->faces[3]->attachTo(colour, 0);
    colour->setDrawBuffers({0});
    EXPECT_TRUE(CFrameBufferObject::checkStatus());
    EXPECT_EQ(colour->getAttachment(0)->face, 3);
    expectNoGLError("shadow textures");
}

TEST_F(GLSurfaces, DirectionalMapsFollowTheCameraOnlyBeyondMaxMoveAndMaxTurn)
{
    // The deferred global data is released with a live canvas.
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    qel_refptr<CAdvancedLight> sun = new CAdvancedLight;
    sun->setType(CAdvancedLight::kDirectional);
    sun->setPosition(CVector3(0.0f, 2.0f, 0.0f)); // towards the light: straight up
    qel_refptr<CShadowMapSimpleSurface> map = new CShadowMapSimpleSurface(sun, nullptr, 256, 256);
    SDrawAbleViewInfo& v = map->getViewInfo();
    EXPECT_EQ(v.m_orthogonal, 1);
    // The position of a directional light is only a direction, so its length of 2 does not count.
    // The eye is placed at sunShadowDistance from the centre along it and looks back down.
    EXPECT_EQ(v.m_position, CVector3(0.0f, global->sunShadowDistance, 0.0f));
    EXPECT_EQ(v.m_direction, CVector3(0.0f, -1.0f, 0.0f));
    EXPECT_GT(v.m_modelview.TransformP(CVector3(0.0f, 0.0f, 0.0f)).z, 0.0f); // the ground is ahead
    map->markRendered();

    global->cameraPosition = CVector3(0.4f, 0.0f, 0.0f); // within m_maxmove
    sun->setPosition(CVector3(0.0f, 1.0f, 0.005f));      // within m_maxturn; the eye 64 away moves 0.32
    // The sun's position also went from length 2 to 1, which is no turn and must not count. The
    // 0.005 tilt moves the eye by about 64 * 0.005 = 0.32.
    map->getViewInfo();
    EXPECT_FALSE(map->isDirty());
    EXPECT_EQ(v.m_center, CVector3(0.0f, 0.0f, 0.0f));

    // Only 0.2 beyond the last camera position, but 0.6 from the centre the map was drawn for. The
    // limit of 0.5 is measured from that centre, so slow movement adds up until the map follows.
    global->cameraPosition = CVector3(0.6f, 0.0f, 0.0f);
    map->getViewInfo();
    EXPECT_TRUE(map->isDirty());
    EXPECT_EQ(v.m_center, CVector3(0.6f, 0.0f, 0.0f));
    map->markRendered();
    // Now the camera stands still and the turn alone, ten times the earlier one, has to trigger
    // the redraw.
    sun->setPosition(CVector3(0.0f, 1.0f, 0.05f));
    map->getViewInfo();
    EXPECT_TRUE(map->isDirty());
    // The fixture does not shut the singleton down, so it is done here while the canvas is alive.
    CDeferredGlobalData::shutdown();
}

// The sun's programs leave out the division by w of the map coordinates; that
// holds only while what they multiply a position with, the map's matrix after
// the view's back transform, keeps a last row of exactly (0, 0, 0, 1).
TEST_F(GLSurfaces, TheSunsMapMatricesEndInARowOfExactlyZeroZeroZeroOne)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    CDeferredGlobalData* global = CDeferredGlobalData::getInstance();
    struct Case {
        CVector3 towardsSun, camera, viewTurn;
    };
    // From the plain case to distant cameras, low suns and tilted views: large and uneven numbers
    // are where rounding would show in the last row.
    const Case cases[] = {
        {CVector3(0.0f, 1.0f, 0.0f), CVector3(0.0f, 0.0f, 0.0f), CVector3(0.0f, 0.0f, 0.0f)},
        {CVector3(0.3f, 0.8f, 0.52f), CVector3(1037.25f, 71.4f, -512.8f), CVector3(-0.35f, 2.1f, 0.0f)},
        {CVector3(-0.9f, 0.12f, 0.4f), CVector3(-20001.5f, 3.3f, 7777.7f), CVector3(0.6f, -1.3f, 0.2f)},
        {CVector3(0.0f, 0.05f, -1.0f), CVector3(0.1f, 250.0f, 0.1f), CVector3(-1.5f, 0.0f, 3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera.x);
        CMatrix view;
        view.RotateInv(c.viewTurn);
        view.Translation(-c.camera.x, -c.camera.y, -c.camera.z);
        // Sets the inverse view translation used below. The camera position is a separate field
        // that places the centre of the sun's map, so both are set before getViewInfo().
        global->setViewMatrix(view);
        global->cameraPosition = c.camera;
        qel_refptr<CAdvancedLight> sun = new CAdvancedLight;
        sun->setType(CAdvancedLight::kDirectional);
        sun->setPosition(c.towardsSun);
        for (const float far : {64.0f, 400.0f}) {
            qel_refptr<CShadowMapSimpleSurface> map = new CShadowMapSimpleSurface(sun, nullptr, 512, 512);
            // getViewInfo() comes first because it fills the view from the light. The far distance
            // and rectangle are then replaced by hand, and update() builds the matrices from them.
            SDrawAbleViewInfo& v = map->getViewInfo();
            v.m_far = far;
            v.m_orthogonalrect = CRect(-far * 0.3f, -far * 0.3f, far * 0.3f, far * 0.3f);
            v.update();
            ASSERT_EQ(v.m_orthogonal, 1);
            // The product that the programs multiply a position with: first back from the view
            // translation to the world, then into the map.
            const CMatrix shown(v.m_texturematrix, global->inverseViewTranslation);
            // Compared exactly and not with a tolerance: the programs do not divide by w, so even
            // a tiny deviation would shift the map coordinates, and more so far from the origin.
            EXPECT_EQ(shown.get(3, 0), 0.0f);
            EXPECT_EQ(shown.get(3, 1), 0.0f);
            EXPECT_EQ(shown.get(3, 2), 0.0f);
            EXPECT_EQ(shown.get(3, 3), 1.0f);
        }
    }
    CDeferredGlobalData::shutdown();
}

} // namespace
