// The forward shaders' two costs.
//
// Material switches: a sprite scene of 1,000 sprites with 10 textures and 4
// blend states (40 materials), sorted by material, drawn through
// Sprite_Shader and the scene manager's calling order onto the recording
// canvas (its journal is the call seam). Counted at the canvas seam: calls per material switch against the
// state items (texture, alpha-test mode, blend mode, reference) that
// actually differ between neighbours; calls_ratio = calls / differing items
// (1 would be ideal; the blend state goes out as three calls when any of it
// changes). Timed against a flat loop that sends exactly the differing
// items to the same canvas: ratio = reference / ours.
//
// Filters: 10,000 skinned vertices of 36 and of 52 bytes through the
// interfaces' filterVertices against a flat loop doing the same quaternion
// rotations on the same arrays: ratio = reference / ours (above 1: ours is
// faster).
#include <cmath>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "canvas/RecordingCanvas.h"
#include "shader/forward/SceneManager.h"
#include "shader/BoneBlock.h"
#include "shader/forward/ColourSpriteShaders.h"
#include "shader/forward/SceneShader.h"
#include "shader/forward/SkinnedShaders.h"

namespace {

constexpr int kSprites = 1000;
constexpr int kTextures = 10;
// Has to equal the number of rows in blendState's table, which takes k from 0 to kBlendStates - 1.
// Together with kTextures it gives 10 * 4 = 40 materials.
constexpr int kBlendStates = 4;

AlphaBlendState blendState(int k)
{
    // Each step to the next row changes exactly one member, and going from the last row back to
    // the first changes all three. Sorted over 10 textures that makes 10 * 3 single changes plus 9
    // texture changes of four items each: 66 differing items in 39 switches.
    static const AlphaBlendState states[kBlendStates] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {1, 1, 0.25f}};
    return states[k];
}

void BM_SpriteMaterialSwitches(benchmark::State& state)
{
    QuietLog quiet;
    testsupport::RecordingCanvas canvas;
    scenemanager::SceneManager scene(&canvas);
    qel_refptr<scenemanager::Shader> shader = createSpriteShader(&scene);
    std::vector<qel_refptr<CQelBitmap>> textures;
    for (int t = 0; t < kTextures; ++t)
        textures.push_back(canvas.CreateCBitmap());
    std::vector<qel_refptr<scenemanager::PixelMaterial>> materials;
    for (int t = 0; t < kTextures; ++t) {
        // The blend state varies fastest, so material t * 4 + b holds texture t with state b, and
        // the texture changes on every fourth switch.
        for (int b = 0; b < kBlendStates; ++b) {
            qel_refptr<Sprite_Material> m = new Sprite_Material;
            m->texture = textures[t];
            m->alphaBlend = blendState(b);
            materials.push_back(scene.createMaterial(shader.get(), m.get(), 0));
        }
    }
    // Sprite i uses material i * 40 / 1000: sorted, 25 sprites a material.
    std::vector<int> sprites(kSprites);
    for (int i = 0; i < kSprites; ++i)
        sprites[i] = i * static_cast<int>(materials.size()) / kSprites;

    // The items that differ from one material to the next.
    auto material = [&](int k) { return static_cast<Sprite_Material*>(materials[k]->getParameters()); };
    int switches = 0, differing = 0;
    // Counted once ahead of the timed loop, since the sprite order stays the same. A sprite with
    // the same material as its predecessor is no switch.
    for (int i = 1; i < kSprites; ++i) {
        if (sprites[i] == sprites[i - 1])
            continue;
        ++switches;
        const Sprite_Material* a = material(sprites[i - 1]);
        const Sprite_Material* b = material(sprites[i]);
        // Each comparison adds 0 or 1. Textures are compared by pointer, so two bitmaps with equal
        // pixels would still count as different.
        differing += (a->texture.get() != b->texture.get()) + (a->alphaBlend.alphaTestMode != b->alphaBlend.alphaTestMode) +
                     (a->alphaBlend.blendMode != b->alphaBlend.blendMode) +
                     (a->alphaBlend.alphaReference != b->alphaBlend.alphaReference);
    }

    PairTimer timer;
    size_t calls = 0;
    for (auto _ : state) {
        // Cleared outside the timed part, so that each side starts with an empty journal.
        canvas.clearJournal();
        timer.ours += PairTimer::time([&] {
            scene.setMaterialState(materials[sprites[0]].get());
            // Taken after the first material is set, so its setup is timed but not counted as a
            // switch.
            const size_t first = canvas.journal().records.size();
            // Every sprite goes through setMaterialState, including the 960 that repeat the
            // material before them, so handling repeats is part of our time.
            for (int i = 1; i < kSprites; ++i)
                scene.setMaterialState(materials[sprites[i]].get());
            calls = canvas.journal().records.size() - first;
            // Comes after calls is read, so whatever this records stays out of the count, though
            // its time is included.
            scene.setMaterialState(nullptr, true);
        });
        canvas.clearJournal();
        timer.ref += PairTimer::time([&] {
            const Sprite_Material* first = material(sprites[0]);
            // The loop below sends only differences from the preceding sprite, so the first
            // material has to go out in full.
            canvas.bindTexture(0, first->texture.get());
            applyAlphaBlendState(&canvas, first->alphaBlend);
            for (int i = 1; i < kSprites; ++i) {
                if (sprites[i] == sprites[i - 1])
                    continue;
                const Sprite_Material* a = material(sprites[i - 1]);
                const Sprite_Material* b = material(sprites[i]);
                if (a->texture.get() != b->texture.get())
                    canvas.bindTexture(0, b->texture.get());
                if (a->alphaBlend.alphaTestMode != b->alphaBlend.alphaTestMode)
                    canvas.setAlphaTestMode(b->alphaBlend.alphaTestMode);
                if (a->alphaBlend.blendMode != b->alphaBlend.blendMode)
                    canvas.setBlendMode(b->alphaBlend.blendMode);
                if (a->alphaBlend.alphaReference != b->alphaBlend.alphaReference)
                    canvas.setAlphaReference(b->alphaBlend.alphaReference);
            }
        });
        benchmark::DoNotOptimize(canvas.journal().records.size());
    }
    const double canvasCalls = static_cast<double>(calls);
    state.counters["switches"] = switches;
    // calls holds the 39 switches of the last iteration and differing covers one pass over the
    // same sprites, so the two can be divided directly. 66 items in 39 switches give a
    // differing_per_switch of about 1.69.
    state.counters["calls_per_switch"] = canvasCalls / switches;
    state.counters["differing_per_switch"] = static_cast<double>(differing) / switches;
    state.counters["calls_ratio"] = differing > 0 ? canvasCalls / differing : 0;
    timer.report(state, kSprites);
}
BENCHMARK(BM_SpriteMaterialSwitches)->Unit(benchmark::kMicrosecond);

