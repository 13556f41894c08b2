#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "core/Random.h"
#include "gl/GLApi.h"
#include "gl/GLTestContext.h"
#include "gl/ScreenRectangle.h"
#include "software/BinBitmap.h"
#include "software/BinDrawer.h"
#include "software/SoftwareRenderer.h"

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr double kFocal = 1.5; // cotangent of half the vertical field of view

// View-space x, y, z and the texture coordinates u, v.
using ViewVertex = std::array<double, 5>;

// What a ray through a pixel centre finds: the ray tracer below is the
// reference, independent of the pipeline's clipping and edge walking.
struct RayHit {
    int coverage = 0; // 0 outside, 1 inside, -1 within the 1/16-pixel snapping of an edge
    double u = 0.0, v = 0.0;
};

struct RayTracer {
    ViewVertex v[3];
    bool nearClip = true;

    // Inside test and barycentric coordinates of the ray through screen (sx, sy).
    bool hit(double sx, double sy, double bary[3]) const
    {
        const double aspect = static_cast<double>(kWidth) / kHeight;
        const double ndcX = (sx - kWidth / 2.0) / (kWidth / 2.0);
        const double ndcY = -(sy - kHeight / 2.0) / (kHeight / 2.0);
        const double d[3] = {ndcX * aspect / kFocal, ndcY / kFocal, -1.0};
        double e1[3], e2[3], n[3];
        for (int k = 0; k < 3; ++k) {
            e1[k] = v[1][k] - v[0][k];
            e2[k] = v[2][k] - v[0][k];
        }
        n[0] = e1[1] * e2[2] - e1[2] * e2[1];
        n[1] = e1[2] * e2[0] - e1[0] * e2[2];
        n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        const double denominator = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
        if (std::fabs(denominator) < 1e-12)
            return false;
        const double t = (n[0] * v[0][0] + n[1] * v[0][1] + n[2] * v[0][2]) / denominator;
        if (t <= 0.0)
            return false;
        const double q[3] = {t * d[0], t * d[1], t * d[2]};
        if (nearClip && q[2] > -1.0)
            return false;
        const double area = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        for (int i = 0; i < 3; ++i) {
            const ViewVertex& a = v[(i + 1) % 3];
            const ViewVertex& b = v[(i + 2) % 3];
            double ea[3], eb[3];
            for (int k = 0; k < 3; ++k) {
                ea[k] = a[k] - q[k];
                eb[k] = b[k] - q[k];
            }
            const double c[3] = {ea[1] * eb[2] - ea[2] * eb[1], ea[2] * eb[0] - ea[0] * eb[2],
                                 ea[0] * eb[1] - ea[1] * eb[0]};
            bary[i] = (c[0] * n[0] + c[1] * n[1] + c[2] * n[2]) / area;
            if (bary[i] < 0.0)
                return false;
        }
        return true;
    }

    RayHit at(int px, int py) const
    {
        RayHit h;
        double bary[3];
        const bool centre = hit(px, py, bary);
        // The rasteriser snaps vertices to 1/16 pixel (truncating x and y),
        // which moves an edge by up to 1/16 x sqrt(2) pixel.
        const double e = 0.095;
        const double offsets[8][2] = {{e, 0}, {-e, 0}, {0, e}, {0, -e}, {e, e}, {-e, e}, {e, -e}, {-e, -e}};
        for (const auto& o : offsets) {
            double unused[3];
            if (hit(px + o[0], py + o[1], unused) != centre) {
                h.coverage = -1;
                return h;
            }
        }
        if (!centre)
            return h;
        h.coverage = 1;
        h.u = bary[0] * v[0][3] + bary[1] * v[1][3] + bary[2] * v[2][3];
        h.v = bary[0] * v[0][4] + bary[1] * v[1][4] + bary[2] * v[2][4];
        return h;
    }
};

