// Composed vertex pipelines on a real context: every combination of skinning
// (0 to 3 bones), plant sway, normal map and vertex colours compiles and
// links on Mesa and passes glslangValidator with the two stages linked; the
// bone arrays get their locations and bone blocks upload at most 60 bones;
// the parallax height without a normal map uploads 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLSeam.h"
#include "gl/GLTestContext.h"
#include "shader/GLSLProgram.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredModuleBase.h"
#include "shader/pipeline/VertexPipeline.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using orb::gl::GLCallCounter;
using testsupport::GLTest;

namespace {

// Stands in for the material texture properties of the G-buffer pass: the
// diffuse texture asks for layout level 2, a normal map for level 3.
class TextureLevelProperty : public CComposeBaseProperty {
public:
    explicit TextureLevelProperty(int32_t level = 2) : m_level(level) {}
    // The level has to travel with the copy; without it a clone would fall back to the default
    // level 2.
    TextureLevelProperty* clone() const override { return new TextureLevelProperty(m_level); }
    // The type number is the key under which a property list finds its entries. 1002 and 1003
    // differ from each other and from the numbers looked up in these tests, 14 and 28.
    int32_t getPropertyType() const override { return 1000 + m_level; }
    void configure(CVertexDescDestination* destination, CComposeShaderConfiguration*) override
    {
        // The requirement is a minimum: prepare() settles on one level for the whole material,
        // high enough for the largest request as far as the layout table reaches.
        destination->require(m_level);
    }

private:
    int32_t m_level;
};

// A G-buffer-like fragment stage that reads what the encoder passes on.
class GBufferFragment : public CComposeModul {
public:
    explicit GBufferFragment(bool normalMap) : m_normalMap(normalMap)
    {
        // In the layout table of these tests level 2 has one texture set and level 3 has two. The
        // second is the one read below as gl_TexCoord[1].
        propertyList->addProperty(new TextureLevelProperty(normalMap ? 3 : 2));
    }
    void writeDeclarations(COutputDestination* out, CComposeContextInfo*) override
    {
        writeLine(out, "varying vec3 deferred_normals;");
        writeLine(out, "varying vec3 deferred_position;");
        // The binormal is declared only when it is used, so the flag given to the constructor has
        // to agree with the material's normal map; otherwise the two stages would not fit
        // together.
        if (m_normalMap)
            writeLine(out, "varying vec3 deferred_binormal;");
    }
    void writeMainCode(COutputDestination* out, CComposeContextInfo*) override
    {
        // The sum has no meaning as a normal. It reads each vector the vertex stage passes on, so
        // a missing or mistyped one shows up when the stages are linked.
        writeLine(out, m_normalMap ? "   vec3 n = deferred_normals + deferred_binormal + gl_TexCoord[1].xyz;"
                                   : "   vec3 n = deferred_normals;");
        writeLine(out, "   gl_FragData[0] = vec4(deferred_position, 1.0);");
        // The factor gl_Color brings the vertex colour into the output as well, so that path is
        // part of the linked program.
        writeLine(out, "   gl_FragData[1] = vec4(n * 0.5 + 0.5, 1.0) * gl_Color;");
    }

private:
    bool m_normalMap;
};

// A vertex module whose text does not compile.
class BrokenModule : public CComposeModul {
public:
    // The line lands in the main code of the vertex stage and is a syntax error there, so the
    // compile step fails and not the link.
    void writeMainCode(COutputDestination* out, CComposeContextInfo*) override { writeLine(out, "   this is no GLSL;"); }
};

struct Combination {
    int bones;
    bool plant;
    bool normalMap;
    bool colours;
};

std::string describe(const Combination& c)
{
    // The text names the failing case in a trace: {2, true, false, true} gives "2 bones, plant,
    // vertex colours".
    return std::to_string(c.bones) + " bones" + (c.plant ? ", plant" : "") + (c.normalMap ? ", normal map" : "") +
           (c.colours ? ", vertex colours" : "");
}

qel_refptr<CAdvancedMaterial> makeMaterial(const Combination& c)
{
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    // 0 bones means no skinning, and animation kind 0 no sway.
    material->setSkinningBones(c.bones);
    material->setAnimationKind(c.plant ? 1 : 0);
    material->setHasVertexColors(c.colours);
    // Without a normal map the type stays unset, which is how the material says that it has none.
    if (c.normalMap)
        material->setNormalMapType(new CBitmapNormalMapType);
    return material;
}

// The vertex stage as the G-buffer pass composes it: start, deformation,
// encoder (tangent in set 1), end.
qel_refptr<CComposeShaderConfiguration> makeGBufferConfiguration(CAdvancedMaterial* material, bool normalMap)
{
    qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
    c->setMaterial(material);
    c->vertexStage.addModule(new CStartVertexPipeline);
    // A material with neither bones nor sway may have no deformation, so the result can be null
    // and the stage then goes straight from start to encoder.
    if (CComposeModul* deformation = createDeformationModule(material))
        c->vertexStage.addModule(deformation);
    c->vertexStage.addModule(new CDeferredEncodeData_Vertex_FloatBuffer(1, false));
    c->vertexStage.addModule(new CEndVertexPipeline);
    c->fragmentStage.addModule(new GBufferFragment(normalMap));
    return c;
}

// Layout levels 0 to 5 as the deferred render mode fills them.
class GLPipeline : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // GLSLProgram keeps its own record of the program in use; clearing it gives each test the
        // same start.
        GLSLProgram::useNone();
        // The position in the list is the level, the number its count of texture sets: level 2 has
        // one, levels 3 and 4 have two, level 5 has three. The expected texCoordCount values in
        // the tests come from this row.
        fillLayouts({0, 0, 1, 2, 2, 3});
        canvas = testsupport::makeGLTestCanvas();
    }
    void TearDown() override
    {
        GLSLProgram::useNone();
        // The table is a singleton and would otherwise carry its entries into the next test.
        CVertexDescDestinationManager::getInstance()->clear();
        canvas = nullptr;
        GLTest::TearDown();
    }
    static void fillLayouts(const std::vector<int32_t>& texCoords)
    {
        CVertexDescDestinationManager* table = CVertexDescDestinationManager::getInstance();
        // Clearing first matters when a test swaps in a shorter list: with three entries after
        // six, levels 3 to 5 would otherwise keep their old layouts.
        table->clear();
        // The entries carry only the number of texture sets and no vertex description, which is
        // enough here because these tests build programs and set uniforms but draw no geometry.
        for (size_t level = 0; level < texCoords.size(); ++level)
            table->setEntry(static_cast<int32_t>(level), new CVertexDescInfo(nullptr, texCoords[level]));
    }
    qel_refptr<CGLCanvas> canvas;
};

