// The deferred module bases: their types, inputs and class names, the vertex
// G-buffer encoder in its varying and local forms, the coded-depth pair and
// the fog block, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/compose/ComposeShaderConfiguration.h"
#include "shader/compose/ComposeText.h"
#include "shader/deferred/DeferredBaseProperties.h"
#include "shader/deferred/DeferredModuleBase.h"
#include "text/TextConvert.h"

namespace {

using shadertest::splitLines;
using shadertest::narrow;

using Lines = std::vector<std::string>;

// A configuration for a material with or without a normal map.
struct TextRig {
    // Both objects are held by counting pointers, so they last as long as the rig and a test can
    // write several modules against the same settings.
    qel_refptr<CAdvancedMaterial> material = new CAdvancedMaterial;
    qel_refptr<CComposeShaderConfiguration> configuration = new CComposeShaderConfiguration;

    // The flag decides whether the material has a normal map type at all; no bitmap is attached.
    // The encoder tests below depend on this choice: with the type set the encoder writes its
    // binormal and tangent lines, without it they are left out.
    explicit TextRig(bool normalMap)
    {
        if (normalMap)
            material->setNormalMapType(new CBitmapNormalMapType);
        configuration->setMaterial(material.get());
    }
    // Takes a bare pointer and does not keep it, so the caller must hold its own reference during
    // the call. The destination is new each time, so text from an earlier call never mixes into
    // the result.
    Lines declarations(CComposeModul* module)
    {
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 0);
        module->writeDeclarations(out, &context);
        return splitLines(out->getText());
    }
    // Works like declarations() but collects the body of main. The encoder tests call it after
    // declarations() on the same module, then ask the module for its sources.
    Lines mainCode(CComposeModul* module)
    {
        qel_refptr<CSimpleDestination> out = new CSimpleDestination;
        CComposeContextInfo context(configuration, 0);
        module->writeMainCode(out, &context);
        return splitLines(out->getText());
    }
};

TEST(ModuleBaseText, EncoderVaryingFormWithNormalMap)
{
    TextRig setup(true);
    // The first argument picks the texture set that carries the tangent, here qel_texcoord1. The
    // second picks the form: false declares varyings with plain names, true declares ordinary
    // variables with the local_ prefix.
    qel_refptr<CDeferredEncodeData_Vertex_FloatBuffer> encoder = new CDeferredEncodeData_Vertex_FloatBuffer(1, false);
    EXPECT_EQ(setup.declarations(encoder), (Lines{"varying vec3 deferred_normals;", "varying vec3 deferred_position;",
                                                   "varying vec3 deferred_binormal;"}));
    // Normals, position and tangent all go through the matrix with w = 0, so the back transform
    // rotates them but adds no translation. The normal must be written before the binormal, whose
    // cross product reads it; bump_tangent.w then scales that product and so carries its sign.
    EXPECT_EQ(setup.mainCode(encoder),
              (Lines{"{",
                     "   deferred_normals\t= normalize((qel_deferredbacktransformalways * vec4(gl_NormalMatrix * "
                     "qel_normal, 0)).xyz);",
                     "   deferred_position\t= (qel_deferredbacktransformalways * vec4((gl_ModelViewMatrix * "
                     "qel_vertex).xyz, 0)).xyz;",
                     "    vec4 bump_tangent = qel_texcoord1;",
                     "    bump_tangent.xyz = normalize((qel_deferredbacktransformalways * vec4(gl_NormalMatrix * "
                     "bump_tangent.xyz, 0)).xyz);",
                     "    deferred_binormal = normalize(cross(deferred_normals, bump_tangent.xyz))*bump_tangent.w;",
                     "    qel_texcoord1.xyz = bump_tangent.xyz;", "}"}));
    EXPECT_EQ(encoder->getPositionSource()->getExpression(), "deferred_position");
    EXPECT_EQ(encoder->getNormalSource()->getExpression(), "deferred_normals");
    EXPECT_EQ(encoder->getBinormalSource()->getExpression(), "deferred_binormal");
    // The tangent gets no varying of its own. The last assignment of the main code stores the
    // transformed tangent back into the texture coordinate, and the source names that coordinate.
    EXPECT_EQ(encoder->getTangentSource()->getExpression(), "qel_texcoord1.xyz");
    EXPECT_EQ(encoder->getModuleType(), 3);
    // It carries the inverse-view property.
    ASSERT_EQ(encoder->getPropertyList()->size(), 1);
    EXPECT_EQ(encoder->getPropertyList()->get(0)->getPropertyType(), 15);
}

