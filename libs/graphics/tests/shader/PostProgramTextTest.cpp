// The texts of the post-processing programs: the vertex text, the fragment
// declarations in order and the annotation lines of every program, written
// out here character for character; every program compiles and links on Mesa
// and passes glslangValidator with both stages linked; the locations are
// looked up in property order, and uniforms the driver drops are never sent
// while their samplers' units are still bound.
#include <string>
#include <vector>

#include "PostTestParts.h"
#include "core/LogCapture.h"
#include "gl/GLApi.h"
#include "gl/GLSeam.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"

using orb::gl::GLCallCounter;

namespace {

const char* const kBase = R"x(//property BaseTexture(type="Sampler2D" usepixel init="NULL"))x";
// The x delimiter is needed here: the text contains a closing parenthesis directly followed by a
// quote, after 0.01, which would end a plain raw string too early. The annotation strings are
// compared as whole lines, so one changed space fails each row that lists the string.
const char* const kOnePixel = R"x(//property OnePixelInTexture(type="CVector2" usepixel init="CVector2(0.01,0.01)"))x";
const char* const kFragToTex = R"x(//property FragmentToTexture(type="CVector2" usepixel init="CVector2(0.01,0.01)"))x";
const char* const kSourceRect = R"x(//property SourceRect(type="CVector4" usepixel init="CVector4(0.00,0.00, 0.5, 0.5)"))x";
const char* const kPosition = R"x(//varying Position(type="CVector3" channel="vcPosition"))x";

// The padding goes only before the comment line and the assignment; the version line, signature
// and braces stay at column 0. The last, empty entry is the empty line that closes each text.
std::vector<std::string> commonVertex(const std::string& pad)
{
    return {"#version 110", "void main()", "{", pad + "//Vertex",
            pad + "gl_Position = gl_ModelViewProjectionMatrix* gl_Vertex;", "}", ""};
}

// Expected text of one program. The declarations serve twice: they are compared line by line, and
// their number tells the test where the annotation block starts and how many uniforms the whole
// fragment text may hold.
struct TextRow {
    const SPostProgramDesc* desc;
    // 4 or 3: the common text with that indentation; 0: the program's own.
    int commonIndent;
    // In the order of the fragment text, since the comparison is by position; the same set in
    // another order fails.
    std::vector<std::string> declarations;
    // The lines between the last declaration and "void main()" or the first
    // varying; {""} stands for the empty line.
    std::vector<std::string> annotations;
};

// Uniforms of a blur program in text order, with the weights numbered from 0 and AccessRect after
// the last one. With taps = 5 this gives Weight0 to Weight4 and 8 lines in all; with taps = 9 it
// gives 12.
std::vector<std::string> tapDeclarations(int taps)
{
    std::vector<std::string> d{"uniform sampler2D BaseTexture;", "uniform vec2 FragmentToTexture;"};
    for (int k = 0; k < taps; ++k)
        d.push_back("uniform vec3 Weight" + std::to_string(k) + ";");
    d.emplace_back("uniform vec4 AccessRect;");
    return d;
}

// Shared by the three FinalBasicGlare4Pass rows: the variants without motion blur or depth of
// field are expected to declare the same 18 uniforms in the same order as the full one.
const std::vector<std::string> kFinalDeclarations = {
    "uniform sampler2D BaseTexture;",
    "uniform sampler2D GlareLow;",
    "uniform sampler2D GlareHigh;",
    "uniform sampler2D Position;",
    "uniform sampler2D Blur;",
    "uniform vec3 FinalColorTransform;",
    "uniform vec2 FragmentToTexture;",
    "uniform vec4 AccessRect;",
    "uniform vec4 FrontMotion_Center_Radius;",
    "uniform vec2 BlurImageSpeedVector;",
    "uniform vec4 NormalImage_BlurStrength_MotionBlurStrength_GlareLow_GlareHigh;",
    "uniform vec4 NormalImage_BaseImage_FrontMotion;",
    "uniform vec4 BrightPass_BaseImage_Blur_GlareLow_GlareHigh;",
    "uniform vec4 DepthOfField_Strength_FocusImagePlane_ApertureRadius_BlurConfusion;",
    "uniform vec4 DepthOfField_MinNoBlur;",
    "uniform float White;",
    "uniform float Threshold;",
    "uniform float Offset;",
};

// The table is built on the first call, which comes from a running test, so kFinalDeclarations is
// complete when it is copied in. An empty annotation list means that the line after the last
// declaration already ends the block, while {""} demands exactly one empty line there.
const std::vector<TextRow>& rows()
{
    static const std::vector<TextRow> r = {
        {&RGBtoLogLuminanceDesc, 4,
         {"uniform sampler2D BaseTexture;", "uniform vec2 FragmentToTexture;", "uniform float Delta;"},
         {kBase, kOnePixel, kFragToTex, kSourceRect, kPosition}},
        {&SumLuminanceDesc, 4,
         {"uniform sampler2D BaseTexture;", "uniform vec2 FragmentToTexture;", "uniform vec2 FragmentToPixel;"},
         {""}},
        {&SumLuminanceFinalDesc, 4,
         {"uniform sampler2D BaseTexture;", "uniform vec2 FragmentToTexture;", "uniform float ReciN;",
          "uniform vec2 FragmentToPixel;"},
         {""}},
        {&CalculateAdaptedLuminanceDesc, 4, {"uniform sampler2D BaseTexture;", "uniform float Time;"},
         {kBase, kFragToTex}},
        {&CopyBackAdaptedDesc, 4, {"uniform sampler2D BaseTexture;"}, {kBase, kFragToTex}},
        {&HDRReduceDesc, 3,
         {"uniform sampler2D BaseTexture;", "uniform vec2 OnePixelInTexture;", "uniform vec2 FragmentToTexture;",
          "uniform vec4 SourceRect;"},
         {kBase, kOnePixel, kFragToTex, kSourceRect, kPosition}},
        {&AdaptiveLuminanceDesc, 4, {"uniform sampler2D BaseTexture;", "uniform vec2 FragmentToTexture;"},
         {kBase, kFragToTex}},
        {&ScalDownDesc, 4, {"uniform sampler2D BaseTexture;", "uniform vec2 FragmentToTexture;"},
         {kBase, kOnePixel, kFragToTex, kSourceRect}},
        {&Weight5Desc, 4, tapDeclarations(5), {}},
        {&Weight9Desc, 4, tapDeclarations(9), {}},
        {&Weight5MaxDesc, 4, tapDeclarations(5), {}},
        {&Weight9MaxDesc, 4, tapDeclarations(9), {}},
        {&GenerateDoFImageDesc, 4,
         {"uniform sampler2D BaseTexture;", "uniform vec2 FragmentToTexture;", "uniform vec4 TextureRect;"},
         {kBase, kOnePixel, kFragToTex, kSourceRect}},
        {&MinDoFImageDesc, 4,
         {"uniform sampler2D BaseTexture;", "uniform vec2 FragmentToTexture;", "uniform vec2 FragmentToPixel;",
          "uniform vec4 DepthOfField_MinNoBlur;"},
         {}},
        {&CalculateAdaptedDoFDesc, 4, {"uniform sampler2D BaseTexture;", "uniform float Time;"}, {kBase, kFragToTex}},
        {&CopyBackAdaptedDoFDesc, 4, {"uniform sampler2D BaseTexture;"}, {kBase, kFragToTex}},
        {&FinalBasicGlare4PassDesc, 0, kFinalDeclarations, {}},
        {&FinalBasicGlare4PassNoMotionBlurDesc, 0, kFinalDeclarations, {}},
        {&FinalBasicGlare4PassNoMotionBlurNoDoFDesc, 0, kFinalDeclarations, {}},
        {&BasicToneMappingDesc, 0,
         {"uniform sampler2D BaseTexture;", "uniform vec2 FragmentToTexture;", "uniform float White;"},
         {}},
    };
    return r;
}

// Searching backwards from position 0 can match only at the start, so the rest of the line is not
// scanned.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

TEST(PostProgramText, EveryProgramWritesItsDeclarationsAnnotationsAndVertexText)
{
    // A program added to allPrograms() without a row here, or the reverse, stops the test before
    // any text is compared.
    ASSERT_EQ(rows().size(), posttest::allPrograms().size());
    for (const TextRow& row : rows()) {
        SCOPED_TRACE(row.desc->name);
        const std::vector<std::string> vertex = row.desc->vertexLines();
        const std::vector<std::string> fragment = row.desc->fragmentLines();
        // Rows with indent 0 have vertex texts of their own; the opening lines of those are
        // compared in the next test.
        if (row.commonIndent > 0) {
            EXPECT_EQ(vertex, commonVertex(std::string(static_cast<size_t>(row.commonIndent), ' ')));
        }
        // Stops before the indexing below, where size() - 2 would wrap around on a text of fewer
        // than two lines.
        ASSERT_GE(fragment.size(), 3u);
        EXPECT_EQ(fragment.front(), "#version 110");
        EXPECT_EQ(vertex.front(), "#version 110");
        // Each text ends with "}" and one empty line.
        EXPECT_EQ(fragment[fragment.size() - 2], "}");
        EXPECT_EQ(fragment.back(), "");
        EXPECT_EQ(vertex[vertex.size() - 2], "}");
        EXPECT_EQ(vertex.back(), "");

        // The declarations follow the version line at once, then the block.
        const size_t n = row.declarations.size();
        // Index 0 is the version line and 1 to n are the declarations, so at least one more line
        // must follow. Without this stop the iterator range below could run past the end.
        ASSERT_GT(fragment.size(), n + 1);
        EXPECT_EQ(std::vector<std::string>(fragment.begin() + 1, fragment.begin() + 1 + static_cast<long>(n)),
                  row.declarations);
        std::vector<std::string> block;
        for (size_t i = n + 1; i < fragment.size(); ++i) {
            const std::string& line = fragment[i];
            // The space in "// " matters: annotations are written "//property" or "//varying"
            // without one and stay in the block, while an ordinary comment ends it. For the same
            // reason "//varying Position" is not taken for a real varying.
            if (line == "void main()" || startsWith(line, "varying ") || startsWith(line, "const ") ||
                startsWith(line, "vec3 ") || startsWith(line, "// "))
                break;
            block.push_back(line);
        }
        EXPECT_EQ(block, row.annotations);
        // No other uniform anywhere in the fragment text.
        int uniforms = 0;
        // The n declarations were already matched at the top, so a total of n means that no
        // further line starts with "uniform ".
        for (const std::string& line : fragment)
            uniforms += startsWith(line, "uniform ") ? 1 : 0;
        EXPECT_EQ(uniforms, static_cast<int>(n));
    }
}

TEST(PostProgramText, TheFinalAndToneMappingVertexTextsReadTheirTexturesThemselves)
{
    for (const SPostProgramDesc* desc : {&FinalBasicGlare4PassDesc, &FinalBasicGlare4PassNoMotionBlurDesc,
                                         &FinalBasicGlare4PassNoMotionBlurNoDoFDesc}) {
        // Only the opening lines are compared, up to the last varying named here. White is
        // declared in this stage and in the fragment stage as well; after linking it is a single
        // uniform, which is why the property list in the locations test names it once.
        const std::vector<std::string> v = desc->vertexLines();
        EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 8),
                  (std::vector<std::string>{"#version 110", "uniform sampler2D Lum_Average;",
                                            "uniform sampler2D Focus_Distance;", "uniform float Luminance_Mul;",
                                            "uniform float White;", "varying float exposure;",
                                            "varying float whitescale;", "varying float focusdistance;"}));
    }
    const std::vector<std::string> v = BasicToneMappingDesc.vertexLines();
    EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 4),
              (std::vector<std::string>{"#version 110", "uniform sampler2D Lum_Average;", "varying float middlegrey;",
                                        "varying float lumavg;"}));
}

