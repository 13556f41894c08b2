// The G-buffer, material, parallax, refraction and water modules line by
// line: what each writes with and without a normal map, alpha test, depth
// colour or reflection; which properties each carries; the order of the
// screen-coordinate line in a composed stage; and what the alpha-blending
// property does to the canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "canvas/RecordingCanvas.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "shader/deferred/GBufferModules.h"
#include "shader/deferred/MaterialModules.h"
#include "shader/deferred/WaterModules.h"

namespace {

using shadertest::splitLines;

using Lines = std::vector<std::string>;

// Takes the first list by value, so the shared line constants below can be put together in several
// ways without being altered.
Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A configuration around one material, writing single modules.
struct TextRig {
    // Tests change this material after the rig is built and before they ask for text; the module
    // then sees the change through the configuration.
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<CComposeShaderConfiguration> configuration = new CComposeShaderConfiguration;

    // The configuration needs its material before a module writes, because text such as the normal
    // map branch and the alpha test depends on the material's settings.
    TextRig() { configuration->setMaterial(material.get()); }

    // Destination and context are new for each call, so the text of one module or one section
    // never runs into another. The 1 is the stage number with which writeStageText composes the
    // fragment stage further down.
    Lines declarations(CComposeModul* module)
    {
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 1);
        module->writeDeclarations(out, &context);
        return splitLines(out->getText());
    }
    Lines functions(CComposeModul* module)
    {
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 1);
        module->writeFunctions(out, &context);
        return splitLines(out->getText());
    }
    // Only the body lines of this one module come out, without the surrounding main and without
    // the lines its properties would add. Names declared elsewhere therefore appear here
    // undeclared.
    Lines mainCode(CComposeModul* module)
    {
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 1);
        module->writeMainCode(out, &context);
        return splitLines(out->getText());
    }
};

// The global data registers the sampler names of the deferred types. The
// instance stays: releasing it needs a GL canvas, and a later test that
// wants targets creates them on it.
void registerDeferredNames() { CDeferredGlobalData::getInstance(); }

// The list order is kept, so the expectations check the order in which a module registers its
// properties as well as which ones they are.
std::vector<int32_t> propertyTypes(const CComposeModul* module)
{
    std::vector<int32_t> types;
    const CComposePropertyList* list = module->getPropertyList();
    for (int i = 0; i < list->size(); ++i)
        types.push_back(list->get(i)->getPropertyType());
    return types;
}

// No normal map and no wired source, so two varyings are enough: the position goes to target 0 and
// the normal to target 1.
TEST(GBufferModuleText, EncoderWithoutNormalMapPacksTheInterpolatedNormal)
{
    TextRig rig;
    qel_refptr<CDeferredEncodeData_Pixel_FloatBuffer> encoder = new CDeferredEncodeData_Pixel_FloatBuffer(1);
    EXPECT_EQ(encoder->getModuleType(), 4);
    EXPECT_EQ(rig.declarations(encoder), (Lines{"varying vec3 deferred_normals;", "varying vec3 deferred_position;"}));
    // A normal component runs from -1 to 1 and is stored as 0 to 1: -1 becomes 0, 0 becomes 0.5
    // and 1 stays 1. The fourth component of that target carries the material type.
    EXPECT_EQ(rig.mainCode(encoder), (Lines{"gl_FragData[0]\t\t= vec4(deferred_position.xyz,0);",
                                            "gl_FragData[1]\t\t= vec4(deferred_normals.xyz*0.5+vec3(0.5),qel_materialtype);"}));
}

TEST(GBufferModuleText, EncoderWithNormalMapTurnsTheBorrowedTexelIntoGBufferSpace)
{
    TextRig rig;
    // The type on the material and the source wired below are both present here. With the type
    // alone the encoder falls back to the interpolated normal, as the test after this one shows.
    rig.material->setNormalMapType(new CBitmapNormalMapType);
    // The local reference keeps the texture module alive while the encoder uses the colour source
    // it got from it.
    qel_refptr<CDeferredTexture> normalMap =
        new CDeferredTexture(CDeferredTexture::kNormalMap, new CStdVector2Source("gl_TexCoord[0].xy"));
    qel_refptr<CDeferredEncodeData_Pixel_FloatBuffer> encoder = new CDeferredEncodeData_Pixel_FloatBuffer(1);
    // The source's expression is normal_color, which is how that name gets into the encoder's
    // text. The variable belongs to the texture module, so a full shader must contain that module
    // ahead of the encoder.
    encoder->setNormalSource(normalMap->getColorSource());
    // The normal map adds the binormal varying. The tangent needs no declaration of its own,
    // because it travels in the built-in gl_TexCoord[1].
    EXPECT_EQ(rig.declarations(encoder), (Lines{"varying vec3 deferred_normals;", "varying vec3 deferred_position;",
                                                "varying vec3 deferred_binormal;"}));
    // GLSL builds the matrix from columns, here tangent, binormal and normal, so a flat texel of
    // (0, 0, 1) yields the interpolated normal. qel_newnormal is declared outside the braces
    // because the line after them still reads it.
    EXPECT_EQ(rig.mainCode(encoder),
              (Lines{"gl_FragData[0]\t\t= vec4(deferred_position.xyz,0);",
                     "vec3 qel_newnormal;",
                     "{",
                     "    qel_newnormal = normal_color.xyz;",
                     "    mat3 textureSpaceMatrix = mat3(gl_TexCoord[1].xyz, deferred_binormal.xyz, deferred_normals.xyz);",
                     "    qel_newnormal = normalize(textureSpaceMatrix*qel_newnormal);",
                     "}",
                     "gl_FragData[1]\t\t= vec4(qel_newnormal.xyz*0.5+vec3(0.5),qel_materialtype);"}));
}