constexpr int kVertices = 10000;

// Fills a static block and returns a pointer to it, so every call rewrites the same storage.
// makeVertices uses bone indexes up to 59, so kMaxBones must be at least 60.
SBoneBlock* makePose()
{
    static SBoneBlock pose;
    pose.boneCount = SBoneBlock::kMaxBones;
    for (int b = 0; b < SBoneBlock::kMaxBones; ++b) {
        const float a = 0.05f * b;
        pose.positions[b] = CVector3(0.1f * b, -0.2f * b, 0.3f);
        // The half-angle form of a turn by a about the y axis, which gives the unit quaternion
        // that rotate needs. Bone 20 has a = 1, so s is about 0.479 and c about 0.878.
        const float s = std::sin(a / 2), c = std::cos(a / 2);
        pose.rotations[b] = CVector4(0.0f, s, 0.0f, c);
    }
    return &pose;
}

// Layout per vertex: position in 0 to 2, normal in 3 to 5, texture coordinates in 6 and 7, bone
// index in 8. With 13 floats, two pairs of weight and bone index follow.
std::vector<float> makeVertices(int floats)
{
    std::vector<float> v(static_cast<size_t>(kVertices) * floats);
    for (int i = 0; i < kVertices; ++i) {
        float* p = &v[static_cast<size_t>(i) * floats];
        for (int k = 0; k < 6; ++k)
            p[k] = 0.001f * i + k;
        p[6] = 0.5f;
        p[7] = 0.25f;
        p[8] = static_cast<float>(i % 60);
        if (floats == 13) {
            // Just the second and third weights are stored; the first bone gets the rest, here
            // 0.5. The offsets 7 and 13 keep the three bones distinct: vertex 55 uses bones 55, 2
            // and 8.
            p[9] = 0.25f;
            p[10] = static_cast<float>((i + 7) % 60);
            p[11] = 0.25f;
            p[12] = static_cast<float>((i + 13) % 60);
        }
    }
    return v;
}

// v' = v + 2w (q x v) + 2 q x (q x v), the rotation of the flat loop.
inline void rotate(const CVector4& q, const float* v, float* out)
{
    // t = 2 (q x v) serves both terms, w * t and q x t. The result is a pure rotation only for a
    // unit q. Turning (1, 0, 0) about y by a gives (cos a, 0, -sin a).
    const float tx = 2 * (q.y * v[2] - q.z * v[1]);
    const float ty = 2 * (q.z * v[0] - q.x * v[2]);
    const float tz = 2 * (q.x * v[1] - q.y * v[0]);
    out[0] = v[0] + q.w * tx + (q.y * tz - q.z * ty);
    out[1] = v[1] + q.w * ty + (q.z * tx - q.x * tz);
    out[2] = v[2] + q.w * tz + (q.x * ty - q.y * tx);
}

