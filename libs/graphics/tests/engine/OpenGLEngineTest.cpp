// COpenGLEngine over the recording scene manager: the seventeen shaders (made
// in member order between the two log lines, released 17 first), and the
// listed and unlisted COpenGLMaterial registry.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "engine/OpenGLEngine.h"
#include "scene/RecordingSceneManager.h"
#include "shader/GLSLProgram.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/SimpleShader.h"
#include "shader/forward/SkinnedShaders.h"
#include "shader/forward/TexturedShaders.h"
#include "shader/hdr/HDRPrograms.h"

namespace {

// Shaders that write their number into a shared list when they die.
class TracedShader : public scenemanager::Shader {
public:
    TracedShader(scenemanager::SceneManager* manager, std::vector<int>* deaths, int number)
        : scenemanager::Shader(manager), m_deaths(deaths), m_number(number)
    {
    }
    // The number is written at the moment of destruction, so the shared list shows the order in
    // which shaders really die and not the order in which references are dropped.
    ~TracedShader() override { m_deaths->push_back(m_number); }

private:
    // Not owned. The list belongs to the scene manager that made the shader and has to outlive it,
    // because the destructor writes to it.
    std::vector<int>* m_deaths;
    int m_number;
};

class TracingSceneManager : public testsupport::RecordingSceneManager {
public:
    using testsupport::RecordingSceneManager::RecordingSceneManager;
    // Counts before use, so the first shader gets number 1. The numbers match the engine's
    // one-based shader numbers as long as the engine makes its shaders in member order.
    scenemanager::Shader* createShader() override { return new TracedShader(this, &deaths, ++made); }
    std::vector<int> deaths;
    int made = 0;
};

// The order of the members matters. The log has to be listening before the engine is constructed,
// because the constructor writes the lines under test, and the engine is destroyed first, while
// the scene manager and canvas it was given still exist.
struct EngineFixture : ::testing::Test {
    testsupport::RecordingCanvas canvas;
    testsupport::RecordingSceneManager scene{&canvas};
    testsupport::LogCapture log;
    qel_refptr<COpenGLEngine> engine = new COpenGLEngine(&canvas, &scene);
};

// Gives the class an interface really has at run time, or null if there is no shader or no
// interface for that pass. Tests can then compare types without knowing more than the base class.
const std::type_info* interfaceType(scenemanager::Shader* shader, int pass)
{
    frShaderInterface* i = shader ? shader->getShaderInterface(pass) : nullptr;
    return i ? &typeid(*i) : nullptr;
}

TEST_F(EngineFixture, MakesTheSeventeenShadersInMemberOrderBetweenTheTwoLines)
{
    // The whole list is compared, so any further line logged while the shaders are made, such as a
    // compile message, fails the test too.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"COpenGLEngine: create shaders", "COpenGLEngine: create shaders finished"}));

    struct Member {
        scenemanager::Shader* shader;
        const std::type_info* first;
        const std::type_info* second; // null: no interface 1
    };
    const Member members[] = {
        {engine->m_simpleShader.get(), &typeid(SimpleShader), nullptr},
        {engine->m_colorShader.get(), &typeid(ColorShader_Shader), nullptr},
        {engine->m_colorShaderAlpha.get(), &typeid(ColorShaderAlpha_Shader), nullptr},
        {engine->m_colorShaderAlphaHDR.get(), &typeid(ColorShaderAlphaHDR_Shader), nullptr},
        {engine->m_multiTextureShader.get(), &typeid(MultiTexture_Shader), &typeid(MultiTextureLightMap_Shader)},
        {engine->m_lightTextureShader.get(), &typeid(LightTexture_Shader), &typeid(LightTextureLightMap_Shader)},
        {engine->m_simpleTextureShader.get(), &typeid(SimpleTexture_Shader), &typeid(SimpleTextureLightMap_Shader)},
        {engine->m_lightModelTextureShader.get(), &typeid(LightModelTexture_Shader),
         &typeid(LightModelTextureLightMap_Shader)},
        {engine->m_lightModelTextureShader2.get(), &typeid(LightModelTexture_Shader2), nullptr},
        {engine->m_lightModelTextureShader3.get(), &typeid(LightModelTexture_Shader2), nullptr},
        {engine->m_spriteShader.get(), &typeid(Sprite_Shader), nullptr},
        {engine->m_spriteHDRShader.get(), &typeid(SpriteHDR_Shader), nullptr},
        {engine->m_spriteNoZBufferChangeShader.get(), &typeid(SpriteNoZBufferChange_Shader), nullptr},
        {engine->m_spriteNoZBufferChangeColorShader.get(), &typeid(SpriteNoZBufferChange_Color_Shader), nullptr},
        {engine->m_spriteNoZBufferChangeHDRShader.get(), &typeid(SpriteNoZBufferChangeHDR_Shader), nullptr},
        {engine->m_spriteNoZBufferChangeColorHDRShader.get(), &typeid(SpriteNoZBufferChange_ColorHDR_Shader),
         nullptr},
        {engine->m_decalShader.get(), &typeid(Decal_Shader), nullptr},
    };
    // Stops before the loop if the table and the engine's count differ, since the loop uses the
    // engine's count to index the table.
    ASSERT_EQ(std::size(members), size_t(COpenGLEngine::kShaderCount));
    for (int i = 0; i < COpenGLEngine::kShaderCount; ++i) {
        SCOPED_TRACE("member " + std::to_string(i + 1));
        ASSERT_NE(members[i].shader, nullptr);
        // getShader() counts from 1, so table entry 0 is shader 1 and entry 16 is shader 17.
        EXPECT_EQ(engine->getShader(i + 1), members[i].shader);
        ASSERT_NE(interfaceType(members[i].shader, 0), nullptr);
        EXPECT_EQ(*interfaceType(members[i].shader, 0), *members[i].first) << interfaceType(members[i].shader, 0)->name();
        if (members[i].second) {
            ASSERT_NE(interfaceType(members[i].shader, 1), nullptr);
            EXPECT_EQ(*interfaceType(members[i].shader, 1), *members[i].second);
        }
    }
    // The two skinned shaders have the same interface class, so the type check above cannot tell
    // them apart. The weight count can; any other interface gives -1, which matches neither
    // expected value.
    auto weights = [](scenemanager::Shader* s) {
        auto* skinned = dynamic_cast<LightModelTexture_Shader2*>(s->getShaderInterface(0));
        return skinned ? skinned->getWeightCount() : -1;
    };
    EXPECT_EQ(weights(engine->m_lightModelTextureShader2.get()), 2);
    EXPECT_EQ(weights(engine->m_lightModelTextureShader3.get()), 3);
    // 0 and 18 are the numbers just outside the range 1 to 17, and both give null.
    EXPECT_EQ(engine->getShader(0), nullptr);
    EXPECT_EQ(engine->getShader(18), nullptr);
}

TEST(OpenGLEngine, ReleasesItsShadersInReverseMemberOrder)
{
    testsupport::RecordingCanvas canvas;
    TracingSceneManager scene(&canvas);
    testsupport::QuietLog quiet;
    {
        // The inner block ends the engine's life while the scene manager and its list are still
        // there to record the deaths.
        qel_refptr<COpenGLEngine> engine = new COpenGLEngine(&canvas, &scene);
        ASSERT_EQ(scene.made, COpenGLEngine::kShaderCount);
        // Shaders the factories made and dropped again are not members.
        scene.deaths.clear();
    }
    // Counts down from 17 to 1. Members of a class are destroyed in reverse order of declaration,
    // so moving a shader member in the engine changes this sequence.
    std::vector<int> expected;
    for (int i = COpenGLEngine::kShaderCount; i >= 1; --i)
        expected.push_back(i);
    EXPECT_EQ(scene.deaths, expected);
}

TEST_F(EngineFixture, MaterialRegistryEdgeCases)
{
    // Two listed materials: different codes, both found, both of this engine's class.
    CMaterial* a = engine->createMaterial();
    CMaterial* b = engine->createMaterial();
    EXPECT_FALSE(compareCode(a->getId(), b->getId()));
    EXPECT_EQ(engine->findMaterialById(a->getId()), a);
    EXPECT_EQ(engine->findMaterialById(b->getId()), b);
    EXPECT_NE(dynamic_cast<COpenGLMaterial*>(a), nullptr);
    EXPECT_NE(dynamic_cast<COpenGLMaterial*>(b), nullptr);

    // An unregistered material is neither counted nor found.
    qel_refptr<CMaterial> loose = engine->createUnregisteredMaterial();
    EXPECT_NE(dynamic_cast<COpenGLMaterial*>(loose.get()), nullptr);
    EXPECT_EQ(engine->getMaterialCount(), 2);
    EXPECT_EQ(engine->findMaterialById(loose->getId()), nullptr);

    // Removing the middle one of three keeps the order.
    CMaterial* c = engine->createMaterial();
    // Copied before the removal, because b must not be used once the engine has let go of it. The
    // id of a is saved below for the same reason.
    const SCode bId = b->getId();
    // Index 1 is b. The entries behind it move up, so c goes from index 2 to index 1 and a stays
    // at 0.
    engine->removeMaterialAt(1);
    ASSERT_EQ(engine->getMaterialCount(), 2);
    EXPECT_EQ(engine->getMaterial(0), a);
    EXPECT_EQ(engine->getMaterial(1), c);
    EXPECT_EQ(engine->findMaterialById(bId), nullptr);

    // By object, and with a material that is not listed: the list stays.
    engine->removeMaterial(loose.get());
    EXPECT_EQ(engine->getMaterialCount(), 2);
    // Indexes past the end and below zero are ignored, so callers get no error and the list keeps
    // its two entries.
    engine->removeMaterialAt(5);
    engine->removeMaterialAt(-1);
    EXPECT_EQ(engine->getMaterialCount(), 2);
    const SCode aId = a->getId();
    engine->removeMaterial(a);
    ASSERT_EQ(engine->getMaterialCount(), 1);
    EXPECT_EQ(engine->getMaterial(0), c);
    EXPECT_EQ(engine->findMaterialById(aId), nullptr);

    engine->clearMaterials();
    EXPECT_EQ(engine->getMaterialCount(), 0);
    // Clearing gives the storage back as well: the capacity falls to 0 and not just the count.
    EXPECT_EQ(engine->getMaterialCapacity(), 0);
    // On an empty list too.
    engine->clearMaterials();
    EXPECT_EQ(engine->getMaterialCount(), 0);
    EXPECT_EQ(engine->getMaterialCapacity(), 0);

    CVector3 p{1.5f, -2.0f, 3.25f};
    // With no transformation set up the point comes back unchanged. Three different values, one of
    // them negative, would show a swapped or mirrored axis.
    engine->transformPoint(p);
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, -2.0f);
    EXPECT_EQ(p.z, 3.25f);
}

TEST_F(EngineFixture, TheListGrowsInStepsAndShrinksWhenFarTooLarge)
{
    for (int i = 0; i < 45; ++i)
        engine->createMaterial();
    // The capacity runs ahead of the 45 entries and does not follow them one by one.
    EXPECT_EQ(engine->getMaterialCapacity(), 60);
    // Removing at the front makes the remaining entries move up each time, 40 times in all, while
    // the storage is reduced on the way.
    while (engine->getMaterialCount() > 5)
        engine->removeMaterialAt(0);
    // Never more than twice the step beyond the count.
    EXPECT_LE(engine->getMaterialCapacity(), 5 + 2 * COpenGLEngine::kGrowStep);
}

} // namespace