// Each case is built twice: by the driver through prepare(), and from the same stage texts by the
// reference compiler, which can reject text that a lenient driver accepts.
TEST_F(GLPipeline, EveryCombinationCompilesLinksAndValidates)
{
    testsupport::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    int checked = 0;
    for (int bones = 0; bones <= 3; ++bones)
        for (bool plant : {false, true})
            for (bool normalMap : {false, true})
                for (bool colours : {false, true}) {
                    const Combination combination{bones, plant, normalMap, colours};
                    SCOPED_TRACE(describe(combination));
                    qel_refptr<CAdvancedMaterial> material = makeMaterial(combination);
                    qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
                    shader->setMaterial(material);
                    qel_refptr<CComposeShaderConfiguration> c = makeGBufferConfiguration(material, normalMap);
                    // The material and the configuration have to be in place before prepare(),
                    // which works on the combinations set so far.
                    shader->setCombination(2, c);
                    EXPECT_EQ(shader->prepare(canvas), 1);
                    // A failed build counts as built too, so this alone proves little;
                    // hasProgram() tells whether compiling and linking worked.
                    EXPECT_TRUE(c->isBuilt());
                    ASSERT_TRUE(c->hasProgram());
                    expectNoGLError("build");

                    // The reference compiler, both stages linked together.
                    const std::string vert = folder.file("stage.vert");
                    // glslangValidator takes the stage from the file extension, .vert or .frag.
                    // The two files are overwritten for each combination.
                    const std::string frag = folder.file("stage.frag");
                    // The version line has to come before the rest of the text. 110 is also the
                    // version a compiler assumes when a shader names none. Stage 0 is the vertex
                    // text, stage 1 the fragment text.
                    testsupport::writeFile(vert, "#version 110\n" + c->writeStageText(0));
                    testsupport::writeFile(frag, "#version 110\n" + c->writeStageText(1));
                    // With -l the tool links the two stages as well, so a varying that differs
                    // between them is an error and not only a mistake inside one stage.
                    const testsupport::ProgramRun run = testsupport::runProcess({"glslangValidator", "-l", vert, frag});
                    ASSERT_TRUE(run.started) << "glslangValidator is missing";
                    // A run ended by a signal has no valid exit status, so exited is checked
                    // before the status counts.
                    EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.output << c->writeStageText(0);
                    ++checked;
                }
    // 4 bone counts x 2 x 2 x 2 switches = 32, so a loop that skips cases cannot pass unnoticed.
    EXPECT_EQ(checked, 32);
}