// An 8 x 8 texture of format 3 with smooth channels.
struct Texture {
    Texture()
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* t = &texels[(y * 8 + x) * 4];
                t[0] = static_cast<uint8_t>(x * 32);
                t[1] = static_cast<uint8_t>(y * 32);
                t[2] = static_cast<uint8_t>((x + y) * 16);
                t[3] = 255;
            }
    }
    // The sampler's rule: truncated texel position, wrapped, bilinear.
    double sample(double u, double v, int channel) const
    {
        const double X = u * 8, Y = v * 8;
        const double xi = std::trunc(X), yi = std::trunc(Y);
        const double fx = X - xi, fy = Y - yi;
        auto wrap = [](double i) { return static_cast<int>(((static_cast<long>(i) % 8) + 8) % 8); };
        const int x0 = wrap(xi), y0 = wrap(yi), x1 = (x0 + 1) % 8, y1 = (y0 + 1) % 8;
        auto c = [&](int x, int y) { return texels[(y * 8 + x) * 4 + channel] / 255.0; };
        const double top = (1 - fx) * c(x0, y0) + fx * c(x1, y0);
        const double bottom = (1 - fx) * c(x0, y1) + fx * c(x1, y1);
        return (1 - fy) * top + fy * bottom;
    }
    uint8_t texels[8 * 8 * 4];
};

ShaderInstruction op(int opcode, std::array<int, 4> d, std::array<int, 4> a)
{
    ShaderInstruction in;
    in.opcode = opcode;
    for (int k = 0; k < 4; ++k) {
        in.operand[0][k] = static_cast<int16_t>(d[k]);
        in.operand[1][k] = static_cast<int16_t>(a[k]);
    }
    return in;
}

// The pipeline drawing into a software bitmap with a depth buffer, through a
// pixel program that samples the texture at the two attributes (u, v).
// Format 3 (RGBA bytes) or 12 (RGBA floats).
struct PipelineRig {
    explicit PipelineRig(int format = 3) : renderer(&drawer), bytesPerPixel(format == 12 ? 16 : 4)
    {
        bitmap->setSize(kWidth, kHeight, format);
        bitmap->lock(lock);
        drawer.setSurface(lock.data, kWidth, kHeight, lock.rowSize, bytesPerPixel * 8, format);
        depth.assign(kWidth * kHeight, 0.0f);
        drawer.setDepthBuffer(depth.data(), kWidth);
        drawer.depthMode = 11;
        TextureSampler& s = drawer.samplers[0];
        s.pixels = texture.texels;
        s.width = s.height = 8;
        s.widthF = s.heightF = 8.0f;
        s.pitch = 32;
        s.format = 3;
        s.wrapBiasX = s.wrapBiasY = 8 * 1024;
        program[0] = op(aiTEX, {10, 11, 12, 13}, {0, 1, 0, 0});
        program[1] = op(aiReturnRGBA, {0, 0, 0, 0}, {10, 11, 12, 13});
        drawer.bindInstructions(program, 2);
        renderer.setViewport(0, 0, kWidth, kHeight);
        renderer.setVertexSize(6);
        const float aspect = static_cast<float>(kWidth) / kHeight;
        const float n = 0.5f, f = 2000.0f;
        const float projection[16] = {static_cast<float>(kFocal) / aspect, 0, 0, 0, 0, static_cast<float>(kFocal),
                                      0, 0, 0, 0, (f + n) / (n - f), 2 * f * n / (n - f), 0, 0, -1, 0};
        renderer.setProjectionMatrix(projection);
    }
    ~PipelineRig() { bitmap->unlock(lock); }

