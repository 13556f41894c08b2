// spritegen: draws the crosshairs and the particle sheets (SpriteLayout.h).
//
//   spritegen <game folder>
//
// writes "hud/crosshairs1.png", the sheets below "material/sprites/" and the
// sprite materials below "sprite/" of the game folder, each through a
// temporary file; the same on every run. The materials are written by the
// engine's own material writer (CMaterial::write), so the game reads them
// as it reads every material file.
#include "SpriteLayout.h"
#include "common/FileReplace.h"
#include "common/FreeImageSave.h"
#include "common/ToolArguments.h"

#include <FreeImage.h>

#include "bitmap/QelBitmap.h"
#include "core/QelOB.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "io/MemoryStream.h"
#include "resource/BitmapReference.h"
#include "text/TextConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char* const kUsage = "usage: spritegen <game folder>\n"
                           "Draws the crosshairs and the particle sprites into the game folder.\n";

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Picture {
    int width, height;
    std::vector<Rgba> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}
    Rgba& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Writes the picture; as a .jpg the colour only (or, with alphaOnly, the
// alpha as grey).
bool save(const Picture& p, const std::string& path, bool jpeg, bool alphaOnly)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    FIBITMAP* bitmap = FreeImage_Allocate(p.width, p.height, jpeg ? 24 : 32);
    if (!bitmap)
        return false;
    const int step = jpeg ? 3 : 4;
    for (int y = 0; y < p.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, p.height - 1 - y); // stored bottom-up
        for (int x = 0; x < p.width; ++x) {
            const Rgba& c = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
            BYTE* d = row + x * step;
            d[FI_RGBA_RED] = alphaOnly ? c.a : c.r;
            d[FI_RGBA_GREEN] = alphaOnly ? c.a : c.g;
            d[FI_RGBA_BLUE] = alphaOnly ? c.a : c.b;
            if (!jpeg)
                d[FI_RGBA_ALPHA] = c.a;
        }
    }
    const bool ok = jpeg ? saveImageReplacing(bitmap, FIF_JPEG, JPEG_QUALITYSUPERB, path)
                         : saveImageReplacing(bitmap, FIF_PNG, PNG_Z_BEST_COMPRESSION, path);
    FreeImage_Unload(bitmap);
    return ok;
}

// White glyphs with a dark rim on a transparent picture.
Picture crosshairs()
{
    Picture p(spritegen::kCrosshairImageSize, spritegen::kCrosshairImageSize);
    const auto plot = [&](const spritegen::Cell& cell, auto inside) {
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x) {
                const float fx = float(x) + 0.5f - float(cell.width) / 2, fy = float(y) + 0.5f - float(cell.height) / 2;
                const int v = inside(fx, fy); // 2 glyph, 1 rim, 0 nothing
                if (v)
                    p.at(cell.x + x, cell.y + y) = v == 2 ? Rgba{255, 255, 255, 230} : Rgba{20, 20, 20, 160};
            }
    };
    // A cross with an open middle.
    plot(spritegen::kCrosshairs[0], [](float x, float y) {
        const float ax = std::fabs(x), ay = std::fabs(y);
        const auto arm = [](float along, float across, float grow) {
            return across <= 1.0f + grow && along >= 3.0f - grow && along <= 10.0f + grow;
        };
        if (arm(ax, ay, 0) || arm(ay, ax, 0))
            return 2;
        if (arm(ax, ay, 1) || arm(ay, ax, 1))
            return 1;
        return 0;
    });
    // A ring round a dot.
    plot(spritegen::kCrosshairs[1], [](float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        if (r <= 1.5f || (r >= 5.0f && r <= 7.0f))
            return 2;
        if (r <= 2.5f || (r >= 4.0f && r <= 8.0f))
            return 1;
        return 0;
    });
    return p;
}

// A sheet of frames, each drawn by frame(k, u, v) with u, v in -1..1 over
// its cell.
template <class Frame>
Picture sheet(const spritegen::Sheet& s, Frame frame)
{
    Picture p(s.size, s.size);
    const int cell = s.size / s.frames;
    for (int y = 0; y < s.size; ++y)
        for (int x = 0; x < s.size; ++x) {
            const int k = (y / cell) * s.frames + x / cell;
            const float u = (float(x % cell) + 0.5f) / float(cell) * 2 - 1;
            const float v = (float(y % cell) + 0.5f) / float(cell) * 2 - 1;
            p.at(x, y) = frame(k, u, v);
        }
    return p;
}