TEST(ModuleBaseText, EncoderLocalFormWithoutNormalMap)
{
    TextRig setup(false);
    qel_refptr<CDeferredEncodeData_Vertex_FloatBuffer> encoder = new CDeferredEncodeData_Vertex_FloatBuffer(1, true);
    EXPECT_EQ(encoder->getPrefix(), "local_");
    // Asked before any text is written, the source still names the binormal variable. The same
    // call further down gives another answer, because by then the encoder has been written for a
    // material without a normal map.
    EXPECT_EQ(encoder->getBinormalSource()->getExpression(), "local_deferred_binormal");
    EXPECT_EQ(setup.declarations(encoder), (Lines{"vec3 local_deferred_normals;", "vec3 local_deferred_position;"}));
    EXPECT_EQ(setup.mainCode(encoder),
              (Lines{"{",
                     "   local_deferred_normals\t= normalize((qel_deferredbacktransformalways * vec4(gl_NormalMatrix * "
                     "qel_normal, 0)).xyz);",
                     "   local_deferred_position\t= (qel_deferredbacktransformalways * vec4((gl_ModelViewMatrix * "
                     "qel_vertex).xyz, 0)).xyz;",
                     "}"}));
    // Binormal and tangent do not exist: a module that used them fails.
    EXPECT_EQ(encoder->getBinormalSource()->getExpression(), "!!!ERROR!!!");
    // The marker is not valid GLSL, so a shader that picks up this expression stops at compile
    // time instead of reading a variable that was never declared.
    EXPECT_EQ(encoder->getTangentSource()->getExpression(), "!!!ERROR!!!");
    EXPECT_EQ(encoder->getPositionSource()->getExpression(), "local_deferred_position");
    EXPECT_EQ(encoder->getNormalSource()->getExpression(), "local_deferred_normals");

    // A local encoder with a normal map and texture set 3.
    TextRig mapped(true);
    qel_refptr<CDeferredEncodeData_Vertex_FloatBuffer> other = new CDeferredEncodeData_Vertex_FloatBuffer(3, true);
    EXPECT_EQ(mapped.declarations(other).back(), "vec3 local_deferred_binormal;");
    const Lines code = mapped.mainCode(other);
    // This must be an ASSERT, since the checks after it index into the list. The eight lines are
    // two braces, normals, position and four lines for tangent and binormal.
    ASSERT_EQ(code.size(), 8u);
    EXPECT_EQ(code[3], "    vec4 bump_tangent = qel_texcoord3;");
    EXPECT_EQ(code[5],
              "    local_deferred_binormal = normalize(cross(local_deferred_normals, bump_tangent.xyz))*bump_tangent.w;");
    EXPECT_EQ(code[6], "    qel_texcoord3.xyz = bump_tangent.xyz;");
    EXPECT_EQ(other->getTangentSource()->getExpression(), "qel_texcoord3.xyz");
}

TEST(ModuleBaseText, CodedDepthPairAndFog)
{
    TextRig setup(false);
    qel_refptr<CDepthSetCodedVertex> vertex = new CDepthSetCodedVertex;
    qel_refptr<CDepthSetCoded> fragment = new CDepthSetCoded;
    EXPECT_EQ(vertex->getModuleType(), 15);
    EXPECT_EQ(fragment->getModuleType(), 13);
    EXPECT_EQ(setup.declarations(vertex), (Lines{"varying vec3 shaderposition;"}));
    EXPECT_EQ(setup.mainCode(vertex), (Lines{" shaderposition = (gl_ModelViewMatrix * qel_vertex).xyz; "}));
    // Both stages declare shaderposition with the same type, which GLSL needs in order to link the
    // varying between them.
    EXPECT_EQ(setup.declarations(fragment),
              (Lines{"varying vec3 shaderposition;", "   const vec4 rgbapack = vec4 (1.0, 256.0, 65536.0, 16777216.0);"}));
    // The distance to the light is divided by the maximum distance, then spread over four channels
    // by powers of 256. A scaled depth of 1/512 gives 1/512 in red, fract(0.5) = 0.5 in green, and
    // fract(128) = 0 and fract(32768) = 0 in blue and alpha.
    EXPECT_EQ(setup.mainCode(fragment),
              (Lines{"   float shaderdepth = length(shaderposition-qel_shadowlightposition);",
                     "   float myshaderdepth = shaderdepth / qel_shadowmaxdistance;",
                     "    gl_FragColor = fract(myshaderdepth*rgbapack);"}));
    // The casts give the braced list one element type; the two classes alone would not let the
    // compiler deduce it. Both modules must carry the same single property.
    for (CComposeModul* m : {static_cast<CComposeModul*>(vertex.get()), static_cast<CComposeModul*>(fragment.get())}) {
        ASSERT_EQ(m->getPropertyList()->size(), 1);
        EXPECT_EQ(m->getPropertyList()->get(0)->getPropertyType(), 13);
    }

    qel_refptr<CSimpleDestination> out = new CSimpleDestination;
    // The fog writer gets along without a context here. With gl_Fog.start 10 and gl_Fog.scale 0.1,
    // a z of 15 gives a factor of 0.5, an even mix; a z below 10 clamps to 0 and leaves
    // final_color as it is.
    writeFogOutput(out, nullptr, "final_color");
    EXPECT_EQ(splitLines(out->getText()),
              (Lines{"{", "float z = gl_FragCoord.z / gl_FragCoord.w;",
                     "float fogfactor = clamp((z-gl_Fog.start)*gl_Fog.scale, 0.0, 1.0);",
                     "gl_FragColor = mix(final_color, gl_Fog.color, fogfactor);", "};"}));
}