    // Draws the triangle in the given order.
    void draw(const ViewVertex (&v)[3], std::array<int, 3> order = {0, 1, 2})
    {
        float out[3][6];
        for (int i = 0; i < 3; ++i) {
            const ViewVertex& s = v[order[i]];
            const float f[6] = {static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2]), 0.0f,
                                static_cast<float>(s[3]), static_cast<float>(s[4])};
            std::memcpy(out[i], f, sizeof f);
        }
        renderer.drawTriangle(out[0], out[1], out[2]);
    }
    const uint8_t* pixel(int x, int y) const { return lock.data + y * lock.rowSize + x * bytesPerPixel; }
    // Channel k of a format-12 pixel.
    float floatPixel(int x, int y, int k) const
    {
        float f;
        std::memcpy(&f, pixel(x, y) + 4 * k, sizeof f);
        return f;
    }
    int writtenPixels() const
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                n += pixel(x, y)[3] != 0;
        return n;
    }
    int writtenRows() const
    {
        int rows = 0;
        for (int y = 0; y < kHeight; ++y) {
            bool any = false;
            for (int x = 0; x < kWidth; ++x)
                any = any || pixel(x, y)[3] != 0;
            rows += any;
        }
        return rows;
    }
    void clear()
    {
        std::memset(lock.data, 0, static_cast<size_t>(lock.rowSize) * kHeight);
        std::fill(depth.begin(), depth.end(), 0.0f);
    }

    qel_refptr<CBinBitmap> bitmap = new CBinBitmap();
    CBitmapLock lock;
    std::vector<float> depth;
    Texture texture;
    ShaderInstruction program[2];
    CBaseBinDrawer drawer;
    SoftwareRenderer renderer;
    int bytesPerPixel;
};

// Orders the triangle counter-clockwise on the screen (y downwards).
void makeCounterClockwise(ViewVertex (&v)[3])
{
    auto screen = [](const ViewVertex& p, double& x, double& y) {
        const double aspect = static_cast<double>(kWidth) / kHeight;
        x = p[0] * kFocal / aspect / -p[2] * (kWidth / 2.0) + kWidth / 2.0;
        y = -p[1] * kFocal / -p[2] * (kHeight / 2.0) + kHeight / 2.0;
    };
    double x[3], y[3];
    for (int i = 0; i < 3; ++i)
        screen(v[i], x[i], y[i]);
    if ((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]) > 0)
        std::swap(v[1], v[2]);
}

