// Fuzz target: particle effect data (NetParticleEffectData) as content and
// mods hand it over, every field any value. The record drives a
// ParticleEffect painted at ages from the input through a sprite mesh into
// the deferred painter, and a free-particle class that emits, updates with
// any time steps and paints; the painter then sorts and streams what it
// stored. Nothing may read or write outside the store, the batch or the
// trail buffer, no arithmetic may be undefined and no loop may run away.
//
// Input: 4 control bytes (ages, steps, emission count, class index), then
// the record's fields in declaration order (floats and integers as 4 bytes
// little-endian, flags as 1 byte).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "particles/DeferredMaterial.h"
#include "particles/DeferredPainter.h"
#include "particles/FreeParticles.h"
#include "particles/SpriteEffects.h"
#include "port/SystemPort.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    template <class T>
    void take(T& out)
    {
        if (at + sizeof(T) > size)
            return;
        std::memcpy(&out, data + at, sizeof(T));
        at += sizeof(T);
    }
    void flag(bool& out)
    {
        if (at < size)
            out = (data[at++] & 1) != 0;
    }
    void floats(float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            take(out[i]);
    }
    void vector(CVector3& v)
    {
        take(v.x);
        take(v.y);
        take(v.z);
    }
};

NetParticleEffectData readRecord(Reader& r)
{
    NetParticleEffectData d;
    r.vector(d.Size);
    r.floats(d.ParticleSize, 4);
    r.floats(d.ParticleSpeed, 2);
    r.floats(d.RandomAcceleration, 2);
    r.floats(d.LifeTime, 2);
    r.floats(d.Reserved, 2);
    r.floats(d.RotationSpeed, 2);
    r.floats(d.Alpha, 2);
    r.floats(d.ParticleCount, 2);
    r.floats(d.OpenRadius, 2);
    r.floats(d.FirstImage, 2);
    r.flag(d.Quadratic);
    r.take(d.Disturbance);
    r.take(d.DisturbanceFactor);
    r.take(d.Orientation);
    r.flag(d.Collision);
    r.take(d.Images[0]);
    r.take(d.Images[1]);
    r.floats(d.UVRect, 4);
    r.vector(d.Gravity);
    r.take(d.AffectByWind);
    r.take(d.DecreaseSizeTime);
    r.take(d.FadeOutTime);
    r.take(d.FadeInTime);
    r.flag(d.UseLine);
    r.take(d.TrailSteps);
    r.take(d.TrailTimeLength);
    r.flag(d.UseMaxHeight);
    r.take(d.MaxHeight);
    r.take(d.MaxSpeed);
    r.take(d.CreationRadius);
    r.flag(d.Physic);
    r.take(d.TextureIndices);
    return d;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    Reader r{data + 4, size - 4};
    const NetParticleEffectData d = readRecord(r);

    // No canvas: the batches are built and handed on, nothing is rasterised.
    scenemanager::SystemPort port(nullptr, nullptr, nullptr);
    port.selectMatrixStack(scenemanager::SystemPort::kViewStack);
    port.translate(0.0f, 0.0f, -10.0f);
    port.computeCameraFrame();

    qel_refptr<scenemanager::Shader> shader = port.createShader();
    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(24, 3);
    layout->push(0, 3, 0);
    layout->push(5, 2, 0);
    layout->push(2, 4, 1);
    layout->finish();
    shader->setVertexDescription(layout.get());
    qel_refptr<frShaderInterface> face = new frShaderInterface();
    shader->setShaderInterface(0, face.get());
    qel_refptr<scenemanager::PixelMaterial> material = port.createMaterial(shader.get(), nullptr, 0);

    // The sprite effect at ages chosen by the input.
    qel_refptr<ParticleEffect> effect = new ParticleEffect(d.Size);
    effect->parameters() = d;
    qel_refptr<scenemanager::SpriteMesh> mesh = new scenemanager::SpriteMesh(
        &port, material.get(), 1.0f, d.Images[0], d.Images[1], 0,
        CVector4(d.UVRect[0], d.UVRect[1], d.UVRect[2], d.UVRect[3]), effect.get());
    qel_refptr<scenemanager::SceneInstance> instance = mesh->createInstance(TMeshDescription{});
    auto* sprite = static_cast<scenemanager::SpriteInstance*>(instance.get());
    sprite->setSize(d.Size.x, d.Size.y, d.Gravity);
    scenemanager::DeferredPainter* painter = port.getDeferredPainter();
    const double ages[4] = {0.0, double(d.LifeTime[1]), double(data[0]) / 16.0, double(d.TrailTimeLength)};
    for (double age : ages) {
        painter->reset();
        port.setTime(age);
        mesh->paint(instance.get(), scenemanager::kPaintDeferred);
        painter->paint();
    }

    // Free particles of the record's class.
    qel_refptr<scenemanager::Free_ParticleMeshContainer> free = new scenemanager::Free_ParticleMeshContainer(&port);
    const int32_t index = free->addClass(free->createClass(material.get(), d));
    const int32_t chosen = (data[3] & 0x80) ? int32_t(int8_t(data[3])) : index;
    const int emissions = data[2] * 4;
    for (int i = 0; i < emissions; ++i)
        free->emit(CVector3(0, 0, 0), d.Gravity, chosen);
    for (int s = 0; s < (data[1] & 7); ++s) {
        const double steps[4] = {0.016, double(d.FadeInTime), double(d.LifeTime[0]), -1.0};
        free->update(steps[s % 4]);
        painter->reset();
        free->paint(nullptr, 0);
        free->paint(sprite, 0);
        painter->paint();
    }
    port.setMaterialState(nullptr, true);
    return 0;
}