// A module whose input was never wired still writes text that compiles: the
// interpolated normal, a zero light.
TEST(GBufferModuleText, UnwiredSourcesFallBackToValuesThatExist)
{
    TextRig rig;
    // The material asks for a normal map, yet no source is wired. Without the fallback the text
    // would name a variable that does not exist and the shader would not compile.
    rig.material->setNormalMapType(new CBitmapNormalMapType);
    qel_refptr<CDeferredEncodeData_Pixel_FloatBuffer> encoder = new CDeferredEncodeData_Pixel_FloatBuffer(1);
    EXPECT_EQ(rig.mainCode(encoder), (Lines{"gl_FragData[0]\t\t= vec4(deferred_position.xyz,0);",
                                            "gl_FragData[1]\t\t= vec4(deferred_normals.xyz*0.5+vec3(0.5),qel_materialtype);"}));
    // Both targets are still written, with zero. In GLSL a fragment output that is left unwritten
    // has an undefined value, so dropping the lines would not have the same effect.
    qel_refptr<CDeferredEncodeDiffuseSpecular_Pixel_Float> lights = new CDeferredEncodeDiffuseSpecular_Pixel_Float;
    EXPECT_EQ(rig.mainCode(lights),
              (Lines{"{", "gl_FragData[0]\t\t= vec4(0.0);", "gl_FragData[1]\t\t= vec4(0.0);", "}"}));
}

// Each decoder is checked in three respects that have to agree: the variables it declares, the
// lines that fill them, and the expressions it offers to other modules.
TEST(GBufferModuleText, DecodersWriteTheirValuesAndCarryTheirTargets)
{
    TextRig rig;
    // The flag means position only: false reads position and normal, true leaves out the normal's
    // variable, its lookup and its texture property.
    qel_refptr<CDeferredDecodeData_Pixel_FloatBuffer> full = new CDeferredDecodeData_Pixel_FloatBuffer(false);
    EXPECT_EQ(full->getModuleType(), 7);
    EXPECT_EQ(rig.declarations(full), (Lines{"vec3 deferred_position;", "vec4 deferred_normal;"}));
    // Reverses the packing of the encoder: a stored 0 becomes -1, 0.5 becomes 0 and 1 stays 1. The
    // fourth component, where the encoder put the material type, is passed on without scaling.
    EXPECT_EQ(rig.mainCode(full),
              (Lines{"{", "deferred_position = texture2D(qel_deferredpositiontexture, deferred_screen_uv).xyz;",
                     "vec4 normal = texture2D(qel_deferrednormaltexture, deferred_screen_uv);",
                     "deferred_normal = vec4((normal.xyz-vec3(0.5))*2.0, normal.w);", "}"}));
    // 3 and 4 belong to the position and normal textures. 5 is the screen coordinate, shared by
    // the modules here that read deferred_screen_uv.
    EXPECT_EQ(propertyTypes(full), (std::vector<int32_t>{3, 4, 5}));
    // A source is the name of the variable that the decoder's main code fills, so modules using it
    // must write their lines after the decoder's.
    EXPECT_EQ(full->getPositionSource()->getExpression(), "deferred_position");
    EXPECT_EQ(full->getNormalSource()->getExpression(), "deferred_normal");

    qel_refptr<CDeferredDecodeData_Pixel_FloatBuffer> positionOnly = new CDeferredDecodeData_Pixel_FloatBuffer(true);
    EXPECT_EQ(rig.declarations(positionOnly), (Lines{"vec3 deferred_position;"}));
    // The braces stay although only one line is left between them.
    EXPECT_EQ(rig.mainCode(positionOnly),
              (Lines{"{", "deferred_position = texture2D(qel_deferredpositiontexture, deferred_screen_uv).xyz;", "}"}));
    EXPECT_EQ(propertyTypes(positionOnly), (std::vector<int32_t>{3, 5}));

    // The light buffers are read back as they are, all four components, without the scaling that
    // the normals need.
    qel_refptr<CDeferredDecodeDiffuseSpecular_Pixel_Float> lights = new CDeferredDecodeDiffuseSpecular_Pixel_Float;
    EXPECT_EQ(lights->getModuleType(), 9);
    EXPECT_EQ(rig.declarations(lights), (Lines{"vec4 deferred_diffuse_color;", "vec4 deferred_specular_color;"}));
    EXPECT_EQ(rig.mainCode(lights),
              (Lines{"{", "deferred_diffuse_color = texture2D(qel_deferreddiffusetexture, deferred_screen_uv);",
                     "deferred_specular_color = texture2D(qel_deferredspeculartexture, deferred_screen_uv);", "}"}));
    // The two light textures take the place of the position and normal ones, and the screen
    // coordinate is needed here as well.
    EXPECT_EQ(propertyTypes(lights), (std::vector<int32_t>{1, 2, 5}));
    EXPECT_EQ(lights->getDiffuseSource()->getExpression(), "deferred_diffuse_color");
    EXPECT_EQ(lights->getSpecularSource()->getExpression(), "deferred_specular_color");
}

