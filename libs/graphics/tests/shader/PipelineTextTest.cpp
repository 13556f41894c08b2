// The text of the vertex pipeline modules and their properties, line by line
// (tabs and the odd double blanks included), and the vertex layout levels the
// properties ask for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "shader/pipeline/VertexPipeline.h"

namespace {

using shadertest::splitLines;

// A configuration made for a material, with a fixed number of texture sets.
struct TextRig {
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<CComposeShaderConfiguration> configuration = new CComposeShaderConfiguration;

    // The texture set count is assigned last, after setMaterial(), so the value given by the test
    // is the one the modules see when they write their text.
    explicit TextRig(int texCoords, bool colours = false)
    {
        material->setHasVertexColors(colours);
        configuration->setMaterial(material.get());
        configuration->texCoordCount = texCoords;
    }

    std::vector<std::string> mainCode(CComposeModul* module)
    {
        // Callers may pass a bare new. This pointer takes the first reference and frees the module
        // on return, after the text has been copied into lines. A module that the caller already
        // holds only goes up by one and down again.
        qel_refptr<CComposeModul> hold = module;
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 0);
        module->writeMainCode(out, &context);
        return splitLines(out->getText());
    }
    std::vector<std::string> declarations(CComposeModul* module)
    {
        qel_refptr<CComposeModul> hold = module;
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 0);
        module->writeDeclarations(out, &context);
        return splitLines(out->getText());
    }
    // Properties are held in the same way as modules, so a temporary property passed straight from
    // new is freed here too.
    std::vector<std::string> propertyDeclarations(CComposeBaseProperty* property)
    {
        qel_refptr<CComposeBaseProperty> hold = property;
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 0);
        property->writeDeclarations(out, 0, &context);
        return splitLines(out->getText());
    }
    // The level the module's own properties ask for.
    int32_t levelOf(CComposeModul* module)
    {
        qel_refptr<CComposeModul> hold = module;
        // The level starts at 0, which is what a module without properties such as CDepthSetColor
        // reports. All properties of a module configure this same destination, so the result is
        // their joint demand: property 14 alone gives 2, 14 together with 31 gives 5.
        qel_refptr<CVertexDescDestination> destination = new CVertexDescDestination;
        CComposePropertyList* list = module->getPropertyList();
        for (int i = 0; i < list->size(); ++i)
            list->get(i)->configure(destination, configuration);
        return destination->level;
    }
};

using Lines = std::vector<std::string>;

