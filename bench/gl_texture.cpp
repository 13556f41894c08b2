// Texture upload cost per stage: a bitmap's pixels become an OpenGL texture
// through format conversion, power-of-two scaling, the row flip, glTexImage2D
// and the mip chain. Each stage is timed on its own, then the whole re-upload
// of a dirty CGLBitmap at its bind. The reference does the same work the way
// one writes it by hand: one pass over the source bytes that swizzles to the
// upload format, scales bilinearly to the power-of-two size (the same pixel
// centres as ours) and writes the rows bottom first, then the same mip chain
// by gluBuild2DMipmaps. A bare glTexImage2D of ready pixels is reported as
// bare_teximage_ns. Reported: ours_ns, ref_ns and ratio = ref / ours (above
// 1: ours is faster).
//
// Needs a display (Xvfb will do); without one the benchmark stops with an
// error message.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "gl/GLApi.h"
#include "gl/GLTestWindow.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureFormat.h"
#include "software/BinBitmap.h"

namespace {

qel_refptr<CQelBitmap> adopt(CQelBitmap* b)
{
    qel_refptr<CQelBitmap> held(b);
    if (b)
        b->decRef();
    return held;
}

void fillPattern(CQelBitmap& b)
{
    CBitmapLock lk;
    b.lock(lk);
    std::vector<CVector4> row(static_cast<size_t>(lk.width));
    for (int y = 0; y < lk.height; ++y) {
        for (int x = 0; x < lk.width; ++x)
            row[x] = CVector4(float(x % 17) / 16.0f, float(y % 13) / 12.0f, float((x + y) % 7) / 6.0f, 1.0f);
        writePixelSpan(lk, row.data(), y, 0, lk.width, 0);
    }
    b.unlock(lk);
}

void flipRows(CQelBitmap& b)
{
    CBitmapLock lk;
    b.lock(lk);
    std::vector<uint8_t> tmp(static_cast<size_t>(lk.rowSize));
    for (int i = 0; i < lk.height / 2; ++i) {
        uint8_t* a = lk.data + static_cast<size_t>(i) * lk.rowSize;
        uint8_t* c = lk.data + static_cast<size_t>(lk.height - 1 - i) * lk.rowSize;
        std::memcpy(tmp.data(), a, tmp.size());
        std::memcpy(a, c, tmp.size());
        std::memcpy(c, tmp.data(), tmp.size());
    }
    b.unlock(lk);
}

// The reference's pass: source bytes of format 2 (B, G, R) or 3 (R, G, B, A)
// to the upload layout (R, G, B or R, G, B, A), scaled to tw x th with
// bilinear weights at pixel centres, rows bottom first.
void plainUploadCopy(const uint8_t* src, int w, int h, int format, int tw, int th, std::vector<uint8_t>& out)
{
    const int inBytes = format == 3 ? 4 : 3;
    const int outBytes = inBytes;
    static const int kRGBA[4] = {0, 1, 2, 3}, kBGR[4] = {2, 1, 0, 3};
    const int* order = format == 3 ? kRGBA : kBGR;
    out.resize(size_t(tw) * th * outBytes);
    if (tw == w && th == h) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = src + size_t(y) * w * inBytes;
            uint8_t* d = out.data() + size_t(h - 1 - y) * tw * outBytes;
            for (int x = 0; x < w; ++x, s += inBytes, d += outBytes)
                for (int c = 0; c < outBytes; ++c)
                    d[c] = s[order[c]];
        }
        return;
    }
    struct Tap {
        int i0, i1;
        float f;
    };
    auto taps = [](int from, int to) {
        std::vector<Tap> t(static_cast<size_t>(to));
        const double scale = double(from) / to;
        for (int i = 0; i < to; ++i) {
            const double p = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(from - 1));
            const int i0 = static_cast<int>(p);
            t[size_t(i)] = {i0, std::min(i0 + 1, from - 1), static_cast<float>(p - i0)};
        }
        return t;
    };
    const std::vector<Tap> xs = taps(w, tw), ys = taps(h, th);
    for (int y = 0; y < th; ++y) {
        const Tap& ty = ys[size_t(y)];
        const uint8_t* r0 = src + size_t(ty.i0) * w * inBytes;
        const uint8_t* r1 = src + size_t(ty.i1) * w * inBytes;
        uint8_t* d = out.data() + size_t(th - 1 - y) * tw * outBytes;
        for (int x = 0; x < tw; ++x, d += outBytes) {
            const Tap& tx = xs[size_t(x)];
            const uint8_t* a = r0 + tx.i0 * inBytes;
            const uint8_t* b = r0 + tx.i1 * inBytes;
            const uint8_t* c = r1 + tx.i0 * inBytes;
            const uint8_t* e = r1 + tx.i1 * inBytes;
            for (int k = 0; k < outBytes; ++k) {
                const int ch = order[k];
                const float top = a[ch] + (b[ch] - a[ch]) * tx.f;
                const float bottom = c[ch] + (e[ch] - c[ch]) * tx.f;
                d[k] = static_cast<uint8_t>(top + (bottom - top) * ty.f + 0.5f);
            }
        }
    }
}