TEST(PostProgramText, MaterialsAndShadersStartAtTheDefaultsAndRefuseWrongKinds)
{
    Weight9Max_Material m;
    // Twelve is the base texture, FragmentToTexture, nine weights and AccessRect. Valid indexes
    // are therefore 0 to 11, which makes the setFloat(12, ...) below an index just past the end.
    EXPECT_EQ(m.propertyCount(), 12);
    EXPECT_EQ(m.indexOf("AccessRect"), postblur::accessRect(9));
    const CVector4 tap = m.getValue(postblur::kWeight0 + 4);
    EXPECT_EQ(tap.z, 0.1f);
    EXPECT_EQ(m.getValue(postblur::accessRect(9)).z, 1.0f);
    // A setter of the wrong kind answers false: a float for a texture property, then a texture for
    // a vector property, where even nullptr is refused.
    EXPECT_FALSE(m.setFloat(postblur::kBaseTexture, 1.0f));
    EXPECT_FALSE(m.setTexture(postblur::kFragmentToTexture, nullptr));
    EXPECT_FALSE(m.setFloat(12, 1.0f));
    // Components beyond the property's size are not kept.
    EXPECT_TRUE(m.setVec4(postblur::kFragmentToTexture, 1, 2, 3, 4));
    EXPECT_EQ(m.getValue(postblur::kFragmentToTexture).z, 0.0f);

    FinalBasicGlare4PassNoMotionBlurNoDoF_Shader s;
    // Row i - 5 belongs to property i, from 5 to 14. Components that a shorter property lacks are
    // expected as 0, as in the second row, where only x and y are 0.01.
    const float defaults[][4] = {{1, 0, 1, 0}, {0.01f, 0.01f, 0, 0}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f},
                                 {0, 0, 0, 0}, {0, 0, 0.5f, 0.5f},   {0, 0, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f},
                                 {1, 2, 0.5f, 8}, {0.3f, 0, 0, 0}};
    for (int i = 5; i <= 14; ++i) {
        const CVector4 v = s.getValue(i);
        const float* d = defaults[i - 5];
        EXPECT_EQ(v.x, d[0]) << i;
        EXPECT_EQ(v.y, d[1]) << i;
        EXPECT_EQ(v.z, d[2]) << i;
        EXPECT_EQ(v.w, d[3]) << i;
    }
    EXPECT_EQ(s.getValue(postfinal::kLuminanceMul).x, 0.5f);
    EXPECT_EQ(s.getValue(postfinal::kWhite).x, 4.0f);
    EXPECT_EQ(s.getValue(postfinal::kThreshold).x, 2.5f);
    EXPECT_EQ(s.getValue(postfinal::kOffset).x, 1.0f);
    // 0.015625 is 1/64 and has an exact float value, so the comparison needs no tolerance.
    EXPECT_EQ(SumLuminanceFinal_Material().getValue(postlum::kFinalReciN).x, 0.015625f);

    // A material of another table is ignored; an equal value is no change.
    Weight5_Material other;
    // The two materials have different property tables, so copying by index would put values into
    // unrelated properties; the update list must stay empty.
    s.copyMaterial(&other);
    EXPECT_EQ(s.updates().getCount(), 0);
    FinalBasicGlare4Pass_Material same;
    s.copyMaterial(&same);
    EXPECT_EQ(s.updates().getCount(), 0);
    same.setFloat(postfinal::kWhite, 5.0f);
    same.setVec4(postfinal::kAccessRect, 0, 0, 1, 1);
    s.copyMaterial(&same);
    // The second copy finds the values already equal and must not list them again, so the count
    // stays at 2.
    s.copyMaterial(&same);
    EXPECT_EQ(s.updates().getCount(), 2);
    // Updates come in property order, not in the order of the setters: White was set first, yet
    // AccessRect is listed before it.
    EXPECT_EQ(s.updates().get(0), postfinal::kAccessRect);
    EXPECT_EQ(s.updates().get(1), postfinal::kWhite);
}