// A flame tongue that rises and flickers over the sixteen frames: white
// yellow at its root, orange to red toward its edge, gone well inside the
// cell's border.
Rgba flame(int k, float u, float v)
{
    const float t = float(k) / 16.0f;
    const float sway = 0.12f * std::sin(t * 6.2831853f * 2);
    const float top = 0.55f + 0.2f * std::sin(t * 6.2831853f + 1.0f);
    // v grows downward: the root sits low in the cell, the tip rises.
    const float dy = v - 0.3f;
    const float height = dy < 0 ? top + 0.25f : 0.45f;
    const float width = 0.45f * (dy < 0 ? 1 + dy / (top + 0.3f) : 1.0f) + 0.05f;
    const float dx = u - sway * (dy < 0 ? -dy : 0);
    const float d = std::sqrt((dx / width) * (dx / width) + (dy / height) * (dy / height));
    const float i = std::pow(std::clamp(1 - d, 0.0f, 1.0f), 1.2f);
    return Rgba{byte(2.2f * i), byte(1.5f * i * i + 0.1f * i), byte(1.2f * i * i * i), byte(std::min(1.0f, 1.8f * i))};
}

// Soft round motes of growing size and falling brightness.
Rgba mote(int k, float u, float v)
{
    const float radius = 0.35f + 0.5f * float(k % 8) / 7.0f;
    const float d = std::sqrt(u * u + v * v) / radius;
    const float i = std::clamp(1 - d, 0.0f, 1.0f);
    const float light = 1.0f - 0.4f * float(k / 8) / 7.0f;
    return Rgba{byte(light), byte(light), byte(light * 0.95f), byte(i * i * (3 - 2 * i))};
}

// Four leaves: green, yellow green, brown and red, each an almond with a
// darker midrib, turned a little differently.
Rgba leaf(int k, float u, float v)
{
    static const float colours[4][3] = {{0.25f, 0.55f, 0.15f}, {0.55f, 0.65f, 0.2f}, {0.55f, 0.35f, 0.15f}, {0.7f, 0.25f, 0.12f}};
    const float a = 0.5f + 0.3f * float(k);
    const float x = u * std::cos(a) + v * std::sin(a), y = -u * std::sin(a) + v * std::cos(a);
    const float half = 0.32f * (1 - x * x / 0.7f);
    if (std::fabs(x) > 0.83f || half <= 0 || std::fabs(y) > half)
        return Rgba{};
    const float edge = std::clamp((half - std::fabs(y)) * 40.0f, 0.0f, 1.0f);
    const float rib = std::fabs(y) < 0.015f ? 0.7f : 1.0f;
    const float* c = colours[k % 4];
    return Rgba{byte(c[0] * rib), byte(c[1] * rib), byte(c[2] * rib), byte(edge)};
}

// The colour and cover of a sprite material at (u, v), both -1 .. 1 from
// the centre.
Rgba spriteTexel(const spritegen::SpriteMaterial& m, float u, float v)
{
    const float d = std::sqrt(u * u + v * v);
    float a = 0, light = 1;
    switch (m.shape) {
    case spritegen::SpriteShape::glow: {
        const float i = std::clamp(1 - d / 0.9f, 0.0f, 1.0f);
        a = i * i;
        break;
    }
    case spritegen::SpriteShape::point: {
        const float i = std::clamp((0.8f - d) / 0.3f, 0.0f, 1.0f);
        a = i * i * (3 - 2 * i);
        break;
    }
    case spritegen::SpriteShape::hole: {
        // A dark core in a grey, torn ring.
        const float ring = std::clamp((0.85f - d) / 0.15f, 0.0f, 1.0f);
        a = ring * ring * (3 - 2 * ring);
        light = d < 0.35f ? 1.0f : 4.0f + 2.0f * std::sin(std::atan2(v, u) * 7.0f);
        break;
    }
    }
    return Rgba{byte(m.r * light), byte(m.g * light), byte(m.b * light), byte(a)};
}