TEST(GBufferModuleText, LightEncoderWritesItsTwoSources)
{
    TextRig rig;
    qel_refptr<CDeferredEncodeDiffuseSpecular_Pixel_Float> encoder = new CDeferredEncodeDiffuseSpecular_Pixel_Float;
    // The names stand for variables of some other module. The encoder copies them into its text
    // unchanged and, as the next checks show, declares nothing for them.
    encoder->setDiffuseSource(new CStdVector4Source("light_diffuse_color"));
    encoder->setSpecularSource(new CStdVector4Source("light_specular_color"));
    EXPECT_EQ(encoder->getModuleType(), 8);
    EXPECT_EQ(rig.declarations(encoder), Lines{});
    // With both sources wired the zeros of the fallback give way to the two expressions, diffuse
    // in target 0 and specular in target 1.
    EXPECT_EQ(rig.mainCode(encoder), (Lines{"{", "gl_FragData[0]\t\t= light_diffuse_color;",
                                            "gl_FragData[1]\t\t= light_specular_color;", "}"}));
}

TEST(GBufferModuleText, DummiesWriteNothingAndReportTheirKind)
{
    TextRig rig;
    qel_refptr<CDeferredTransparentDummy> dummy = new CDeferredTransparentDummy;
    qel_refptr<CDeferredAlphaBlendingModul> blending = new CDeferredAlphaBlendingModul;
    qel_refptr<CDeferredPixelRefraction> refraction = new CDeferredPixelRefraction;
    qel_refptr<CDeferredVertexWaterRefraction> waterVertex = new CDeferredVertexWaterRefraction(false, false);
    qel_refptr<CDeferredPixelWaterRefraction> waterPixel = new CDeferredPixelWaterRefraction(false, false);
    // Only the dummy and the blending module are silent in all three sections; the refraction
    // modules are created for their kind alone, and their text has tests of its own. The casts
    // give both pointers the list's common type.
    for (CComposeModul* module : {static_cast<CComposeModul*>(dummy), static_cast<CComposeModul*>(blending)}) {
        EXPECT_EQ(rig.declarations(module), Lines{});
        EXPECT_EQ(rig.functions(module), Lines{});
        EXPECT_EQ(rig.mainCode(module), Lines{});
    }
    // Three kinds come back: 1 for the dummy, 0 for plain alpha blending and 2 for the modules
    // that refract, water included.
    EXPECT_EQ(dummy->getTransparencyKind(), 1);
    EXPECT_EQ(blending->getTransparencyKind(), 0);
    EXPECT_EQ(refraction->getTransparencyKind(), 2);
    EXPECT_EQ(waterVertex->getTransparencyKind(), 2);
    EXPECT_EQ(waterPixel->getTransparencyKind(), 2);
}

// Properties write their main code before the modules: the screen
// coordinate is declared at the top of main, ahead of the decoder reading it.
TEST(GBufferModuleText, ScreenCoordinateStandsAtTheTopOfMain)
{
    // Must run before the stage is written, since the sampler uniform lines below use names that
    // the global data registers.
    registerDeferredNames();
    TextRig rig;
    rig.configuration->fragmentStage.addModule(new CDeferredDecodeData_Pixel_FloatBuffer(false));
    // Gathers the properties of the modules added so far, so it has to follow addModule and
    // precede writeStageText. The uniform lines and the screen coordinate line come from these
    // properties, not from the decoder.
    rig.configuration->collectProperties();
    // The module's lines sit in a block of their own inside main. The coordinate is declared
    // outside that block, so it would be visible to further modules as well.
    EXPECT_EQ(splitLines(rig.configuration->writeStageText(1)),
              (Lines{"uniform sampler2D qel_deferredpositiontexture;", "uniform sampler2D qel_deferrednormaltexture;",
                     "uniform vec2 deferred_screen_uv_scal;", "vec3 deferred_position;", "vec4 deferred_normal;",
                     "void main( void )", "{",
                     "   vec2 deferred_screen_uv = gl_FragCoord.xy*deferred_screen_uv_scal;", "{",
                     "deferred_position = texture2D(qel_deferredpositiontexture, deferred_screen_uv).xyz;",
                     "vec4 normal = texture2D(qel_deferrednormaltexture, deferred_screen_uv);",
                     "deferred_normal = vec4((normal.xyz-vec3(0.5))*2.0, normal.w);", "}", "}"}));
}

