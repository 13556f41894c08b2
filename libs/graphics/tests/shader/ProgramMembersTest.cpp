// Small members of the program and composition families: the program type,
// the sampler type names and the cube-map element registry.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "gl/GLTestContext.h"
#include "scene/RecordingSceneManager.h"
#include "shader/CubeMapElement.h"
#include "shader/GLSLProgram.h"
#include "shader/compose/ComposeText.h"

using testsupport::NamedParameters;

namespace {

// The registry is shared by the whole process, so it is emptied before each test, for exact
// counts, and after it, so that no element keeps an object alive into later tests.
struct CubeMapRegistry : ::testing::Test {
    void SetUp() override { clearCubeMapElements(); }
    void TearDown() override { clearCubeMapElements(); }
};

TEST_F(CubeMapRegistry, EmptyAnswersNoneAndTheNearestWinsWithTheFirstOnATie)
{
    EXPECT_EQ(findNearestCubeMapObject(CVector3(0, 0, 0)), nullptr);
    qel_refptr<ReferenceQelOB> left = new NamedParameters("left"), right = new NamedParameters("right"),
                               near = new NamedParameters("near");
    createCubeMapElement(CVector3(-5, 0, 0), left);
    createCubeMapElement(CVector3(5, 0, 0), right);
    EXPECT_EQ(findNearestCubeMapObject(CVector3(0, 0, 0)), left.get()); // tie: the first added
    // From x = 1 the right element is 4 away and the left one 6, so the order of adding no longer
    // decides.
    EXPECT_EQ(findNearestCubeMapObject(CVector3(1, 0, 0)), right.get());
    // Its distance from the origin is the square root of 18, about 4.24, which beats the 5 of the
    // two others although it was added last.
    createCubeMapElement(CVector3(0, 3, 3), near);
    EXPECT_EQ(findNearestCubeMapObject(CVector3(0, 0, 0)), near.get());
    // A NaN position makes each distance NaN, and no comparison with NaN is true, so no element is
    // ever nearer.
    EXPECT_EQ(findNearestCubeMapObject(CVector3(0, std::numeric_limits<float>::quiet_NaN(), 0)), nullptr);
    EXPECT_EQ(cubeMapElementCount(), 3);
}

TEST_F(CubeMapRegistry, ElementsAtTenToTheTenOrFartherAreNeverPicked)
{
    qel_refptr<ReferenceQelOB> far = new NamedParameters("far"), farther = new NamedParameters("farther");
    createCubeMapElement(CVector3(1e10f, 0, 0), far);
    createCubeMapElement(CVector3(0, 2e10f, 0), farther);
    // The limit itself is excluded: the first element is exactly 1e10 away and still not found.
    EXPECT_EQ(findNearestCubeMapObject(CVector3(0, 0, 0)), nullptr);
    // The limit concerns the distance, not the position. From here the same element is only 1 away
    // and is found.
    EXPECT_EQ(findNearestCubeMapObject(CVector3(1e10f, 1, 0)), far.get());
}

TEST_F(CubeMapRegistry, ElementsHoldTheirObjectUntilCleared)
{
    qel_refptr<ReferenceQelOB> object = new NamedParameters("o");
    CubeMapElement* element = createCubeMapElement(CVector3(0, 0, 0), object);
    EXPECT_EQ(element->getObject(), object.get());
    EXPECT_EQ(element->getRadius(), 1024.0f);
    EXPECT_FLOAT_EQ(element->getDistance(CVector3(1, 2, 2), CVector3(0, 0, 0)), 3.0f);
    // One reference is the local pointer and the other is held by the element; clearing gives the
    // second one back. The element pointer is not used after that.
    EXPECT_EQ(object->getRefCount(), 2);
    clearCubeMapElements();
    EXPECT_EQ(object->getRefCount(), 1);
    EXPECT_EQ(cubeMapElementCount(), 0);
}

TEST(ProgramMembers, SamplerTypeNamesAndTheProgramType)
{
    const char* names[] = {"sampler1D",     "sampler2D",       "sampler3D",      "samplerCube",
                           "sampler2DRect", "sampler1DShadow", "sampler2DShadow"};
    for (int code = 0; code < 7; ++code)
        EXPECT_STREQ(getSamplerTypeName(code), names[code]) << code;
    // Codes outside 0 to 6, negative ones included, give an empty string and not a null pointer,
    // which EXPECT_STREQ would tell apart.
    for (int code : {7, -1, 100})
        EXPECT_STREQ(getSamplerTypeName(code), "") << code;
}

using GLProgramMembers = testsupport::GLTest;

TEST_F(GLProgramMembers, AGLSLProgramIsOfType2)
{
    // Held through the base class, so the type is asked for the way code that knows only
    // CBaseProgram would ask.
    qel_refptr<CBaseProgram> program = new GLSLProgram;
    EXPECT_EQ(program->getProgramType(), 2);
}

} // namespace
