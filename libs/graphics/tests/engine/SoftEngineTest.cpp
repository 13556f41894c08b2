/*
 * Checks CSoftEngine's matrix stacks, the point, vector and normal transforms that read them, and
 * the lifetime of the materials it creates. Each test builds its own engine, so no matrix or
 * material passes from one test to another. Matrix calls change the top entry of the stack chosen
 * by setMatrixMode, the transform calls use that entry, and matrixOf copies it out for comparison.
 * Computed floats are compared within a tolerance, while matrices that were only saved and
 * restored must match exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/RefPtr.h"
#include "engine/SoftEngine.h"
#include "math/Lathe.h"
#include "math/MatrixStack.h"

namespace {

void expectNear(const CVector3& a, const CVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void expectMatrixNear(const CMatrix& a, const CMatrix& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Returns a copy, so a matrix taken before a push stays as it was while the engine goes on
// changing its own.
CMatrix matrixOf(CSoftEngine& engine)
{
    CMatrix m;
    engine.getMatrix(&m);
    return m;
}

float dot(const CVector3& a, const CVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(SoftEngine, TranslationMovesPointsTheInverseBringsThemBackAndVectorsIgnoreIt)
{
    qel_refptr<CSoftEngine> engine = new CSoftEngine(nullptr);
    engine->loadIdentity();
    engine->translate(1, 2, 3);
    CVector3 p(0, 0, 0);
    engine->transformPoint(p);
    expectNear(p, CVector3(1, 2, 3));
    engine->transformPointInverse(p);
    expectNear(p, CVector3(0, 0, 0));
    // The same translation that moved the point must leave a direction alone, in both directions
    // of the transform.
    CVector3 v(1, 0, 0);
    engine->transformVector(v);
    expectNear(v, CVector3(1, 0, 0));
    engine->transformVectorInverse(v);
    expectNear(v, CVector3(1, 0, 0));

    CMatrix inverse;
    engine->getInverseMatrix(&inverse);
    expectNear(inverse.getPosition(), CVector3(-1, -2, -3));
    // The null calls have no expectation of their own; the test passes if they simply return.
    engine->getInverseMatrix(nullptr);
    engine->multMatrix(nullptr);
    engine->transformVertex(nullptr);
}

TEST(SoftEngine, PopRestoresThePushedMatrixAndASecondPushCopiesTheRestoredEntry)
{
    qel_refptr<CSoftEngine> engine = new CSoftEngine(nullptr);
    engine->translate(5, 0, 0);
    const CMatrix before = matrixOf(*engine);
    ASSERT_TRUE(engine->pushMatrix());
    engine->rotate(10, 20, 30);
    engine->scale(2, 3, 4);
    engine->popMatrix();
    // Exact equality, because a pop has to bring back the saved entry. Undoing the rotation and
    // scale by calculation would leave rounding errors.
    EXPECT_EQ(matrixOf(*engine), before);

    // This push reuses the entry that held the rotated and scaled matrix. Matrix and inverse must
    // both come from the restored one, hence -5 for the translation by 5.
    ASSERT_TRUE(engine->pushMatrix());
    EXPECT_EQ(matrixOf(*engine), before);
    CMatrix inverse;
    engine->getInverseMatrix(&inverse);
    expectNear(inverse.getPosition(), CVector3(-5, 0, 0));
}

TEST(SoftEngine, MatrixModesSelectThreeStacksAndOtherValuesKeepTheCurrentOne)
{
    qel_refptr<CSoftEngine> engine = new CSoftEngine(nullptr);
    EXPECT_EQ(engine->getStackIndex(), 0);
    // The order of the rows matters: 7 expects stack 1 only because 101 came before it, and -1 and
    // 103 expect 2 because of 100.
    struct Case {
        int mode;
        int stack;
    } cases[] = {{101, 1}, {7, 1}, {100, 2}, {-1, 2}, {103, 2}, {102, 0}, {0, 0}};
    for (const Case& c : cases) {
        engine->setMatrixMode(c.mode);
        EXPECT_EQ(engine->getStackIndex(), c.stack) << c.mode;
    }
    // Each stack keeps its own matrix.
    engine->setMatrixMode(101);
    engine->translate(0, 7, 0);
    engine->setMatrixMode(7);
    expectNear(matrixOf(*engine).getPosition(), CVector3(0, 7, 0));
    engine->setMatrixMode(100);
    EXPECT_EQ(matrixOf(*engine), CMatrix());
    engine->setMatrixMode(102);
    EXPECT_EQ(matrixOf(*engine), CMatrix());
}

TEST(SoftEngine, InverseRotationMultipliesOnlyTheNonZeroAxesAndUndoesRotate)
{
    qel_refptr<CSoftEngine> engine = new CSoftEngine(nullptr);
    engine->rotateInverse(0, 90, 0);
    CMatrix y;
    y.SetYRotation(-90);
    expectMatrixNear(matrixOf(*engine), y);

    engine->loadIdentity();
    engine->rotate(30, -45, 60);
    // Takes the same angles as rotate. Rotations about different axes do not commute, so undoing
    // them means negated angles in the opposite axis order.
    engine->rotateInverse(30, -45, 60);
    expectMatrixNear(matrixOf(*engine), CMatrix());

    NetRotationInfo euler;
    euler.values[0] = 10;
    euler.values[1] = 20;
    euler.values[2] = 30;
    engine->loadIdentity();
    engine->rotateBy(euler);
    CMatrix expected;
    expected.Rotate(10, 20, 30);
    expectMatrixNear(matrixOf(*engine), expected);
}

TEST(SoftEngine, NormalsStayPerpendicularToTransformedSurfaces)
{
    // A surface through the origin with tangents t1, t2 and normal t1 x t2.
    const CVector3 t1(1, 2, 0.5f), t2(-0.5f, 1, 2);
    // Gives n = (3.5, -2.25, 2); its dot product with t1 is 3.5 - 4.5 + 1 = 0.
    const CVector3 n(t1.y * t2.z - t1.z * t2.y, t1.z * t2.x - t1.x * t2.z, t1.x * t2.y - t1.y * t2.x);
    qel_refptr<CSoftEngine> engine = new CSoftEngine(nullptr);
    engine->translate(3, -1, 2);
    engine->rotate(30, 45, 60);
    // The uneven scale is what makes this test strict. Scaling n like a position gives (7, -1.125,
    // 6) and t1 becomes (2, 1, 1.5), whose dot product is 21.875 instead of 0.
    engine->scale(2, 0.5f, 3);
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        S3DPoint vertex(0, 0, 0, n.x, n.y, n.z, 0, 0, 0, 0);
        CVector3 a = t1, b = t2;
        if (inverse) {
            engine->transformVertexInverse(&vertex);
            engine->transformVectorInverse(a);
            engine->transformVectorInverse(b);
        } else {
            engine->transformVertex(&vertex);
            engine->transformVector(a);
            engine->transformVector(b);
        }
        const CVector3 normal(vertex.nx, vertex.ny, vertex.nz);
        EXPECT_NEAR(dot(normal, a), 0.0f, 1e-3f);
        EXPECT_NEAR(dot(normal, b), 0.0f, 1e-3f);
        // A normal of zero length would pass both perpendicular checks, so its squared length is
        // tested too.
        EXPECT_GT(dot(normal, normal), 0.01f);
    }

    // A rotation turns a normal like its position.
    engine->loadIdentity();
    engine->rotate(0, 0, 90);
    S3DPoint p(1, 0, 0, 1, 0, 0, 0, 0, 0, 0);
    engine->transformVertex(&p);
    expectNear(CVector3(p.nx, p.ny, p.nz), CVector3(p.x, p.y, p.z));
    S3DPoint q(0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    engine->transformNormal(&q);
    expectNear(CVector3(q.nx, q.ny, q.nz), CVector3(1, 0, 0));
    engine->transformNormalInverse(&q);
    expectNear(CVector3(q.nx, q.ny, q.nz), CVector3(0, 1, 0));
}

TEST(SoftEngine, AsMatrixCallSinkItActsLikeTheStackCallsOfItsCurrentStack)
{
    qel_refptr<CSoftEngine> engine = new CSoftEngine(nullptr);
    // A stack other than the first, so that calls through the sink interface are seen to follow
    // the current mode. The check at the end finds stack 0 still at identity.
    engine->setMatrixMode(101);
    MatrixStack stack;
    CMatrixStackCalls reference(stack);
    CMatrixCallSink* sinks[2] = {engine.get(), &reference};
    S3DPoint points[2];
    for (int i = 0; i < 2; ++i) {
        CMatrixCallSink& s = *sinks[i];
        s.loadIdentity();
        s.translate(1, 2, 3);
        EXPECT_TRUE(s.pushMatrix());
        s.rotate(15, 25, 35);
        s.translate(0, 4, 0);
        points[i] = S3DPoint(1, 1, 1, 0, 0, 1, 0, 0, 0, 0);
        s.transformPoint(&points[i]);
        // Must come before popMatrix, while the rotation is still in the top entry.
        s.transformNormalInverse(&points[i]);
        s.popMatrix();
    }
    expectNear(points[0].position(), points[1].position());
    expectNear(CVector3(points[0].nx, points[0].ny, points[0].nz), CVector3(points[1].nx, points[1].ny, points[1].nz));
    expectNear(matrixOf(*engine).getPosition(), CVector3(1, 2, 3));
    engine->setMatrixMode(102);
    EXPECT_EQ(matrixOf(*engine), CMatrix());
}

TEST(SoftEngine, PushesBeyondTheStackAndPopsBelowItsFirstEntryChangeNothing)
{
    qel_refptr<CSoftEngine> engine = new CSoftEngine(nullptr);
    engine->translate(1, 0, 0);
    int saved = 0;
    // The loop must run more than kStackDepth - 1 times for a push to be refused, since the first
    // entry is in use from the start. After a refused push the translation still changes the top
    // entry.
    for (int i = 0; i < 40; ++i) {
        saved += engine->pushMatrix() ? 1 : 0;
        engine->translate(1, 0, 0);
    }
    EXPECT_EQ(saved, CSoftEngine::kStackDepth - 1);
    EXPECT_EQ(engine->getStack(0).getDepth(), CSoftEngine::kStackDepth - 1);
    // More pops than successful pushes. The surplus ones must leave the first entry, with its x of
    // 1 from before the loop, in place.
    for (int i = 0; i < 40; ++i)
        engine->popMatrix();
    EXPECT_EQ(engine->getStack(0).getDepth(), 0);
    expectNear(matrixOf(*engine).getPosition(), CVector3(1, 0, 0));
    // The other stacks are untouched.
    EXPECT_EQ(engine->getStack(1).top().matrix, CMatrix());
    EXPECT_EQ(engine->getStack(2).top().matrix, CMatrix());
}

TEST(SoftEngine, ItsMaterialsLiveInItsOwnListOutsideTheRegistry)
{
    qel_refptr<CSoftEngine> engine = new CSoftEngine(nullptr);
    CMaterial* a = engine->createMaterial();
    CMaterial* b = engine->createMaterial();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(dynamic_cast<CSoftMaterial*>(a), nullptr);
    EXPECT_NE(a->getId(), b->getId());
    // Lookups by id and by index go through the registry, so they find nothing although both
    // materials exist.
    EXPECT_EQ(engine->findMaterialById(a->getId()), nullptr);
    EXPECT_EQ(findMaterialByIdLinear(a->getId(), engine.get()), nullptr);
    EXPECT_EQ(engine->getMaterial(0), nullptr);
    EXPECT_EQ(engine->getMaterialCount(), 0);
    EXPECT_EQ(engine->getSoftMaterialCount(), 2);
    EXPECT_EQ(engine->getSoftMaterial(1), b);
    EXPECT_EQ(engine->getSoftMaterial(2), nullptr);
    EXPECT_EQ(engine->getSoftMaterial(-1), nullptr);

    engine->removeMaterialAt(2);
    engine->removeMaterialAt(-1);
    EXPECT_EQ(engine->getSoftMaterialCount(), 2);

    // A material still held elsewhere survives its removal and the engine.
    qel_refptr<CMaterial> held = a;
    // The reference was taken first because a is a plain pointer. The list closes the gap, which
    // moves b from index 1 to 0.
    engine->removeMaterialAt(0);
    EXPECT_EQ(engine->getSoftMaterialCount(), 1);
    EXPECT_EQ(engine->getSoftMaterial(0), b);
    qel_refptr<CMaterial> alsoHeld = b;
    CMaterial* loose = engine->createUnregisteredMaterial();
    EXPECT_EQ(engine->getSoftMaterialCount(), 1);
    qel_refptr<CMaterial> looseRef = loose;
    engine->clearMaterials();
    EXPECT_EQ(engine->getSoftMaterialCount(), 0);
    engine->createMaterial();
    // One material is still in the list here, and three others are held only by the references
    // above. Renaming and releasing those must work without an engine.
    engine = nullptr;
    held->setName(u"after the engine");
    held = nullptr;
    alsoHeld = nullptr;
    looseRef = nullptr;
}

} // namespace