TEST(GBufferModuleText, TextureLookupsByKindAndAlphaTest)
{
    // The lookups use the given coordinate expression as it is. Here it is the result variable of
    // the parallax module, which must then be computed before the lookup.
    const std::string uv = "parallax_mapping_result";
    // One row is a texture kind combined with an alpha test mode. Kinds 1 to 3 are run with the
    // alpha test on, to show that only the diffuse lookup, kind 0, can discard. At 0.50 exactly
    // both discard modes drop the pixel, because they use <= and >=, and mode 3 writes no discard
    // line.
    const struct {
        int32_t kind;
        int32_t alphaTest;
        Lines declarations;
        Lines main;
        std::vector<int32_t> properties;
    } cases[] = {
        {0, 0, {"vec4 texture_color;"}, {"{", "texture_color = texture2D(qel_material_diffuse, " + uv + ");", "}"}, {6}},
        {0,
         1,
         {"vec4 texture_color;"},
         {"{", "texture_color = texture2D(qel_material_diffuse, " + uv + ");", "if (texture_color.w <= 0.50) {discard;};",
          "}"},
         {6}},
        {0,
         2,
         {"vec4 texture_color;"},
         {"{", "texture_color = texture2D(qel_material_diffuse, " + uv + ");", "if (texture_color.w >= 0.50) {discard;};",
          "}"},
         {6}},
        {0, 3, {"vec4 texture_color;"}, {"{", "texture_color = texture2D(qel_material_diffuse, " + uv + ");", "}"}, {6}},
        {1, 1, {"vec4 specular_color;"}, {"{", "specular_color = texture2D(qel_material_specular, " + uv + ");", "}"}, {9}},
        {2,
         1,
         {"vec4 normal_color;"},
         {"{", "normal_color = (texture2D(qel_material_normal, " + uv + ")*2.0-vec4(1.0));", "}"},
         {27}},
        {3, 1, {}, {}, {}},
        {-1, 0, {}, {}, {}},
    };
    for (const auto& c : cases) {
        TextRig rig;
        // Set on the material and not on the module: the discard line is chosen when the text is
        // written.
        rig.material->setAlphaTest(c.alphaTest);
        qel_refptr<CDeferredTexture> texture = new CDeferredTexture(c.kind, new CStdVector2Source(uv));
        EXPECT_EQ(rig.declarations(texture), c.declarations) << c.kind << " " << c.alphaTest;
        // The normal lookup of kind 2 also unpacks its texel: 0.5 becomes 0, 1 stays 1 and 0
        // becomes -1. The colour lookups leave their texels as they are.
        EXPECT_EQ(rig.mainCode(texture), c.main) << c.kind << " " << c.alphaTest;
        EXPECT_EQ(propertyTypes(texture), c.properties) << c.kind;
        // A kind outside 0 to 2 gives a module without text, property or colour source, so callers
        // with an unchecked kind must be ready for null.
        EXPECT_EQ(texture->getColorSource() != nullptr, !c.properties.empty()) << c.kind;
    }
}

TEST(GBufferModuleText, ColourModulesAreTheirUniforms)
{
    TextRig rig;
    qel_refptr<CDeferredColor> emission = new CDeferredColor(CDeferredColor::kEmission);
    qel_refptr<CDeferredColor> specular = new CDeferredColor(CDeferredColor::kSpecular);
    // 2 is neither the emission nor the specular kind. The result is an object that works but has
    // a null source and no property.
    qel_refptr<CDeferredColor> other = new CDeferredColor(2);
    // The expression is the uniform itself and no variable lies in between, which is why these
    // modules have nothing to write in main.
    EXPECT_EQ(emission->getColorSource()->getExpression(), "qel_materialemission");
    EXPECT_EQ(specular->getColorSource()->getExpression(), "qel_materialspecular");
    EXPECT_EQ(other->getColorSource(), nullptr);
    // The declaration of the uniform comes from this property, so the module's own declarations
    // stay empty and the name is not declared twice.
    EXPECT_EQ(propertyTypes(emission), (std::vector<int32_t>{23}));
    EXPECT_EQ(propertyTypes(specular), (std::vector<int32_t>{24}));
    EXPECT_EQ(propertyTypes(other), std::vector<int32_t>{});
    EXPECT_EQ(rig.mainCode(emission), Lines{});
    EXPECT_EQ(rig.declarations(emission), Lines{});
}

TEST(GBufferModuleText, ParallaxVertexWritesTheTangentSpaceViewVector)
{
    TextRig rig;
    // Single letters as expressions make it visible in the expected text which source ended up in
    // which line.
    qel_refptr<CStdVector3Source> p = new CStdVector3Source("P"), n = new CStdVector3Source("N"),
                                  b = new CStdVector3Source("B"), t = new CStdVector3Source("T");
    qel_refptr<CParallaxMapping_Vertex> vertex = new CParallaxMapping_Vertex(5);
    // The order is position, normal, binormal, tangent. Swapping two of them would still compile,
    // as all are vec3, but would turn the view vector.
    vertex->setSources(p, n, b, t);
    EXPECT_EQ(rig.declarations(vertex), (Lines{"varying vec3 parallax_viewdir;"}));
    // The view vector is projected on the three axes, with the tangent part negated: for P = (1,
    // 2, 3) and T, B, N along x, y and z the result is (-1, 2, 3).
    EXPECT_EQ(rig.mainCode(vertex),
              (Lines{"{", " vec3 viewdir\t= P;", " parallax_viewdir.x = -dot(T, viewdir);",
                     " parallax_viewdir.y = dot(B, viewdir);", " parallax_viewdir.z = dot(N, viewdir);", "}"}));
}

