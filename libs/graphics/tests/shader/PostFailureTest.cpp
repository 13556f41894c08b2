// What a post-processing pass does when its program cannot be used: a text
// that does not compile, and a driver without texture units in the vertex
// stage for the programs that read textures there. The program is marked
// unusable, the pass is skipped (its target keeps its texels), the scene
// manager reports the material as not drawable, and the process goes on.
#include "PostTestParts.h"
#include "core/LogCapture.h"

namespace {

using testsupport::FloatTarget;

std::vector<std::string> brokenFragment()
{
    return {"#version 110", "uniform sampler2D BaseTexture;", "void main()", "{", "    gl_FragColor = 1;", "}", ""};
}
std::vector<std::string> plainVertex() { return postCommonVertexLines(4); }

const SPostProgramDesc kBrokenDesc{"Broken", &CopyBackAdaptedMaterialDesc, &plainVertex, &brokenFragment};

class BrokenShader : public CPostShader {
public:
    BrokenShader() : CPostShader(kBrokenDesc) { setProgramObject(new CPostProgram(this, kBrokenDesc)); }
};

int noVertexUnits() { return 0; }
int oneVertexUnit() { return 1; }

class GLPostFailure : public posttest::GLPostFixture {
protected:
    void TearDown() override
    {
        setPostVertexTextureUnitQuery(nullptr);
        GLPostFixture::TearDown();
    }

    // One pass into a target cleared to -1; whether it drew and what texel 0 holds.
    bool tryPass(scenemanager::Shader* shader, CPostMaterial* material, float* texel)
    {
        FloatTarget target(2, 2);
        target.clear({-1, -1, -1, -1});
        const bool drawn = pass(shader, material, target);
        *texel = target.texel(0, 0).x;
        return drawn;
    }
};

TEST_F(GLPostFailure, AProgramThatDoesNotBuildSkipsItsPassAndTheProcessGoesOn)
{
    scenemanager::Shader* shader = createPostShader(manager.get(), new BrokenShader);
    shaders.emplace_back(shader);
    qel_refptr<CopyBackAdapted_Material> m = new CopyBackAdapted_Material;
    m->setTexture(0, flat(1, 1, {3, 3, 3, 1}));
    float texel = 0;
    EXPECT_FALSE(tryPass(shader, m, &texel));
    EXPECT_EQ(texel, -1.0f);
    CPostShader* s = posttest::postInterface(shader);
    EXPECT_FALSE(s->canDraw());
    qel_refptr<scenemanager::PixelMaterial> refused = manager->createMaterial(shader, m, 0);
    EXPECT_FALSE(manager->drawsMaterial(refused.get(), 1));
    EXPECT_EQ(GLSLProgram::current(), nullptr);

    // The next pass of a sound program draws as usual.
    scenemanager::Shader* copy = make(&createCopyBackAdaptedShader);
    EXPECT_TRUE(tryPass(copy, m, &texel));
    EXPECT_EQ(texel, 3.0f);
}

TEST_F(GLPostFailure, ProgramsThatReadTexturesInTheVertexStageNeedVertexTextureUnits)
{
    struct Row {
        int (*query)();
        posttest::Factory factory;
        bool usable;
    };
    const Row rows[] = {
        {&noVertexUnits, &createFinalBasicGlare4PassShader, false},
        {&noVertexUnits, &createFinalBasicGlare4PassNoMotionBlurNoDoFShader, false},
        {&noVertexUnits, &createBasicToneMappingShader, false},
        {&oneVertexUnit, &createFinalBasicGlare4PassNoMotionBlurShader, false},
        {&oneVertexUnit, &createBasicToneMappingShader, true},
        // The image-space programs read textures in the fragment stage only.
        {&noVertexUnits, &createScalDownShader, true},
    };
    for (const Row& r : rows) {
        setPostVertexTextureUnitQuery(r.query);
        scenemanager::Shader* shader = make(r.factory);
        CPostShader* s = posttest::postInterface(shader);
        SCOPED_TRACE(s->desc().name);
        qel_refptr<CPostMaterial> m = new CPostMaterial(*s->desc().material);
        m->setTexture(0, flat(2, 2, {0.25f, 0.25f, 0.25f, 1}));
        m->setVec2(1, 0.5f, 0.5f);
        testsupport::LogCapture log;
        float texel = 0;
        EXPECT_EQ(tryPass(shader, m, &texel), r.usable);
        EXPECT_EQ(texel != -1.0f, r.usable);
        EXPECT_EQ(log.countContaining("vertex texture units"), r.usable ? 0 : 1);
        if (!r.usable) {
            EXPECT_EQ(posttest::postProgram(shader)->getProgram(), nullptr) << "no GPU program is made";
        }
        EXPECT_EQ(s->supportsPass(m, 0), r.usable);
    }
}

} // namespace