// Every pixel against the ray tracer: coverage exact away from the edges,
// colour within tolerance of the reference sample.
void expectMatchesRayTracer(const PipelineRig& rig, const ViewVertex (&v)[3], bool nearClip, int* covered)
{
    RayTracer tracer{{v[0], v[1], v[2]}, nearClip};
    int mismatches = 0;
    *covered = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            RayHit h = tracer.at(x, y);
            const uint8_t* p = rig.pixel(x, y);
            if (h.coverage < 0)
                continue;
            const bool drawn = p[3] != 0;
            if (drawn != (h.coverage == 1)) {
                if (++mismatches < 5) {
                    double bary[3] = {0, 0, 0};
                    tracer.hit(x, y, bary);
                    ADD_FAILURE() << "coverage differs at " << x << "," << y << " drawn " << drawn << " bary "
                                  << bary[0] << " " << bary[1] << " " << bary[2];
                }
                continue;
            }
            if (!drawn)
                continue;
            ++*covered;
            for (int k = 0; k < 3; ++k) {
                const double expected = rig.texture.sample(h.u, h.v, k) * 255.0;
                if (std::fabs(p[k] - expected) > 4.0 && ++mismatches < 5)
                    ADD_FAILURE() << "channel " << k << " at " << x << "," << y << ": " << int(p[k]) << " vs "
                                  << expected;
            }
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(SoftwarePipeline, TexturedTriangleClippedAtTheNearPlaneMatchesARayTracer)
{
    // One vertex lies between the camera and the near plane.
    ViewVertex v[3] = {{{-2.0, -1.2, -3.0, 0.0, 0.0}},
                       {{1.5, -0.9, -4.0, 1.0, 0.1}},
                       {{0.1, 0.25, -0.5, 0.4, 0.95}}};
    makeCounterClockwise(v);
    PipelineRig rig;
    rig.draw(v);
    int covered = 0;
    expectMatchesRayTracer(rig, v, true, &covered);
    EXPECT_GT(covered, 300);

    // The other winding draws nothing.
    PipelineRig reversed;
    reversed.draw(v, {0, 2, 1});
    EXPECT_EQ(reversed.writtenPixels(), 0);
}

TEST(SoftwarePipeline, TrianglesFarOutsideTheGuardBandAreClippedAtTheViewport)
{
    // Reaches thousands of pixels left of and below the viewport.
    ViewVertex v[3] = {{{-90.0, -0.5, -2.0, 0.0, 0.0}},
                       {{0.6, 40.0, -2.5, 0.8, 0.3}},
                       {{0.9, -0.6, -3.0, 0.2, 0.9}}};
    makeCounterClockwise(v);
    PipelineRig rig;
    rig.draw(v);
    int covered = 0;
    expectMatchesRayTracer(rig, v, true, &covered);
    EXPECT_GT(covered, 500);
}

TEST(SoftwarePipeline, NearAndFarRejection)
{
    struct Case {
        double z[3];
        bool draws;
        bool clippedAtNear;
    } cases[] = {
        {{-1.05, -0.5, -0.2}, false, false}, // wholly in front of the near distance
        {{-0.95, -5.0, -5.0}, true, false},  // drawn unclipped
        {{-0.5, -5.0, -5.0}, true, true},    // clipped at z = -1
        {{-1200.0, -1500.0, -1001.0}, false, false},
        {{-900.0, -1500.0, -1200.0}, true, false}, // crosses the far distance: drawn whole
    };
    for (const Case& c : cases) {
        const double s = -c.z[1] / 5.0;
        ViewVertex v[3] = {{{-0.3 * (-c.z[0]), -0.3 * (-c.z[0]), c.z[0], 0.2, 0.2}},
                           {{2.0 * s, -1.5 * s, c.z[1], 0.7, 0.2}},
                           {{0.0, 1.5 * s, c.z[2], 0.5, 0.8}}};
        makeCounterClockwise(v);
        PipelineRig rig;
        rig.draw(v);
        if (!c.draws) {
            EXPECT_EQ(rig.writtenPixels(), 0) << c.z[0];
            continue;
        }
        int covered = 0;
        expectMatchesRayTracer(rig, v, c.clippedAtNear, &covered);
        EXPECT_GT(covered, 0) << c.z[0];
    }
}

TEST(SoftwarePipeline, SharedEdgeCoversEveryPixelOnce)
{
    PipelineRig rig;
    rig.drawer.depthMode = 0;
    // Additive white: a pixel drawn twice would show 2 in the red channel.
    ShaderInstruction program[] = {op(aiReturnRGBA, {0, 0, 0, 0}, {16, 17, 18, 65})};
    rig.drawer.bindInstructions(program, 1);
    std::vector<int> hits(kWidth * kHeight, 0);
    // Two screen triangles of a quad given directly to the rasteriser.
    const float a[6] = {10.0f, 5.0f, 1.0f, 0, 0, 0}, b[6] = {10.0f, 50.0f, 1.0f, 0, 0, 0},
                c[6] = {70.3f, 47.6f, 1.0f, 0, 0, 0}, d[6] = {60.0f, 8.5f, 1.0f, 0, 0, 0};
    auto count = [&]() {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (rig.pixel(x, y)[0] != 0)
                    ++hits[y * kWidth + x];
    };
    rig.renderer.rasterizeTriangle(a, b, c);
    count();
    rig.clear();
    rig.renderer.rasterizeTriangle(a, c, d);
    count();
    int covered = 0;
    for (int h : hits) {
        EXPECT_LE(h, 1);
        covered += h;
    }
    EXPECT_GT(covered, 1500);
    // Vertices on pixel centres: top and left edges included, bottom and
    // right excluded.
    rig.clear();
    const float p[6] = {2.0f, 2.0f, 1.0f, 0, 0, 0}, q[6] = {2.0f, 6.0f, 1.0f, 0, 0, 0},
                r[6] = {6.0f, 6.0f, 1.0f, 0, 0, 0}, s[6] = {6.0f, 2.0f, 1.0f, 0, 0, 0};
    rig.renderer.rasterizeTriangle(p, q, r);
    rig.renderer.rasterizeTriangle(p, r, s);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(rig.pixel(x, y)[0] != 0, x >= 2 && x < 6 && y >= 2 && y < 6) << x << "," << y;
}

TEST(SoftwarePipeline, ClipTopPrestepsAndCancelStopsATallTriangle)
{
    PipelineRig rig;
    rig.drawer.depthMode = 0;
    rig.renderer.setVertexSize(6);
    rig.drawer.setClip(0, 20, kWidth, kHeight);
    // u = x / 8 and v = y / 8 across the screen: the sample shows the place.
    const float a[6] = {0.0f, -40.0f, 1.0f, 0, 0.0f, -5.0f}, b[6] = {0.0f, 60.0f, 1.0f, 0, 0.0f, 7.5f},
                c[6] = {80.0f, 60.0f, 1.0f, 0, 10.0f, 7.5f};
    rig.renderer.rasterizeTriangle(a, b, c);
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(rig.pixel(1, y)[3], 0);
    // Row 20, column 1: u = 1/8, v = 20/8, texel (1, 20 mod 8 = 4) exactly.
    EXPECT_NEAR(rig.pixel(1, 20)[0], 32, 1);
    EXPECT_NEAR(rig.pixel(1, 20)[1], 128, 1);

    PipelineRig cancelled;
    cancelled.drawer.depthMode = 0;
    qel_refptr<CBitmapCancel> target = new CBitmapCancel();
    target->requestStop();
    cancelled.renderer.setTarget(target.get());
    cancelled.renderer.rasterizeTriangle(a, b, c);
    EXPECT_GT(cancelled.writtenRows(), 0);
    EXPECT_LE(cancelled.writtenRows(), 4);
}


// ---------------------------------------------------------------------------
// Against Mesa's llvmpipe. The pipeline's pixel (x, y) has its centre at the
// integer point, y growing downwards; OpenGL's pixel centres lie at half
// pixels and its y grows upwards. So llvmpipe draws the same triangle with
// each point moved to (x + 0.5, kHeight - 0.5 - y), and row y here is its row
// kHeight - 1 - y.

class GLSoftwarePipeline : public testsupport::GLTest {};

// Distance from (px, py) to the segment a-b.
double segmentDistance(double px, double py, const float* a, const float* b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((px - a[0]) * dx + (py - a[1]) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a[0] + t * dx), py - (a[1] + t * dy));
}