// Shared start of all modes. The precision factor fades the effect with distance: 1 up to a length
// of 1.5, 0.5 at 4 and 0 from 6.5 on. The plain coordinate is assigned before the condition, so
// the result is valid even when the block is skipped.
const Lines kParallaxHead = {"float l = length(parallax_viewdir);",
                             "float precisionfactor = 1.0-max(l/5.0-0.3, 0.0);",
                             "parallax_mapping_result = gl_TexCoord[0].xy;", "if (precisionfactor > 0.0)", "{"};

// Walks down in equal layers until the layer lies at or below the surface. The sampled value is 1
// minus the map's fourth component, a depth of at most 1 for a component between 0 and 1, so the
// growing layer depth ends the loop. Dividing by pvd.z makes the steps longer at flat viewing
// angles.
const Lines kMarch = {"float onelayer= 1.0/float(numlayers);",
                      "vec2 stepamount = pvd.xy/pvd.z * (qel_parallax_height*onelayer*precisionfactor);",
                      "float nextheight = 0.0;",
                      "float nexttexheight;",
                      "nexttexheight = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);",
                      "while (nexttexheight > nextheight) {",
                      "   nextheight += onelayer;",
                      "    parallax_mapping_result = parallax_mapping_result+ stepamount;",
                      "   nexttexheight = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);",
                      "}"};

const Lines kInterpolation = {"vec2 prevcoordinates = parallax_mapping_result- stepamount;",
                              "float prevtexheight = (1.0-texture2D(qel_material_normal, prevcoordinates).w);",
                              "float prevheight = nextheight - onelayer;",
                              "float nextH = nexttexheight - nextheight;",
                              "float prevH = prevtexheight- prevheight;",
                              "float weight = nextH / (nextH - prevH);",
                              "parallax_mapping_result = prevcoordinates * (weight) + parallax_mapping_result * "
                              "(1.0-weight);"};

// Goes back half a layer and then halves the step five times, moving back when the sample is at or
// above the surface depth and forward otherwise. The steps are 1/4, 1/8, 1/16, 1/32 and 1/64 of a
// layer. Depth and coordinate must move together, or the comparison would use the wrong place.
const Lines kBinarySearch = {"onelayer = onelayer *0.5;",
                             "stepamount = stepamount *0.5;",
                             "nextheight -= onelayer;",
                             "parallax_mapping_result -= stepamount;",
                             "const int binary_steps = 5;",
                             "for (int i = 0; i < binary_steps; i++) {",
                             "   onelayer = onelayer *0.5;",
                             "   stepamount = stepamount *0.5;",
                             "   nexttexheight = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);",
                             "   if (nexttexheight <= nextheight) {",
                             "       nextheight -= onelayer;",
                             "       parallax_mapping_result -= stepamount;",
                             "   } else {",
                             "       nextheight += onelayer;",
                             "       parallax_mapping_result += stepamount;",
                             "   }",
                             "};"};