TEST(PipelineText, StartAndEndFollowTextureSetsAndVertexColours)
{
    struct Case {
        int sets;
        bool colours;
        Lines start;
        Lines end;
    };
    // The cases cross no sets and two sets with colours off and on. Without vertex colours the
    // start module declares no qel_color, so the end module has to write constant white instead of
    // reading it. The start lines keep a fixed order: vertex, normal, colour, then the sets.
    const Case cases[] = {
        {0, false,
         {"vec4 qel_vertex = gl_Vertex;", "vec3 qel_normal = gl_Normal;"},
         {"    gl_Position\t\t= gl_ModelViewProjectionMatrix * qel_vertex;",
          "    gl_FrontColor = vec4(1.0, 1.0, 1.0, 1.0);"}},
        {0, true,
         {"vec4 qel_vertex = gl_Vertex;", "vec3 qel_normal = gl_Normal;", "vec4 qel_color = gl_Color;"},
         {"    gl_Position\t\t= gl_ModelViewProjectionMatrix * qel_vertex;", "    gl_FrontColor = qel_color;"}},
        {2, false,
         {"vec4 qel_vertex = gl_Vertex;", "vec3 qel_normal = gl_Normal;",
          "vec4 qel_texcoord0 = gl_MultiTexCoord0;", "vec4 qel_texcoord1 = gl_MultiTexCoord1;"},
         {"    gl_Position\t\t= gl_ModelViewProjectionMatrix * qel_vertex;", "    gl_TexCoord[0]\t= qel_texcoord0;",
          "    gl_TexCoord[1]\t= qel_texcoord1;", "    gl_FrontColor = vec4(1.0, 1.0, 1.0, 1.0);"}},
        {2, true,
         {"vec4 qel_vertex = gl_Vertex;", "vec3 qel_normal = gl_Normal;", "vec4 qel_color = gl_Color;",
          "vec4 qel_texcoord0 = gl_MultiTexCoord0;", "vec4 qel_texcoord1 = gl_MultiTexCoord1;"},
         {"    gl_Position\t\t= gl_ModelViewProjectionMatrix * qel_vertex;", "    gl_TexCoord[0]\t= qel_texcoord0;",
          "    gl_TexCoord[1]\t= qel_texcoord1;", "    gl_FrontColor = qel_color;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sets << " sets, colours " << c.colours);
        TextRig setup(c.sets, c.colours);
        EXPECT_EQ(setup.mainCode(new CStartVertexPipeline), c.start);
        EXPECT_EQ(setup.mainCode(new CEndVertexPipeline), c.end);
    }
    // A texture set count of 11 writes two-digit numbers.
    TextRig wide(11);
    // Sets are numbered from 0, so the last of eleven is number 10.
    EXPECT_EQ(wide.mainCode(new CStartVertexPipeline).back(), "vec4 qel_texcoord10 = gl_MultiTexCoord10;");
}

TEST(PipelineText, SkinningLinesKeepTheirBlanks)
{
    // Three sets are needed because the two-bone and three-bone forms read qel_texcoord2, while
    // the first bone index comes from qel_texcoord0.z.
    TextRig setup(3);
    EXPECT_EQ(setup.mainCode(new CSkinningVertexPipeline),
              (Lines{"   qel_vertex = transformSkinningPoint(int(qel_texcoord0.z), qel_vertex);",
                     "   qel_normal = transformSkinningNormal(int(qel_texcoord0.z), qel_normal);"}));
    // The first weight is not stored but derived: with w2 = 0.25, w1 is 0.75. The first bone's
    // result goes into temporaries because the second bone must still transform the unskinned
    // qel_vertex and qel_normal. A blend of two rotated normals can be shorter than one, hence the
    // final normalize.
    EXPECT_EQ(setup.mainCode(new CSkinningVertexPipeline2),
              (Lines{"   float w2 = qel_texcoord2.x;", "   float w1 = 1.0-w2;",
                     "   vec4 tempvertex = transformSkinningPoint(int(qel_texcoord0.z), qel_vertex)*w1;",
                     "   vec3 tempnormal = transformSkinningNormal(int(qel_texcoord0.z), qel_normal)*w1;",
                     "   qel_vertex = tempvertex+ transformSkinningPoint(int(qel_texcoord2.y),  qel_vertex)*w2;",
                     "   qel_normal = tempnormal+ transformSkinningNormal(int(qel_texcoord2.y),  qel_normal)*w2;",
                     "   qel_normal = normalize(qel_normal);"}));
    // Set 2 holds both extra bones: x and y are weight and index of the second, z and w those of
    // the third. Weights of 0.3 and 0.2 leave 0.5 for the first. The sum stays in the temporaries
    // until the third bone has read the original vertex and normal.
    EXPECT_EQ(setup.mainCode(new CSkinningVertexPipeline3),
              (Lines{"   float w2 = qel_texcoord2.x;", "   float w3 = qel_texcoord2.z;", "   float w1 = 1.0-w2-w3;",
                     "   vec4 tempvertex = transformSkinningPoint(int(qel_texcoord0.z), qel_vertex)*w1;",
                     "   vec3 tempnormal = transformSkinningNormal(int(qel_texcoord0.z), qel_normal)*w1;",
                     "   tempvertex = tempvertex+ transformSkinningPoint(int(qel_texcoord2.y),  qel_vertex)*w2;",
                     "   tempnormal = tempnormal+ transformSkinningNormal(int(qel_texcoord2.y), qel_normal)*w2;",
                     "   qel_vertex = tempvertex+ transformSkinningPoint(int(qel_texcoord2.w),  qel_vertex)*w3;",
                     "   qel_normal = tempnormal+ transformSkinningNormal(int(qel_texcoord2.w), qel_normal)*w3;",
                     "   qel_normal = normalize(qel_normal);"}));
}

TEST(PipelineText, SkinningDeclaresBoneArraysAndFunctions)
{
    TextRig setup(3);
    const Lines lines = setup.propertyDeclarations(new CSkinningProperties);
    ASSERT_EQ(lines.size(), 30u);
    // The array length of 60 is the same limit that usableBoneCount() clamps to in the test
    // further down; the two have to change together.
    EXPECT_EQ(lines[0], "uniform vec3 qel_bonematrix_position[60];");
    EXPECT_EQ(lines[1], "uniform vec4 qel_bonematrix_quaternion[60];");
    EXPECT_EQ(lines[2], "vec4 quaternionMultiply(vec4 a, vec4 b)");
    EXPECT_EQ(lines[7], "  r.y = a.w*b.y + a.y*b.w + a.z*b.x - a.x*b.z;");
    // This is the conjugate, which equals the inverse only for a quaternion of unit length. The
    // rotations below rely on that.
    EXPECT_EQ(lines[13], "   return vec4(-a.x, -a.y, -a.z, a.w);");
    // A point is rotated as q * p * qinv and then moved by pos. The normal version further down
    // has the same rotation but adds no position, since a direction must not be translated.
    EXPECT_EQ(lines[21], "    return vec4(quaternionMultiply(quaternionMultiply(q, vec4(point.xyz, 0)), qinv).xyz+pos, 1);");
    EXPECT_EQ(lines[23], "vec3 transformSkinningNormal(int i, vec3 normal)");
    EXPECT_EQ(lines[28], "    return quaternionMultiply(quaternionMultiply(q, vec4(normal, 0)), qinv).xyz;");
    EXPECT_EQ(lines[29], "}");
}

TEST(PipelineText, PlantSwayDepthColourAndDeclarations)
{
    TextRig coloured(1, true);
    // Blue controls the sway: at 0.9 or more the vertex stays put, and below that the offset grows
    // as blue falls, so a blue of 0.5 gives 0.3 * 0.5 = 0.15 times the cosine. The last line
    // stands outside the condition and must come after it, because it overwrites the blue that the
    // sway has just read.
    EXPECT_EQ(coloured.mainCode(new CPlantVertexPipeline),
              (Lines{"if (qel_color.b < 0.9) {", "   float time = qel_planttime.x+qel_vertex.x*0.5+qel_vertex.y*0.3;",
                     "  qel_vertex.xz = qel_vertex.xz+qel_planttime.zw*0.3*cos(time)*(1.0-qel_color.b);", "};",
                     "  qel_color.b = qel_color.g;"}));
    // Without vertex colours the colour is white: nothing sways, nothing is
    // passed on, and there is no qel_color to read.
    TextRig plain(1, false);
    EXPECT_TRUE(plain.mainCode(new CPlantVertexPipeline).empty());

    EXPECT_EQ(plain.declarations(new CDepthSetColor),
              (Lines{"   const vec4 rgbapack = vec4 (1.0, 256.0, 65536.0, 16777216.0);"}));
    // This form packs the window depth itself and so needs no varying from the vertex stage. A
    // depth of 1/1024 gives 1/1024, 0.25, 0 and 0 in the four channels.
    EXPECT_EQ(plain.mainCode(new CDepthSetColor),
              (Lines{"   float shaderdepth = gl_FragCoord.z;", "    gl_FragColor = fract(shaderdepth*rgbapack);"}));
    EXPECT_EQ(plain.propertyDeclarations(new CPlantProperties), (Lines{"uniform vec4 qel_planttime;"}));
    EXPECT_EQ(plain.propertyDeclarations(new CParallaxPixelProperties), (Lines{"uniform float qel_parallax_height;"}));
}

TEST(PipelineText, ModuleTypesPropertiesAndLayoutLevels)
{
    struct Case {
        CComposeModul* module;
        int32_t type;
        std::vector<int32_t> properties;
        int32_t level;
        int32_t levelWithColours;
    };
    // Both rigs have no texture sets and differ only in vertex colours, so a difference between
    // the two level columns comes from the colours alone.
    TextRig plain(0, false), coloured(0, true);
    const Case cases[] = {
        {new CStartVertexPipeline, 5, {0}, 1, 4},
        {new CEndVertexPipeline, 6, {0}, 1, 4},
        {new CDepthSetColor, 12, {}, 0, 0},
        // One bone reads its index from texture set 0: level 2 gives that set.
        {new CSkinningVertexPipeline, 16, {14}, 2, 2},
        {new CSkinningVertexPipeline2, 17, {14, 31}, 5, 5},
        {new CSkinningVertexPipeline3, 18, {14, 31}, 5, 5},
        {new CPlantVertexPipeline, 19, {26}, 0, 0},
    };
    for (const Case& c : cases) {
        // This reference has to outlive the whole pass. levelOf() takes and drops one of its own,
        // so without this one its first call would delete the module and the second would use
        // freed memory.
        qel_refptr<CComposeModul> module = c.module;
        SCOPED_TRACE(c.type);
        EXPECT_EQ(module->getModuleType(), c.type);
        EXPECT_EQ(module->getGLSLVersion(), 0);
        EXPECT_EQ(module->getTransparencyKind(), 0);
        std::vector<int32_t> types;
        for (int i = 0; i < module->getPropertyList()->size(); ++i)
            types.push_back(module->getPropertyList()->get(i)->getPropertyType());
        // The comparison covers order as well as content: the skinning property 14 must come
        // before 31.
        EXPECT_EQ(types, c.properties);
        EXPECT_EQ(plain.levelOf(module), c.level);
        EXPECT_EQ(coloured.levelOf(module), c.levelWithColours);
    }
    qel_refptr<CParallaxPixelProperties> parallax = new CParallaxPixelProperties;
    EXPECT_EQ(parallax->getPropertyType(), 28);
    qel_refptr<CComposeBaseProperty> copy = parallax->clone();
    EXPECT_EQ(copy->getPropertyType(), 28);
}

TEST(PipelineText, DeformationModuleFollowsTheMaterial)
{
    struct Case {
        int32_t bones;
        int32_t animation;
        int32_t type; // 0: none
    };
    // One to three bones choose the skinning module whatever the animation kind, so {1, 1} gives
    // 16 and not the plant module 19. The plant module needs exactly zero bones: with -1 the
    // result is none even though the animation kind is 1.
    const Case cases[] = {{0, 0, 0}, {0, 1, 19}, {1, 1, 16}, {2, 0, 17}, {3, 1, 18}, {4, 0, 0}, {-1, 1, 0}};
    for (const Case& c : cases) {
        qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
        material->setSkinningBones(c.bones);
        material->setAnimationKind(c.animation);
        qel_refptr<CComposeModul> module = createDeformationModule(material);
        // A null module is turned into 0 so that the cases without a module can share the
        // comparison.
        EXPECT_EQ(module ? module->getModuleType() : 0, c.type) << c.bones << " bones, kind " << c.animation;
    }
    EXPECT_EQ(createDeformationModule(nullptr), nullptr);
}

TEST(PipelineValues, BoneCountIsClampedToTheBlock)
{
    // The pairs sit on both sides of each limit: negative counts become 0, 60 passes unchanged,
    // and 61 or a million come back as 60.
    const struct {
        int32_t count;
        int32_t usable;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {60, 60}, {61, 60}, {1000000, 60}};
    for (const auto& c : cases) {
        SBoneBlock block;
        block.boneCount = c.count;
        EXPECT_EQ(block.usableBoneCount(), c.usable) << c.count;
    }
}

TEST(PipelineValues, PlantTimeAndParallaxHeight)
{
    float v[4];
    // The first value is the time itself, which the shader uses as the phase of the sway. The last
    // two are the x and z direction of the offset; 0.707 twice makes a length of about 1.
    CPlantProperties::plantTime(0.0, v);
    EXPECT_FLOAT_EQ(v[0], 0.0f);
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    EXPECT_FLOAT_EQ(v[2], 0.707f);
    EXPECT_FLOAT_EQ(v[3], 0.707f);
    CPlantProperties::plantTime(2.0, v);
    EXPECT_FLOAT_EQ(v[0], 2.0f);
    // At time 2 the angle is 1.5, so the value is about 0.035, down from 0.5 at time 0.
    EXPECT_FLOAT_EQ(v[1], static_cast<float>(0.5 * std::cos(1.5)));

    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    material->setParallaxHeight(4.0f);
    // No normal map, a normal map without bitmap, another kind: 0.
    EXPECT_EQ(CParallaxPixelProperties::parallaxHeight(nullptr), 0.0f);
    EXPECT_EQ(CParallaxPixelProperties::parallaxHeight(material), 0.0f);
    qel_refptr<CBitmapNormalMapType> normalMap = new CBitmapNormalMapType;
    material->setNormalMapType(normalMap);
    EXPECT_EQ(CParallaxPixelProperties::parallaxHeight(material), 0.0f);
    qel_refptr<CBitmapWaterMapType> waterMap = new CBitmapWaterMapType;
    qel_refptr<CQelBitmap> bitmap = new CQelBitmap;
    // Width and height differ on purpose of the check: dividing by the height of 2 would give 2.0,
    // not the expected 4 / 256.
    bitmap->setSize(256, 2, 1);
    waterMap->setBitmap(bitmap);
    // The water map has a usable bitmap and still yields 0, so the kind of map decides and not
    // just the presence of a bitmap. The local pointer keeps the first normal map alive while it
    // is replaced here, so it can be set again below.
    material->setNormalMapType(waterMap);
    EXPECT_EQ(CParallaxPixelProperties::parallaxHeight(material), 0.0f);
    normalMap->setBitmap(bitmap);
    material->setNormalMapType(normalMap);
    // The height counts in texels and the result in texture coordinates: 4 texels on a bitmap 256
    // wide are 0.015625.
    EXPECT_FLOAT_EQ(CParallaxPixelProperties::parallaxHeight(material), 4.0f / 256.0f);
}

} // namespace