TEST_F(GLSoftwarePipeline, CoverageOfRandomTrianglesIsLlvmpipes)
{
    PipelineRig rig;
    rig.drawer.depthMode = 0;
    ShaderInstruction white[] = {op(aiReturnRGBA, {0, 0, 0, 0}, {16, 17, 18, 65})};
    rig.drawer.bindInstructions(white, 1);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);

    // Vertices on the 1/16 grid both rasterisers hold exactly, some of them
    // outside the viewport.
    CQelRandom random(84);
    auto coordinate = [&](int size) { return static_cast<float>(random.next() % ((size + 40) * 16)) / 16.0f - 20.0f; };
    int triangles = 0, compared = 0, covered = 0, mismatches = 0;
    while (triangles < 60) {
        float v[3][6] = {};
        for (auto& p : v) {
            p[0] = coordinate(kWidth);
            p[1] = coordinate(kHeight);
            p[2] = 1.0f;
        }
        const double area = (v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) - (v[1][1] - v[0][1]) * (v[2][0] - v[0][0]);
        if (std::fabs(area) < 8.0)
            continue;
        if (area > 0) // counter-clockwise on the screen is what draws
            std::swap(v[1], v[2]);
        ++triangles;
        rig.clear();
        rig.renderer.rasterizeTriangle(v[0], v[1], v[2]);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_TRIANGLES);
        for (const auto& p : v)
            glVertex2f(p[0] + 0.5f, kHeight - 0.5f - p[1]);
        glEnd();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                double edge = 1e9;
                for (int e = 0; e < 3; ++e)
                    edge = std::min(edge, segmentDistance(x, y, v[e], v[(e + 1) % 3]));
                if (edge < 1.0 / 64.0)
                    continue;
                ++compared;
                const bool ours = rig.pixel(x, y)[3] != 0;
                const bool theirs = frame[(size_t(kHeight - 1 - y) * kWidth + x) * 4] != 0;
                covered += ours;
                if (ours != theirs && ++mismatches <= 5)
                    ADD_FAILURE() << "triangle " << triangles << " pixel " << x << "," << y << ": ours " << ours
                                  << ", llvmpipe " << theirs;
            }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(covered, 20000);
    EXPECT_GT(compared, 60 * kWidth * kHeight * 9 / 10);
}

