// The material and light records of the deferred renderer: their defaults,
// the counted references they hold, and the light's shadow surfaces.
#include <gtest/gtest.h>

#include <string>

#include "ShaderTestSupport.h"
#include "shader/advanced/AdvancedMaterial.h"
#include "shader/advanced/AdvancedShaderMaterial.h"
#include "text/TextConvert.h"

namespace {

using shadertest::narrow;

// Getters are read straight after construction, with no setter in between, so each expectation
// pins a value the constructor itself leaves. Changing a default means changing it here too.
TEST(AdvancedRecords, MaterialDefaults)
{
    qel_refptr<CAdvancedMaterial> m = new CAdvancedMaterial;
    EXPECT_TRUE(m->getCastsShadow());
    EXPECT_EQ(m->getNormalMapMode(), 1);
    EXPECT_EQ(m->getParallaxHeight(), 2.0f);
    EXPECT_EQ(m->getAlphaTest(), 0);
    EXPECT_EQ(m->getBlendMode(), 0);
    EXPECT_FALSE(m->getHasVertexColors());
    EXPECT_EQ(m->getSkinningBones(), 0);
    EXPECT_EQ(m->getMaterialType(), 0);
    EXPECT_FALSE(m->getTwoSided());
    EXPECT_EQ(m->getAnimationKind(), 0);
    EXPECT_EQ(m->getDiffuseSource(), nullptr);
    EXPECT_EQ(m->getEmissionSource(), nullptr);
    EXPECT_EQ(m->getSpecularSource(), nullptr);
    EXPECT_EQ(m->getRefractionType(), nullptr);
    EXPECT_EQ(m->getNormalMapType(), nullptr);
    EXPECT_EQ(narrow(m->getClassName()), "CAdvancedMaterial");
}

TEST(AdvancedRecords, LightDefaultsAreAWhiteSpotOfRadiusFour)
{
    qel_refptr<CAdvancedLight> l = new CAdvancedLight;
    EXPECT_EQ(l->getType(), CAdvancedLight::kSpot);
    EXPECT_EQ(l->getRadius(), 4.0f);
    EXPECT_EQ(l->getSpotCutoff(), 60.0f);
    EXPECT_EQ(l->getColor(), CVector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(l->getPosition(), CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(l->getDirection(), CVector3(0.0f, 1.0f, 0.0f));
    // 0.1 has no exact binary form, so this compare allows a few units in the last place. The
    // other light defaults are exactly representable and are compared for equality.
    EXPECT_FLOAT_EQ(l->getQuadraticAttenuation(), 0.1f);
    EXPECT_EQ(l->getIntensity(), 1.0f);
    EXPECT_EQ(l->getSpotExponent(), 1.0f);
    EXPECT_EQ(l->getRangeScale(), 1.0f);
    EXPECT_EQ(l->getShadowKind(), 0);
    EXPECT_EQ(l->getOwner(), nullptr);
    EXPECT_EQ(l->getSurfaceCount(), 0);
}

TEST(AdvancedRecords, KindDefaultsAndClassNames)
{
    qel_refptr<CFlatColorSource> flat = new CFlatColorSource;
    EXPECT_EQ(flat->getColor(), CVector4(1.0f, 1.0f, 1.0f, 1.0f));
    qel_refptr<CBackgroundRefractionType> water = new CBackgroundRefractionType;
    EXPECT_EQ(water->getRefractionAlpha(), 1.0f);
    EXPECT_EQ(water->getRefractionStrength(), 1.0f);
    EXPECT_FALSE(water->getIsWater());
    EXPECT_EQ(water->getWaterColor(), CVector4(0.0f, 0.15f, 0.115f, 1.0f));
    EXPECT_EQ(water->getWaterDepthScale(), 8.0f);
    EXPECT_EQ(water->getWaterDepthBitmap(), nullptr);
    EXPECT_EQ(water->getWaterReflectionBitmap(), nullptr);
    EXPECT_EQ(water->getRefractionBitmap(), nullptr);
    qel_refptr<CTransparentType> transparent = new CTransparentType;
    EXPECT_EQ(transparent->getValue(), 1.0f);

    // The array holds raw pointers and owns nothing. Each object stays alive until the loop below
    // hands it to a counted pointer.
    const struct {
        ReferenceQelOB* object;
        const char* name;
    } names[] = {
        {new CBaseColorSource, "CBaseColorSource"},     {new CFlatColorSource, "CFlatColorSource"},
        {new CBitmapColorSource, "CBitmapColorSource"}, {new CBaseNormalMapType, "CBaseNormalMapType"},
        {new CBitmapNormalMapType, "CBitmapNormalMapType"}, {new CBitmapWaterMapType, "CBitmapWaterMapType"},
        {new CBaseRefractionType, "CBaseRefractionType"}, {new CTransparentType, "CTransparentType"},
        {new CBackgroundRefractionType, "CBackgroundRefractionType"}, {new CAdvancedLight, "CAdvancedLight"},
    };
    for (const auto& n : names) {
        // Taking the first reference here makes the end of the iteration release it, so each
        // object is freed right after its name has been checked.
        qel_refptr<ReferenceQelOB> hold = n.object;
        EXPECT_EQ(narrow(hold->getClassName()), n.name);
    }
}

// Follows the counts of three objects while a material takes, swaps and finally drops them. The
// local pointers hold one reference each throughout, so a count above 1 comes from the material.
TEST(AdvancedRecords, ReferenceSettersHoldAndRelease)
{
    qel_refptr<CFlatColorSource> first = new CFlatColorSource;
    qel_refptr<CFlatColorSource> second = new CFlatColorSource;
    qel_refptr<CBitmapNormalMapType> normalMap = new CBitmapNormalMapType;
    {
        // The inner scope destroys the material before the last three expectations, which
        // therefore see what its destructor released.
        qel_refptr<CAdvancedMaterial> m = new CAdvancedMaterial;
        m->setDiffuseSource(first);
        m->setSpecularSource(first);
        // One reference is the local pointer's and two are the material's, because the same source
        // sits in two slots and each slot counts on its own.
        EXPECT_EQ(first->getRefCount(), 3);
        m->setDiffuseSource(second);
        // Replacing the diffuse source gives back that slot's reference, 3 to 2. The specular slot
        // still holds the object.
        EXPECT_EQ(first->getRefCount(), 2);
        EXPECT_EQ(m->getDiffuseSource(), second.get());
        m->setNormalMapType(normalMap);
        EXPECT_EQ(normalMap->getRefCount(), 2);
    }
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_EQ(second->getRefCount(), 1);
    EXPECT_EQ(normalMap->getRefCount(), 1);
}

// A cube-map container: disabled, so invalidate leaves it alone.
class DisabledSurface : public CBaseDrawAbleSurface {
public:
    // Differs from the base in this answer alone, so a different outcome for the container and the
    // face below comes from the enabled check.
    bool isEnabled() override { return false; }
};

TEST(AdvancedRecords, InvalidateSurfacesReachesEveryEnabledSurface)
{
    qel_refptr<CAdvancedLight> light = new CAdvancedLight;
    qel_refptr<CBaseDrawAbleSurface> container = new DisabledSurface;
    qel_refptr<CBaseDrawAbleSurface> face = new CBaseDrawAbleSurface;
    // A value other than -1 is put in first, so the -1 found after invalidateSurfaces must have
    // been written by that call.
    face->dirtyRect[0] = 0.5f;
    light->addSurface(container);
    light->addSurface(face);
    light->invalidateSurfaces();
    EXPECT_FALSE(container->isDirty());
    EXPECT_TRUE(face->isDirty());
    EXPECT_EQ(face->dirtyRect[0], -1.0f);
    // The local pointer and the light's list hold one reference each. Invalidating adds none, and
    // clearSurfaces takes the list's one back.
    EXPECT_EQ(face->getRefCount(), 2);
    light->clearSurfaces();
    EXPECT_EQ(face->getRefCount(), 1);
}

TEST(AdvancedShaderMaterial, CombinationsAndTransparencyKind)
{
    // A module whose sole job is to report a fixed kind. It lets the test place a kind in either
    // stage without writing any shader text.
    class Transparent : public CComposeModul {
    public:
        explicit Transparent(int32_t kind) : m_kind(kind) {}
        int32_t getTransparencyKind() const override { return m_kind; }

    private:
        int32_t m_kind;
    };
    qel_refptr<AdvancedShader_Material> shader = new AdvancedShader_Material(6);
    EXPECT_EQ(shader->getCombinationCount(), 6);
    // Runs one step past both ends: 0 to 5 are valid but still empty slots, while -1 and 6 lie
    // outside, and all eight must give null instead of reading beyond the array.
    for (int i = -1; i <= 6; ++i)
        EXPECT_EQ(shader->getCombination(i), nullptr);
    EXPECT_EQ(shader->getTransparencyKind(), 0);
    EXPECT_EQ(shader->transparencyKind, 0);
    qel_refptr<CComposeShaderConfiguration> a = new CComposeShaderConfiguration;
    // The kind 1 module goes into a fragment stage and the kind 2 module below into a vertex
    // stage, so both stages have to be searched.
    a->fragmentStage.addModule(new Transparent(1));
    qel_refptr<CComposeShaderConfiguration> b = new CComposeShaderConfiguration;
    b->vertexStage.addModule(new Transparent(2));
    shader->setCombination(2, a);
    shader->setCombination(9, b); // outside: ignored
    // Had index 9 been accepted, b would have raised this to 2.
    EXPECT_EQ(shader->getTransparencyKind(), 1);
    shader->setCombination(3, b);
    // Slots 2 and 3 now report 1 and 2, and the shader answers with the larger.
    EXPECT_EQ(shader->getTransparencyKind(), 2);
    // The local pointer and slot 3 make 2. The rejected call with index 9 must not have kept a
    // reference, or this would be 3.
    EXPECT_EQ(b->getRefCount(), 2);
    // Drops the last reference to the shader, whose destruction has to release its slots. That
    // brings b back to 1.
    shader = nullptr;
    EXPECT_EQ(b->getRefCount(), 1);
    qel_refptr<AdvancedShader_Material> none = new AdvancedShader_Material(-3);
    // A negative size is taken as zero combinations.
    EXPECT_EQ(none->getCombinationCount(), 0);
}

} // namespace