void flatOneBone(const SBoneBlock& pose, const float* in, float* out)
{
    for (int i = 0; i < kVertices; ++i, in += 9, out += 8) {
        const int b = static_cast<int>(in[8]);
        rotate(pose.rotations[b], in, out);
        out[0] += pose.positions[b].x;
        out[1] += pose.positions[b].y;
        out[2] += pose.positions[b].z;
        // A normal is a direction, so it takes the rotation but not the bone's position.
        rotate(pose.rotations[b], in + 3, out + 3);
        out[6] = in[6];
        out[7] = in[7];
    }
}

void flatWeighted(const SBoneBlock& pose, const float* in, float* out)
{
    for (int i = 0; i < kVertices; ++i, in += 13, out += 8) {
        const float w[3] = {1 - in[9] - in[11], in[9], in[11]};
        const int bones[3] = {static_cast<int>(in[8]), static_cast<int>(in[10]), static_cast<int>(in[12])};
        float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            float rp[3], rn[3];
            rotate(pose.rotations[bones[k]], in, rp);
            rotate(pose.rotations[bones[k]], in + 3, rn);
            // The bone's position is added before weighting, so p becomes the weighted mean of
            // three fully transformed points.
            p[0] += w[k] * (rp[0] + pose.positions[bones[k]].x);
            p[1] += w[k] * (rp[1] + pose.positions[bones[k]].y);
            p[2] += w[k] * (rp[2] + pose.positions[bones[k]].z);
            for (int c = 0; c < 3; ++c)
                n[c] += w[k] * rn[c];
        }
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Blending differently rotated normals changes their length, so the sum is scaled back to
        // 1. A sum close to zero stays unscaled, which avoids a division by zero.
        const float s = length >= 0.00001f ? 1 / length : 1;
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = n[0] * s;
        out[4] = n[1] * s;
        out[5] = n[2] * s;
        out[6] = in[6];
        out[7] = in[7];
    }
}

void runFilter(benchmark::State& state, bool weightedInput)
{
    const int floats = weightedInput ? 13 : 9;
    const std::vector<float> input = makeVertices(floats);
    std::vector<float> out(static_cast<size_t>(kVertices) * 8), reference(out.size());
    SBoneBlock* pose = makePose();
    qel_refptr<CBonePose> holder = new CBonePose;
    std::memcpy(&holder->bones, pose, sizeof(SBoneBlock));
    scenemanager::PaintState paint;
    // The pose has to be attached before setupInstance receives the paint state. The pointer is
    // raw, so holder must outlive the filter's use of it.
    paint.instanceObject = holder.get();
    qel_refptr<frShaderInterface> filter;
    if (weightedInput)
        filter = new LightModelTexture_Shader2(3);
    else
        filter = new LightModelTextureLightMap_Shader;
    filter->setupInstance(CMatrix(), CMatrix(), &paint, nullptr);
    // The filter steps by its own sizes while the flat loops step by 9 or 13 floats in and 8 out.
    // Both must agree, 36 or 52 bytes in and 32 out, for the comparison below to pair the same
    // values.
    const int inSize = filter->getInputVertexSize(), outSize = filter->getOutputVertexSize();

    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            const auto* in = reinterpret_cast<const uint8_t*>(input.data());
            auto* o = reinterpret_cast<uint8_t*>(out.data());
            for (int i = 0; i < kVertices; ++i)
                filter->filterVertices(in + static_cast<size_t>(i) * inSize, o + static_cast<size_t>(i) * outSize);
        });
        timer.ref += PairTimer::time([&] {
            if (weightedInput)
                flatWeighted(holder->bones, input.data(), reference.data());
            else
                flatOneBone(holder->bones, input.data(), reference.data());
        });
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(reference.data());
    }
    double worst = 0;
    // Checked once after timing, over all eight output floats of each vertex, so a ratio only
    // stands when both sides did the same work.
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::fmax(worst, std::fabs(out[i] - reference[i]));
    if (worst > 1e-3)
        state.SkipWithError("the filter and the flat loop disagree");
    timer.report(state, kVertices);
}

void BM_SkinFilter36(benchmark::State& state) { runFilter(state, false); }
void BM_SkinFilter52(benchmark::State& state) { runFilter(state, true); }
BENCHMARK(BM_SkinFilter36)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinFilter52)->Unit(benchmark::kMicrosecond);

} // namespace