TEST_F(GLSoftwarePipeline, PerspectiveTextureCoordinatesAcrossANearClippedQuadAreLlvmpipes)
{
    // A floor from in front of the near plane (z = -0.4) to z = -12, u
    // across and v along it; the pixel program writes (u, v, 0, 1) as floats.
    const ViewVertex corners[4] = {{{-1.4, -0.7, -0.4, 0.0, 0.0}},
                                   {{1.6, -0.5, -0.4, 1.0, 0.0}},
                                   {{2.5, -0.9, -12.0, 1.0, 1.0}},
                                   {{-3.0, -0.6, -12.0, 0.0, 1.0}}};
    ViewVertex halves[2][3] = {{corners[0], corners[1], corners[2]}, {corners[0], corners[2], corners[3]}};
    PipelineRig rig(12);
    rig.drawer.depthMode = 0;
    ShaderInstruction texcoords[] = {op(aiReturnRGBA, {0, 0, 0, 0}, {0, 1, 64, 65})};
    rig.drawer.bindInstructions(texcoords, 1);
    for (auto& half : halves) {
        makeCounterClockwise(half);
        rig.draw(half);
    }

    // llvmpipe: the same x and y rows of the projection, its near plane at
    // z = -1 where the pipeline clips, the colour (u, v) interpolated in
    // perspective into a float target.
    testsupport::FloatTarget target(kWidth, kHeight);
    ASSERT_TRUE(target.bind());
    target.clear(CVector4(0, 0, 0, 0));
    const float aspect = static_cast<float>(kWidth) / kHeight;
    const float n = 1.0f, f = 2000.0f;
    const float projection[16] = {static_cast<float>(kFocal) / aspect, 0, 0, 0, 0, static_cast<float>(kFocal),
                                  0, 0, 0, 0, (f + n) / (n - f), 2 * f * n / (n - f), 0, 0, -1, 0};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glTranslatef(1.0f / kWidth, -1.0f / kHeight, 0.0f); // half a pixel right and down
    glMultTransposeMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glBegin(GL_TRIANGLES);
    for (const auto& half : halves)
        for (const ViewVertex& p : half) {
            glColor4f(static_cast<float>(p[3]), static_cast<float>(p[4]), 0.0f, 1.0f);
            glVertex3d(p[0], p[1], p[2]);
        }
    glEnd();
    const std::vector<CVector4> theirs = target.read();
    target.unbind();

    int both = 0, onlyOne = 0, mismatches = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const CVector4& t = theirs[size_t(kHeight - 1 - y) * kWidth + x];
            const bool ours = rig.floatPixel(x, y, 3) == 1.0f, gl = t.w == 1.0f;
            if (ours != gl) {
                ++onlyOne;
                continue;
            }
            if (!ours)
                continue;
            ++both;
            const float du = rig.floatPixel(x, y, 0) - t.x, dv = rig.floatPixel(x, y, 1) - t.y;
            if ((std::fabs(du) > 1.0f / 256 || std::fabs(dv) > 1.0f / 256) && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": (" << rig.floatPixel(x, y, 0) << ", "
                              << rig.floatPixel(x, y, 1) << ") against llvmpipe's (" << t.x << ", " << t.y << ")";
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(both, kWidth * kHeight / 4);
    // Pixels only one side draws lie along the edges.
    EXPECT_LT(onlyOne, 2 * (kWidth + kHeight));
}

} // namespace