TEST_F(GLPipeline, OneBoneSkinningAsksForItsTextureSet)
{
    // Nothing else asks for a texture set: the skinning property itself must.
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    material->setSkinningBones(1);
    qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
    c->vertexStage.addModule(new CStartVertexPipeline);
    // The skinning module is added directly and there is no fragment stage, so no
    // TextureLevelProperty takes part in the request.
    c->vertexStage.addModule(new CSkinningVertexPipeline);
    c->vertexStage.addModule(new CEndVertexPipeline);
    qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
    shader->setMaterial(material);
    shader->setCombination(1, c);
    EXPECT_EQ(shader->prepare(canvas), 1);
    EXPECT_EQ(shader->getVertexLevel(), 2);
    // Level 2 has one texture set in the fixture's table. A count of 0 would mean that the request
    // never reached prepare().
    EXPECT_EQ(c->texCoordCount, 1);
    EXPECT_TRUE(c->hasProgram());
}

TEST_F(GLPipeline, BoneBlocksUploadAtMostSixtyBones)
{
    const Combination combination{3, false, false, false};
    qel_refptr<CAdvancedMaterial> material = makeMaterial(combination);
    qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
    shader->setMaterial(material);
    qel_refptr<CComposeShaderConfiguration> c = makeGBufferConfiguration(material, false);
    shader->setCombination(2, c);
    ASSERT_EQ(shader->prepare(canvas), 1);
    GLSLProgram* program = c->getProgram();
    ASSERT_NE(program, nullptr);
    // 14 is the type number of the skinning property. The cast gives null if another property
    // answers to that number, and the next check stops the test before the pointer is used.
    auto* skinning = dynamic_cast<CSkinningProperties*>(c->getPropertyList()->find(14));
    ASSERT_NE(skinning, nullptr);
    // 59 is the last index of a 60-bone array, so a valid location there shows that the shader's
    // arrays reach the full size.
    EXPECT_NE(skinning->positionLocations[59], -1);
    EXPECT_NE(skinning->rotationLocations[59], -1);
    EXPECT_EQ(skinning->positionLocations[59], program->getUniformLocation("qel_bonematrix_position[59]"));

    // The uniform calls counted below go to the program in use.
    program->use();
    auto block = std::make_unique<SBoneBlock>();
    for (int i = 0; i < SBoneBlock::kMaxBones; ++i) {
        block->positions[i] = CVector3(float(i), 1.0f, 2.0f);
        block->rotations[i] = CVector4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    CPropertyLoadInfo info;
    // The info holds a plain pointer, so the block has to outlive the calls that use it.
    info.instanceData = block.get();
    const struct {
        int32_t count;
        uint64_t uploads;
    } cases[] = {{61, 60}, {1000, 60}, {60, 60}, {2, 2}, {0, 0}, {-4, 0}};
    float shift = 0.0f;
    for (const auto& k : cases) {
        block->boneCount = k.count;
        // New values each time: an unchanged value is not sent again.
        shift += 1.0f;
        // The whole block is refilled, also the bones past the count, so an upload beyond the
        // limit would carry new values and show up in the count.
        for (int i = 0; i < SBoneBlock::kMaxBones; ++i) {
            block->positions[i] = CVector3(float(i), 1.0f, 2.0f + shift);
            block->rotations[i] = CVector4(0.0f, 0.0f, 0.01f * shift, 1.0f);
        }
        // The counter starts after the block is filled and is new for each case, so it sees only
        // the calls of this one upload.
        GLCallCounter counter;
        c->setInstanceUniforms(info, 0, 0);
        // One vec3 call for the position and one vec4 call for the rotation per bone: a count of
        // 61 gives 60 of each, a count of 2 gives 2 of each.
        EXPECT_EQ(counter.calls("glUniform3fARB"), k.uploads) << k.count;
        EXPECT_EQ(counter.calls("glUniform4fARB"), k.uploads) << k.count;
    }
    GLfloat value[3] = {};
    glGetUniformfvARB(program->getHandle(), skinning->positionLocations[59], value);
    // Each x holds its bone's index, so 59 shows that the last bone landed in the last slot. The
    // later cases with 2, 0 and -4 bones leave that slot as it was.
    EXPECT_EQ(value[0], 59.0f);
    // Without a bone block nothing is set.
    info.instanceData = nullptr;
    GLCallCounter counter;
    c->setInstanceUniforms(info, 0, 0);
    // Without a name the counter gives the sum over the GL calls it tracks, so this covers more
    // than the two uniform functions.
    EXPECT_EQ(counter.calls(), 0u);
}

TEST_F(GLPipeline, ParallaxHeightWithoutNormalMapIsZero)
{
    class ParallaxModule : public CComposeModul {
    public:
        ParallaxModule() { propertyList->addProperty(new CParallaxPixelProperties); }
        void writeMainCode(COutputDestination* out, CComposeContextInfo*) override
        {
            // The uniform has to feed the output; if it were unused the linker could drop it and
            // the location check below would fail.
            writeLine(out, "   gl_FragColor = vec4(qel_parallax_height);");
        }
    };
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<CComposeShaderConfiguration> c = new CComposeShaderConfiguration;
    c->vertexStage.addModule(new CStartVertexPipeline);
    c->vertexStage.addModule(new CEndVertexPipeline);
    c->fragmentStage.addModule(new ParallaxModule);
    qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
    shader->setMaterial(material);
    shader->setCombination(3, c);
    ASSERT_EQ(shader->prepare(canvas), 1);
    GLSLProgram* program = c->getProgram();
    auto* parallax = dynamic_cast<CParallaxPixelProperties*>(c->getPropertyList()->find(28));
    ASSERT_NE(parallax, nullptr);
    ASSERT_NE(parallax->location, -1);
    program->use();
    // A fresh program's uniforms start at 0, so an upload that never happened would look right.
    // The 7 makes the final 0 prove that setUniforms() wrote it.
    program->setUniform1f(parallax->location, 7.0f);
    CPropertyLoadInfo info;
    info.material = material;
    c->setUniforms(info);
    // Starts at -1 so that a read that fails does not pass for a 0.
    GLfloat value = -1.0f;
    glGetUniformfvARB(program->getHandle(), parallax->location, &value);
    EXPECT_EQ(value, 0.0f);
}

// --- preparing materials

class GLAdvancedPrepare : public GLPipeline {};

TEST_F(GLAdvancedPrepare, SecondPrepareBuildsNothing)
{
    const Combination combination{0, false, false, true};
    qel_refptr<CAdvancedMaterial> material = makeMaterial(combination);
    qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
    shader->setMaterial(material);
    shader->setCombination(2, makeGBufferConfiguration(material, false));
    shader->setCombination(1, makeGBufferConfiguration(material, false));
    EXPECT_EQ(shader->prepare(canvas), 2);
    GLSLProgram* first = shader->getCombination(2)->getProgram();
    // A value that prepare() has to reset: the last check shows that it goes back to 0 even when
    // there is nothing to build.
    shader->transparencyKind = 7;
    GLCallCounter counter;
    EXPECT_EQ(shader->prepare(canvas), 0);
    // The return value alone could hide a rebuild, so the compile and link calls are counted too,
    // and the program pointer has to stay the same.
    EXPECT_EQ(counter.calls("glCompileShaderARB"), 0u);
    EXPECT_EQ(counter.calls("glLinkProgramARB"), 0u);
    EXPECT_EQ(shader->getCombination(2)->getProgram(), first);
    EXPECT_EQ(shader->transparencyKind, 0);
}

TEST_F(GLAdvancedPrepare, LevelsTwoAndFiveGiveFiveAndThreeSetsEverywhere)
{
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
    shader->setMaterial(material);
    qel_refptr<CComposeShaderConfiguration> two = new CComposeShaderConfiguration;
    two->vertexStage.addModule(new CStartVertexPipeline);
    two->vertexStage.addModule(new CSkinningVertexPipeline);
    two->vertexStage.addModule(new CEndVertexPipeline);
    qel_refptr<CComposeShaderConfiguration> five = new CComposeShaderConfiguration;
    five->vertexStage.addModule(new CStartVertexPipeline);
    // This module asks for level 5, the one in the other configuration for level 2. Alone, the
    // first would get one texture set.
    five->vertexStage.addModule(new CSkinningVertexPipeline2);
    five->vertexStage.addModule(new CEndVertexPipeline);
    shader->setCombination(1, two);
    shader->setCombination(2, five);
    EXPECT_EQ(shader->prepare(canvas), 2);
    EXPECT_EQ(shader->getVertexLevel(), 5);
    // Both configurations share the material's single vertex level, so the one that asked for
    // level 2 also gets the three sets of level 5.
    EXPECT_EQ(two->texCoordCount, 3);
    EXPECT_EQ(five->texCoordCount, 3);
    EXPECT_EQ(two->texCoordBase, 3);
    // The configurations got the material's records.
    EXPECT_EQ(two->getMaterial(), material.get());
}

TEST_F(GLAdvancedPrepare, LevelsOutsideTheLayoutTable)
{
    // Only levels 0 to 2 have layouts: a request for level 5 is kept within
    // the table and gets that level's one texture set.
    fillLayouts({0, 0, 1});
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
    shader->setMaterial(material);
    qel_refptr<CComposeShaderConfiguration> five = new CComposeShaderConfiguration;
    five->vertexStage.addModule(new CStartVertexPipeline);
    five->vertexStage.addModule(new CEndVertexPipeline);
    five->fragmentStage.addModule(new GBufferFragment(false));
    five->vertexStage.addModule(new CDeferredEncodeData_Vertex_FloatBuffer(1, false));
    // The skinning weights ask for level 5.
    class WeightsModule : public CComposeModul {
    public:
        // Only the property counts: the module adds no code of its own to the stage, just the
        // request for a level.
        WeightsModule() { propertyList->addProperty(new CSkinningWeights); }
    };
    five->vertexStage.addModule(new WeightsModule);
    shader->setCombination(2, five);
    shader->prepare(canvas);
    // The request for 5 is cut to 2, the highest level in the table, and entry 2 of the list above
    // holds one texture set.
    EXPECT_EQ(shader->getVertexLevel(), 2);
    EXPECT_EQ(five->texCoordCount, 1);

    // With no table at all every level counts as 0 texture sets.
    CVertexDescDestinationManager::getInstance()->clear();
    // A new shader and a new configuration, because one that is already built would not be
    // prepared again and would keep its old count.
    qel_refptr<AdvancedShader_Material> bare = new AdvancedShader_Material(6);
    bare->setMaterial(material);
    qel_refptr<CComposeShaderConfiguration> plain = new CComposeShaderConfiguration;
    plain->vertexStage.addModule(new CStartVertexPipeline);
    plain->vertexStage.addModule(new CEndVertexPipeline);
    bare->setCombination(2, plain);
    EXPECT_EQ(bare->prepare(canvas), 1);
    EXPECT_EQ(plain->texCoordCount, 0);
}

TEST_F(GLAdvancedPrepare, FailedBuildIsMarkedBuiltNotRetriedAndDrawsNothing)
{
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
    shader->setMaterial(material);
    qel_refptr<CComposeShaderConfiguration> broken = new CComposeShaderConfiguration;
    broken->vertexStage.addModule(new CStartVertexPipeline);
    broken->vertexStage.addModule(new BrokenModule);
    broken->vertexStage.addModule(new CEndVertexPipeline);
    qel_refptr<CComposeShaderConfiguration> good = makeGBufferConfiguration(material, false);
    shader->setCombination(2, broken);
    // The good configuration sits in the slot after the broken one, so the test also shows that a
    // failed build does not stop the ones behind it.
    shader->setCombination(3, good);
    // The failed compile is expected, so what it prints to stderr is caught and thrown away. Each
    // capture needs its matching GetCapturedStderr().
    testing::internal::CaptureStderr();
    // Two configurations are tried but only the one that got a program is counted.
    EXPECT_EQ(shader->prepare(canvas), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(broken->isBuilt());
    EXPECT_FALSE(broken->hasProgram());
    EXPECT_TRUE(good->hasProgram());

    GLCallCounter counter;
    // The built mark is what keeps the broken text from being compiled again on each later
    // prepare().
    EXPECT_EQ(shader->prepare(canvas), 0);
    EXPECT_EQ(counter.calls("glCompileShaderARB"), 0u);

    // The draw protocol refuses the configuration without program.
    CComposeDrawProtocol protocol(canvas);
    CPropertyLoadInfo info;
    info.material = material;
    info.configuration = shader->getCombination(2);
    EXPECT_FALSE(protocol.apply(info));
    // A refused apply() leaves no program in use, so nothing can be drawn with a leftover one.
    EXPECT_EQ(GLSLProgram::current(), nullptr);
    info.configuration = shader->getCombination(3);
    EXPECT_TRUE(protocol.apply(info));
    EXPECT_EQ(GLSLProgram::current(), good->getProgram());
    protocol.end();
    // end() takes the program off again, which returns the record to where it stood before
    // apply().
    EXPECT_EQ(GLSLProgram::current(), nullptr);
}

} // namespace