// The expected text is put together from the shared pieces above, so a change to one piece affects
// each mode that uses it.
TEST(GBufferModuleText, ParallaxPixelLinesByMode)
{
    const std::string pvd = "vec3 pvd = normalize(parallax_viewdir);";
    // More layers for a flat view, fewer for a straight one: at a precision factor of 1 the count
    // is 4 for pvd.z = 1, 8 for 0.5 and 12 near 0. The finer variant below doubles these to 8, 16
    // and 24.
    const std::string few = "float numlayers= mix(12.0,4.0, abs(pvd.z)*precisionfactor);";
    const std::string many = "float numlayers= mix(24.0,8.0, abs(pvd.z)*precisionfactor);";
    // The depth is kept in the fourth component of the normal map, turned round by the 1 minus, so
    // parallax needs no texture of its own.
    const std::string height = "float height = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);";
    // Modes 0, 1 and values outside the range leave the block empty. 2 shifts once and 3 twice by
    // half, the second time with the mean of two depths. 4 marches through eight fixed layers
    // without refining. 5 and 6 use the coarse layer count, 7 and 8 the fine one; the odd mode of
    // each pair interpolates and the even one searches.
    const struct {
        int32_t mode;
        Lines body;
    } cases[] = {
        {0, {}},
        {1, {}},
        {9, {}},
        {-3, {}},
        {2, {pvd, height, "parallax_mapping_result = parallax_mapping_result+ (height*qel_parallax_height)*pvd.xy;"}},
        {3,
         {pvd, height, "parallax_mapping_result = parallax_mapping_result+ (height*qel_parallax_height*0.5)*pvd.xy;",
          "height = (height+(1.0-texture2D(qel_material_normal, parallax_mapping_result).w))*0.5;",
          "parallax_mapping_result = parallax_mapping_result+ (height*qel_parallax_height*0.5)*pvd.xy;"}},
        {4,
         {pvd, "const int numlayers= 8;", "float onelayer= 1.0/float(numlayers);",
          "vec2 stepamount = pvd.xy/pvd.z * (qel_parallax_height*onelayer*precisionfactor);",
          "float currentheight = 0.0;", height, "while (height > currentheight) {", "   currentheight += onelayer;",
          "    parallax_mapping_result = parallax_mapping_result+ stepamount;",
          "    height = (1.0-texture2D(qel_material_normal, parallax_mapping_result).w);", "}"}},
        {5, concat(concat({pvd, few}, kMarch), kInterpolation)},
        {6, concat(concat({pvd, few}, kMarch), kBinarySearch)},
        {7, concat(concat({pvd, many}, kMarch), kInterpolation)},
        {8, concat(concat({pvd, many}, kMarch), kBinarySearch)},
    };
    for (const auto& c : cases) {
        TextRig rig;
        qel_refptr<CParallaxMapping_Pixel> pixel =
            new CParallaxMapping_Pixel(c.mode, nullptr, new CStdVector2Source("gl_TexCoord[0].xy"));
        // The result variable is declared in each mode, since later lookups name it whether or not
        // the coordinate was shifted.
        EXPECT_EQ(rig.declarations(pixel), (Lines{"varying vec3 parallax_viewdir;", "vec2 parallax_mapping_result;"}));
        // Head and closing brace surround the body even when it is empty, so the plain texture
        // coordinate is then the result.
        EXPECT_EQ(rig.mainCode(pixel), concat(concat(kParallaxHead, c.body), {"}"})) << c.mode;
        EXPECT_EQ(pixel->getResultSource()->getExpression(), "parallax_mapping_result");
        // 27 is the normal texture property that the normal lookup carries too, needed here
        // because the depth is read from that map.
        EXPECT_EQ(propertyTypes(pixel), (std::vector<int32_t>{28, 27}));
    }
}

TEST(GBufferModuleText, RefractionLines)
{
    TextRig rig;
    qel_refptr<CDeferredPixelRefraction> refraction = new CDeferredPixelRefraction;
    // Declared outside main, because the lines that fill it stand inside a block and other modules
    // read the colour after that block.
    EXPECT_EQ(rig.declarations(refraction), (Lines{"vec4 refraction_color;"}));
    // The bump texel is spread from 0..1 to -1..1, so 0.5 means no shift. The shift is scaled by
    // the strength and added to the screen coordinate before the last buffer is read; the fourth
    // component comes from the alpha uniform, not from that buffer.
    EXPECT_EQ(rig.mainCode(refraction),
              (Lines{"{", "vec4 bump_color = 2.0*texture2D(qel_material_refraction, gl_TexCoord[0].xy)-1.0;",
                     "refraction_color = vec4(texture2D(qel_lastbuffertexture, "
                     "bump_color.xy*qel_refraction_strength+deferred_screen_uv).xyz, qel_refraction_alpha);",
                     "}"}));
    // 5 brings in the line that declares deferred_screen_uv; without it the lookup would use an
    // unknown name.
    EXPECT_EQ(propertyTypes(refraction), (std::vector<int32_t>{18, 5, 16}));
    EXPECT_EQ(refraction->getColorSource()->getExpression(), "refraction_color");
}

// One list for both water modules: GLSL links varyings by name and type, so the vertex and the
// pixel text have to declare them alike.
const Lines kWaterVaryings = {"varying vec3 water_position;", "varying vec3 water_normals;", "varying vec2 wave1;",
                              "varying vec2 wave2;", "varying vec2 wave3;"};

TEST(GBufferModuleText, WaterVertexLines)
{
    TextRig rig;
    qel_refptr<CDeferredVertexWaterRefraction> water = new CDeferredVertexWaterRefraction(true, true);
    EXPECT_EQ(rig.declarations(water), kWaterVaryings);
    // The vectors enter the back transform with a fourth component of 0, so a translation in that
    // matrix has no effect; the offset is added separately for world_position. The three waves
    // read the coordinate at scales 0.5, 0.125 and 0.0625 before the last line scrolls it. Moved
    // up, that line would add its scroll to the waves too.
    EXPECT_EQ(rig.mainCode(water),
              (Lines{"{",
                     " water_normals\t= normalize((qel_deferredbacktransformalways * vec4(gl_NormalMatrix * "
                     "qel_normal, 0)).xyz);",
                     "   water_position\t= (qel_deferredbacktransformalways * vec4((gl_ModelViewMatrix * "
                     "qel_vertex).xyz, 0)).xyz;",
                     "   vec3 world_position = qel_deferredbacktransform+water_position.xyz;",
                     "   qel_texcoord0.xy = world_position.xz*0.5;",
                     "   wave1 = qel_texcoord0.xy*0.5+qel_deferred_time*vec2(0.05,0.1);",
                     "   wave2 = qel_texcoord0.xy*0.25*0.5+qel_deferred_time*vec2(-0.1,0.007);",
                     "   wave3 = qel_texcoord0.xy*0.125*0.5+qel_deferred_time*vec2(0.032,-0.068);",
                     "   qel_texcoord0.xy = qel_texcoord0.xy+qel_deferred_time*vec2(-0.12,-0.053);", "}"}));
    EXPECT_EQ(propertyTypes(water), std::vector<int32_t>{});
}