// The material's id: from its name, so two runs write the same bytes.
SCode spriteMaterialCode(const char* name)
{
    uint8_t bytes[16] = {0x53, 0x50, 0x52, 0x54}; // "SPRT"
    uint32_t h = 2166136261u;
    for (const char* c = name; *c; ++c)
        h = (h ^ uint8_t(*c)) * 16777619u;
    for (int i = 4; i < 16; ++i) {
        h = h * 1103515245u + 12345u;
        bytes[i] = uint8_t(h >> 24);
    }
    return SCode::fromBytes(bytes);
}

bool writeSpriteMaterial(C3DEngine* engine, const spritegen::SpriteMaterial& m, const std::string& path)
{
    qel_refptr<CMaterial> material(engine->createMaterial());
    if (!material)
        return false;
    material->setName(fromUtf8(m.name));
    material->setId(spriteMaterialCode(m.name));
    material->flags = 1 | CMaterial::FlagEmbeddedPixels;
    CSimpleTexture* texture = material->getOrCreateTexture(CQelString(u"TEXTURE"));
    texture->format = 5; // with alpha
    texture->widthTexels = m.size;
    texture->heightTexels = m.size;
    texture->wrapS = texture->wrapT = false;
    material->createTextureBitmap(texture);
    CQelBitmap* bitmap = texture->getBitmap() ? texture->getBitmap()->getBitmap() : nullptr;
    if (!bitmap)
        return false;
    CBitmapLock lock;
    bitmap->lock(lock);
    if (!lock.data)
        return false;
    for (int y = 0; y < m.size; ++y)
        for (int x = 0; x < m.size; ++x) {
            const float u = (float(x) + 0.5f) / float(m.size) * 2 - 1, v = (float(y) + 0.5f) / float(m.size) * 2 - 1;
            const Rgba c = spriteTexel(m, u, v);
            lock.setPixel(x, y, CVector4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
        }
    bitmap->unlock(lock);
    material->updateTransparency();
    qel_refptr<CMemoryStream> out(new CMemoryStream());
    out->writeInt(CMaterial::kNewestVersion);
    if (material->write(out.get(), 0, CMaterial::kNewestVersion) != 0)
        return false;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return writeFileReplacing(path, out->getData(), size_t(out->getSize()));
}

} // namespace

int main(int argc, char** argv)
{
    if (const int end = toolargs::checkCommandLine(argc, argv, "spritegen", kUsage, 1); end >= 0)
        return end;
    const std::string folder = argv[1];
    FreeImage_Initialise(FALSE);
    const Picture flames = sheet(spritegen::kFlames, flame);
    struct Output {
        const char* name;
        const Picture* picture;
        bool jpeg, alpha;
    };
    const Picture cross = crosshairs();
    const Picture motes = sheet(spritegen::kBasicParticles, mote);
    const Picture leaves = sheet(spritegen::kLeaves, leaf);
    int rc = 0;
    for (const Output& o : {Output{spritegen::kCrosshairImage, &cross, false, false},
                            Output{spritegen::kFlames.image, &flames, true, false},
                            Output{spritegen::kFlames.alphaImage, &flames, true, true},
                            Output{spritegen::kBasicParticles.image, &motes, false, false},
                            Output{spritegen::kLeaves.image, &leaves, false, false}})
        if (!save(*o.picture, folder + "/" + o.name, o.jpeg, o.alpha)) {
            std::fprintf(stderr, "spritegen: cannot write %s/%s\n", folder.c_str(), o.name);
            rc = 1;
        }
    FreeImage_DeInitialise();
    {
        qel_refptr<C3DEngine> engine(new C3DEngine(nullptr));
        for (const spritegen::SpriteMaterial& m : spritegen::kSpriteMaterials)
            if (!writeSpriteMaterial(engine.get(), m, folder + "/" + m.file)) {
                std::fprintf(stderr, "spritegen: cannot write %s/%s\n", folder.c_str(), m.file);
                rc = 1;
            }
    }
    return rc;
}