// Gives the tests that need a driver a suite name of their own, apart from the plain text tests
// above.
class GLPostProgramText : public posttest::GLPostFixture {};

// Takes each program twice: through its scene-manager shader, where begin() builds it on Mesa, and
// as two text files handed to glslangValidator. The shader's table must be the very object listed
// in allPrograms(), so both ways check the same text.
TEST_F(GLPostProgramText, EveryProgramCompilesAndLinksOnMesaAndInGlslang)
{
    testsupport::TempFolder folder;
    for (const posttest::ProgramEntry& entry : posttest::allPrograms()) {
        SCOPED_TRACE(entry.desc->name);
        scenemanager::Shader* shader = make(entry.factory);
        ASSERT_NE(shader, nullptr);
        CPostShader* s = posttest::postInterface(shader);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(&s->desc(), entry.desc);
        EXPECT_EQ(shader->getVertexDescription(), s->getVertexDescription());
        CPostProgram* p = posttest::postProgram(shader);
        ASSERT_NE(p, nullptr);
        // Creating the shader builds nothing; the GL program appears with the first begin(). Code
        // that needs the program or its locations has to call begin() first.
        EXPECT_FALSE(p->hasProgram());
        s->begin(manager->getPaintState());
        EXPECT_TRUE(p->isUsable());
        EXPECT_TRUE(GLSLProgram::isCurrent(p->getProgram()));
        s->end(manager->getPaintState());
        // end() must leave no program current, otherwise the next program in the loop would start
        // from the state of this one.
        EXPECT_EQ(GLSLProgram::current(), nullptr);
        EXPECT_EQ(p->getName(), "BaseShader");
        EXPECT_EQ(p->getTypeName(), "glsl");

        // The validator takes the shader stage from the file extension, so .vert and .frag are
        // required. The two names are reused for each program in turn.
        const std::string vert = folder.file("post.vert");
        const std::string frag = folder.file("post.frag");
        testsupport::writeFile(vert, CGeneratedShaderProgram::joinLines(entry.desc->vertexLines()));
        testsupport::writeFile(frag, CGeneratedShaderProgram::joinLines(entry.desc->fragmentLines()));
        // The -l option links both stages together, so a varying that does not match between them
        // fails as well, not only a syntax error in one file.
        const testsupport::ProgramRun run = testsupport::runProcess({"glslangValidator", "-l", vert, frag});
        // A missing tool fails the test instead of skipping it, and stops before an exit status
        // that would mean nothing.
        ASSERT_TRUE(run.started) << "glslangValidator is missing";
        EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.output;
    }
}