// Arguments: width, height, source format code.
void BM_TextureUploadStages(benchmark::State& state)
{
    if (!openBenchGLWindow(state))
        return;
    QuietLog quiet;
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int format = static_cast<int>(state.range(2));
    const SGLUploadFormat upload = getGLUploadFormat(format);
    const int tw = textureSize(w), th = textureSize(h);

    qel_refptr<CBinBitmap> source(new CBinBitmap());
    source->setSize(w, h, format);
    fillPattern(*source);
    qel_refptr<CGLBitmap> bitmap(new CGLBitmap());
    bitmap->setSize(w, h, format);
    fillPattern(*bitmap);

    GLuint scratch = 0;
    glGenTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D, scratch);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> ready(static_cast<size_t>(tw) * th * 4, 0x80);
    std::vector<uint8_t> plain;
    // The reference reads the pixels as they were filled: at the texture's
    // own size the stages' conversions hand back the source itself, whose
    // rows the flip stage then turns in place.
    std::vector<uint8_t> pristine;
    {
        CBitmapLock lk;
        source->lock(lk);
        pristine.assign(lk.data, lk.data + static_cast<size_t>(lk.rowSize) * lk.height);
        source->unlock(lk);
    }
    const uint8_t* sourceBytes = pristine.data();

    double convert = 0, scale = 0, flip = 0, teximage = 0, mipmaps = 0, bare = 0;
    PairTimer timer;
    for (auto _ : state) {
        qel_refptr<CQelBitmap> converted, scaled;
        convert += PairTimer::time([&] { converted = adopt(source->createNewFormat(w, h, upload.copyFormat)); });
        scale += PairTimer::time([&] { scaled = adopt(converted->createNewFormat(tw, th, upload.copyFormat)); });
        flip += PairTimer::time([&] { flipRows(*scaled); });
        CBitmapLock lk;
        scaled->lock(lk);
        teximage += PairTimer::time([&] {
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(upload.storage.internalFormat), tw, th, 0,
                         upload.pixelFormat, upload.pixelType, lk.data);
            glFinish();
        });
        mipmaps += PairTimer::time([&] {
            gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(upload.storage.internalFormat), tw, th,
                              upload.pixelFormat, upload.pixelType, lk.data);
            glFinish();
        });
        scaled->unlock(lk);

        // The whole path: a dirty bitmap re-uploaded at its bind.
        CBitmapLock touch;
        bitmap->lock(touch);
        bitmap->unlock(touch);
        timer.ours += PairTimer::time([&] {
            bitmap->bind();
            glFinish();
        });
        glBindTexture(GL_TEXTURE_2D, scratch);
        timer.ref += PairTimer::time([&] {
            plainUploadCopy(sourceBytes, w, h, format, tw, th, plain);
            gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(upload.storage.internalFormat), tw, th,
                              upload.pixelFormat, upload.pixelType, plain.data());
            glFinish();
        });
        bare += PairTimer::time([&] {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tw, th, 0, GL_RGBA, GL_UNSIGNED_BYTE, ready.data());
            glFinish();
        });
    }
    // Both sides uploaded the same picture: level 0 of our texture and of the
    // reference's, read back as RGBA, at the same size and within the
    // rounding of the bilinear scale.
    const auto levelZero = [&](GLuint name, std::vector<uint8_t>& pixels) {
        glBindTexture(GL_TEXTURE_2D, name);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        if (width != tw || height != th)
            return false;
        pixels.assign(static_cast<size_t>(tw) * th * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return true;
    };
    std::vector<uint8_t> oursPixels, refPixels;
    // (The bare upload last filled the scratch texture: the reference's
    // upload once more, untimed.)
    glBindTexture(GL_TEXTURE_2D, scratch);
    plainUploadCopy(sourceBytes, w, h, format, tw, th, plain);
    gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(upload.storage.internalFormat), tw, th, upload.pixelFormat,
                      upload.pixelType, plain.data());
    const bool oursRead = levelZero(bitmap->bindAndGetName(), oursPixels);
    const bool refRead = levelZero(scratch, refPixels);
    int largest = 0;
    for (size_t i = 0; oursRead && refRead && i < oursPixels.size(); ++i)
        largest = std::max(largest, std::abs(int(oursPixels[i]) - int(refPixels[i])));
    state.counters["largest_difference"] = largest;
    if (!oursRead || !refRead || largest > 2) {
        state.SkipWithError("our texture and the reference's hold other sizes or pictures");
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glDeleteTextures(1, &scratch);
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["convert_ns"] = convert / n;
    state.counters["scale_ns"] = scale / n;
    state.counters["flip_ns"] = flip / n;
    state.counters["teximage_ns"] = teximage / n;
    state.counters["glu_mipmaps_ns"] = mipmaps / n;
    state.counters["bare_teximage_ns"] = bare / n;
    timer.report(state, 1.0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDeleteTextures(1, &scratch);
}

BENCHMARK(BM_TextureUploadStages)
    ->Args({300, 200, 3})
    ->Args({256, 256, 3})
    ->Args({1000, 700, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