TEST(GBufferModuleText, WaterPixelLinesByDepthColourAndReflection)
{
    // Common start of the four variants. The four bump texels are summed, halved and lowered by 1,
    // which maps 0..4 to -1..1, so four texels of 0.5 give no shift. The water depth is the
    // distance between the water surface and the decoded position behind it.
    const Lines head = {"{",
                        "vec3 bump_0 = texture2D(qel_material_refraction, gl_TexCoord[0].xy).xyz;",
                        "vec3 bump_1 = texture2D(qel_material_refraction, wave1).xyz;",
                        "vec3 bump_2 = texture2D(qel_material_refraction, wave2).xyz;",
                        "vec3 bump_3 = texture2D(qel_material_refraction, wave3).xyz;",
                        "vec3 bump_color = 0.5*(bump_0+bump_1+bump_2+bump_3)-1.0;",
                        "refraction_color = vec4(texture2D(qel_lastbuffertexture, "
                        "bump_color.xy*qel_refraction_strength+deferred_screen_uv).xyz, qel_refraction_alpha);",
                        "float waterdepth = distance(water_position, deferred_position);"};
    // The scaled depth, limited to 0..1, picks a place along the second axis of the depth texture.
    // The texel's own fourth component then decides how strongly its colour covers the refraction.
    const Lines depthColour = {"float watercolormix = clamp(waterdepth*qel_water_data.y, 0.0, 1.0);",
                               "vec4 watercolor = texture2D(qel_material_waterdepth, vec2(0.5, watercolormix));",
                               "refraction_color = mix(refraction_color, vec4(watercolor.xyz,1), watercolor.w);"};
    // Without a depth texture the uniform colour is mixed in by at least 0.2 and at most 0.95: a
    // scaled depth of 0.4 gives 0.2 + 0.4 x 0.75 = 0.5.
    const Lines flatColour = {"float watercolormix = 0.2+clamp(waterdepth*qel_water_data.y, 0.0, 1.0)*0.75;",
                              "refraction_color = mix(refraction_color, qel_water_color, watercolormix);"};
    // The fixed 3.0 flattens the bump before it is normalised. The reflection weight is 0.2 + 0.8
    // x facing to the fifth power: 0.2 for a straight view, 0.225 at NdotL = 0.5 and 1 at a
    // grazing view. The vector's y is forced to zero or below before the cube map is read.
    const Lines reflection = {"vec3 eyedir = -normalize(water_position.xyz);",
                              "vec3 bm =  vec3(bump_color.x, 3.0, bump_color.y);",
                              "bm = normalize(bm);",
                              "float NdotL = max(dot(eyedir, bm), 0.0);",
                              "float facing = (1.0-NdotL);",
                              "float facing2 = facing*facing;",
                              "float fres = max(0.2 + 0.8*(facing2*facing2*facing), 0.0);",
                              "vec3 reflectionvector = reflect(eyedir, bm);",
                              "reflectionvector.y = -abs(reflectionvector.y);",
                              "vec4 reflectioncolor = textureCube(qel_material_waterreflection, reflectionvector);",
                              "refraction_color = mix(refraction_color,  reflectioncolor, fres);"};
    // The depth flag exchanges one colour block for the other, while the reflect flag appends a
    // block. Each flag adds a property at the end of the list, 21 for the depth texture and 22 for
    // the reflection, always in that order.
    const struct {
        bool depth;
        bool reflect;
        Lines body;
        std::vector<int32_t> properties;
    } cases[] = {
        {false, false, flatColour, {18, 19, 5, 16}},
        {true, false, depthColour, {18, 19, 5, 16, 21}},
        {false, true, concat(flatColour, reflection), {18, 19, 5, 16, 22}},
        {true, true, concat(depthColour, reflection), {18, 19, 5, 16, 21, 22}},
    };
    // Lives outside the loop and owns the position source that each water module is given.
    // Position only is enough, as the water reads no decoded normal.
    qel_refptr<CDeferredDecodeData_Pixel_FloatBuffer> decoder = new CDeferredDecodeData_Pixel_FloatBuffer(true);
    for (const auto& c : cases) {
        TextRig rig;
        qel_refptr<CDeferredPixelWaterRefraction> water = new CDeferredPixelWaterRefraction(c.depth, c.reflect);
        // Supplies the name deferred_position in the distance line. The water module does not
        // declare it, so in a full shader the decoder has to come first.
        water->setPositionSource(decoder->getPositionSource());
        EXPECT_EQ(rig.declarations(water), concat(kWaterVaryings, {"vec4 refraction_color;"}));
        EXPECT_EQ(rig.functions(water),
                  (Lines{"float fresnel(float NdotL, float fresnelBias, float fresnelPow)", "{",
                         "   float facing = (1.0-NdotL);",
                         "   return max(fresnelBias + (1.0-fresnelBias)*pow(facing, fresnelPow), 0.0);", "}"}));
        // The two flags are printed side by side on failure, so "10" is the row with depth and
        // without reflection.
        EXPECT_EQ(rig.mainCode(water), concat(concat(head, c.body), {"}"})) << c.depth << c.reflect;
        EXPECT_EQ(propertyTypes(water), c.properties) << c.depth << c.reflect;
    }
}