TEST_F(GLPostProgramText, LocationsFollowPropertyOrderAndDroppedUniformsAreNeverSent)
{
    scenemanager::Shader* final = make(&createFinalBasicGlare4PassShader);
    CPostShader* s = posttest::postInterface(final);
    CPostProgram* p = posttest::postProgram(final);
    // Locations are known only after the program has been built, which happens here.
    s->begin(manager->getPaintState());
    ASSERT_TRUE(p->isUsable());
    const std::vector<std::string> names = p->uniformNames();
    // The 18 uniforms of the fragment text plus the three that only the vertex text declares:
    // Lum_Average, Focus_Distance and Luminance_Mul. White occurs in both stages and counts once.
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names[14], "DepthOfField_MinNoBlur");
    EXPECT_EQ(names[15], "Lum_Average");
    EXPECT_EQ(names[16], "Focus_Distance");
    EXPECT_EQ(names[17], "Luminance_Mul");
    EXPECT_EQ(names[18], "White");
    // Compares the stored location with a fresh lookup by name. For a uniform that the driver has
    // dropped both sides are -1, so the loop holds for those too.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(p->location(i), p->getProgram()->getUniformLocation(names[static_cast<size_t>(i)].c_str())) << i;
    s->end(manager->getPaintState());

    // ReciN and SourceRect are declared but never read.
    struct Dropped {
        posttest::Factory factory;
        int index;
        const char* setter;
    };
    for (const Dropped& d : {Dropped{&createSumLuminanceFinalShader, postlum::kFinalReciN, "glUniform1fARB"},
                             Dropped{&createHDRReduceShader, postlum::kReduceSourceRect, "glUniform4fARB"}}) {
        scenemanager::Shader* shader = make(d.factory);
        CPostProgram* program = posttest::postProgram(shader);
        qel_refptr<CGLBitmap> source = flat(4, 4, {1, 1, 1, 1});
        qel_refptr<CPostMaterial> material = new CPostMaterial(posttest::postInterface(shader)->desc().material[0]);
        material->setTexture(0, source);
        testsupport::FloatTarget target(4, 4);
        // Created after the texture and target, so that the counts below concern the pass alone.
        GLCallCounter c;
        EXPECT_TRUE(pass(shader, material, target));
        EXPECT_EQ(program->location(d.index), -1);
        // Zero calls of the whole entry point is a fair demand: ReciN is the only float of its
        // program and SourceRect the only vec4 of the other, so no other uniform uses that setter.
        EXPECT_EQ(c.calls(d.setter), 0u);
        // The one call is the texture unit of BaseTexture, the single sampler in both programs.
        EXPECT_EQ(c.calls("glUniform1iARB"), 1u);
    }
}

} // namespace