TEST(ModuleBaseText, PropertyDeclarations)
{
    TextRig setup(false);
    CComposeContextInfo context(setup.configuration, 0);
    qel_refptr<CSimpleDestination> out = new CSimpleDestination;
    qel_refptr<CDeferredMatrixBackTransformAlways> backTransform = new CDeferredMatrixBackTransformAlways;
    backTransform->writeDeclarations(out, 0, &context);
    // Both properties write into one destination, so the expected lines follow the order of the
    // calls. The second argument differs, 0 and then 1, yet no number shows up in the uniform
    // names.
    qel_refptr<CShadowLightPositionProperty> shadow = new CShadowLightPositionProperty;
    shadow->writeDeclarations(out, 1, &context);
    EXPECT_EQ(splitLines(out->getText()),
              (Lines{"uniform mat4 qel_deferredbacktransformalways;", "uniform vec3 qel_shadowlightposition;",
                     "uniform float qel_shadowmaxdistance;"}));
}

TEST(ModuleBase, TypesClassNamesAndInputs)
{
    struct Case {
        CComposeModul* module;
        int32_t type;
        const char* className;
    };
    const Case cases[] = {
        {new CDeferredEncodeData_Vertex, 3, ""},
        {new CDeferredEncodeData_Vertex_FloatBuffer(1, false), 3, ""},
        {new CDeferredEncodeDiffuseSpecular_Pixel, 8, "CDeferredEncodeDiffuseSpecular_Pixel"},
        {new CDeferredLightingPart1_Pixel, 10, "CDeferredLightingPart1_Pixel"},
        {new CDeferredLightingPart2_Pixel, 11, "CDeferredLightingPart2_Pixel"},
        {new CDeferredBaseLightCalc, 14, "CDeferredBaseLightCalc"},
        {new CDeferredBaseFinalizer, 20, "CDeferredBaseFinalizer"},
        {new CDepthSetCoded, 13, ""},
        {new CDepthSetCodedVertex, 15, ""},
    };
    for (const Case& c : cases) {
        // The table holds bare pointers from new. This pointer takes the first reference and
        // deletes the module at the end of the pass, so the table can be walked only once.
        qel_refptr<CComposeModul> module = c.module;
        EXPECT_EQ(module->getModuleType(), c.type);
        EXPECT_EQ(narrow(module->getClassName()), c.className) << c.type;
        EXPECT_EQ(module->getGLSLVersion(), 0);
        EXPECT_EQ(module->getTransparencyKind(), 0);
    }

    // Inputs start empty, hold one reference and release it on replacement
    // and destruction.
    qel_refptr<CStdVector4Source> a = new CStdVector4Source("a");
    qel_refptr<CStdVector4Source> b = new CStdVector4Source("b");
    {
        qel_refptr<CDeferredLightingPart2_Pixel> part2 = new CDeferredLightingPart2_Pixel;
        EXPECT_EQ(part2->getDiffuseTextureSource(), nullptr);
        EXPECT_EQ(part2->getEmissionSource(), nullptr);
        part2->setDiffuseTextureSource(a);
        part2->setSpecularTextureSource(a);
        part2->setDiffuseLightSource(a);
        part2->setSpecularLightSource(a);
        part2->setEmissionSource(a);
        // One reference from the local pointer plus one for each of the five inputs makes 6.
        // Setting the same source on several inputs counts it once per input.
        EXPECT_EQ(a->getRefCount(), 6);
        part2->setEmissionSource(b);
        EXPECT_EQ(a->getRefCount(), 5);
        EXPECT_EQ(part2->getEmissionSource(), b.get());

        qel_refptr<CDeferredBaseFinalizer> finalizer = new CDeferredBaseFinalizer;
        finalizer->setColorSource(b);
        EXPECT_EQ(finalizer->getColorSource()->getExpression(), "b");
        qel_refptr<CDeferredEncodeDiffuseSpecular_Pixel> encode = new CDeferredEncodeDiffuseSpecular_Pixel;
        encode->setDiffuseSource(a);
        encode->setSpecularSource(b);
        qel_refptr<CDeferredLightingPart1_Pixel> part1 = new CDeferredLightingPart1_Pixel;
        qel_refptr<CStdVector3Source> position = new CStdVector3Source("deferred_position");
        part1->setPositionSource(position);
        part1->setNormalSource(b);
        EXPECT_EQ(part1->getPositionSource(), position.get());
        // The five references are the local pointer, the emission input of part2, the finalizer
        // colour, the specular input of encode and the normal input of part1.
        EXPECT_EQ(b->getRefCount(), 5);
    }
    // The inner block has ended and its modules are destroyed, so only the two local pointers
    // still count. A higher number here would mean that an input kept its reference.
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 1);
}

} // namespace