TEST(GBufferModuleText, PropertyDeclarations)
{
    // The deferred sampler lines take their names from the global data, so it must exist before
    // the first declaration is written.
    registerDeferredNames();
    // Writes one property by itself with a null third argument; the properties listed here produce
    // their declarations without it.
    const auto declarations = [](CComposeBaseProperty* property) {
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        property->writeDeclarations(out, 1, nullptr);
        return splitLines(out->getText());
    };
    // Each row holds a counted reference, so the properties are released with the table. Several
    // rows give more than one uniform, and the blending property gives none, as it acts on the
    // canvas state alone.
    const struct {
        qel_refptr<CComposeBaseProperty> property;
        Lines lines;
    } cases[] = {
        {new CMaterialTypeProperty, {"uniform float qel_materialtype;"}},
        {new CDeferredPositionProperty_Float, {"uniform sampler2D qel_deferredpositiontexture;"}},
        {new CDeferredNormalProperty_Float, {"uniform sampler2D qel_deferrednormaltexture;"}},
        {new CDeferredDiffuseProperty_Float, {"uniform sampler2D qel_deferreddiffusetexture;"}},
        {new CDeferredSpecularProperty_Float, {"uniform sampler2D qel_deferredspeculartexture;"}},
        {new CDeferredScreenUV, {"uniform vec2 deferred_screen_uv_scal;"}},
        {new CDeferredMatrixBackTransform, {"uniform vec3 qel_deferredbacktransform;"}},
        {new CAlphaBlendingProperty, {}},
        {new CMaterialDiffuseTextureProperty, {"uniform sampler2D qel_material_diffuse;"}},
        {new CMaterialSpecularTextureProperty, {"uniform sampler2D qel_material_specular;"}},
        {new CMaterialNormalTextureProperty, {"uniform sampler2D qel_material_normal;"}},
        {new CMaterialEmissionProperty, {"uniform vec4 qel_materialemission;"}},
        {new CMaterialSpecularProperty, {"uniform vec4 qel_materialspecular;"}},
        {new CMaterialRefractionProperty,
         {"uniform sampler2D qel_material_refraction;", "uniform float qel_refraction_strength;",
          "uniform float qel_refraction_alpha;"}},
        {new CMaterialWaterRefractionProperty, {"uniform vec2 qel_water_data;", "uniform vec4 qel_water_color;"}},
        {new CMaterialWaterDepthProperty, {"uniform sampler2D qel_material_waterdepth;"}},
        {new CMaterialWaterReflectionProperty, {"uniform samplerCube qel_material_waterreflection;"}},
        {new CDeferredLastRenderBufferProperty, {"uniform sampler2D qel_lastbuffertexture;"}},
        {new CDeferredTime, {"uniform float qel_deferred_time;"}},
    };
    for (const auto& c : cases) {
        // The property type is printed on failure, since the rows have no names.
        EXPECT_EQ(declarations(c.property), c.lines) << c.property->getPropertyType();
        // A clone is a fresh property of the same type.
        qel_refptr<CComposeBaseProperty> clone = c.property->clone();
        // An assertion, because the next line dereferences the clone.
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->getPropertyType(), c.property->getPropertyType());
    }
}

// The journal checks the order of the calls too: switching on goes blend mode then offset,
// switching off goes offset then blend mode.
TEST(GBufferModuleText, AlphaBlendingSwitchesBlendAndOffsetOnAndOff)
{
    testsupport::RecordingCanvas canvas;
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    // A mode other than 0, so the value read from the material can be told from the 0 written on
    // reset.
    material->setBlendMode(3);
    qel_refptr<CAlphaBlendingProperty> blending = new CAlphaBlendingProperty;
    CPropertyLoadInfo info;
    info.canvas = &canvas;
    info.material = material;
    blending->setUniforms(info);
    // Reset writes fixed values and does not bring back an earlier state, so a blend mode set
    // before this property ran is lost.
    blending->resetRenderState(info);
    EXPECT_EQ(canvas.journal().calls(), (std::vector<std::string>{"setBlendMode(3)", "setPolygonOffset(1,-1,-1)",
                                                                 "setPolygonOffset(0,0,0)", "setBlendMode(0)"}));
    // Without a canvas nothing happens.
    CPropertyLoadInfo none;
    // A default load info has neither canvas nor material here. Both calls must return without
    // using them, and reaching the end of the test is the check.
    blending->setUniforms(none);
    blending->resetRenderState(none);
}

} // namespace
