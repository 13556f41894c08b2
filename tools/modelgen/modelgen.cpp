// modelgen: writes the game's model files.
//
//   modelgen <game folder>
//
// builds every group of the recipe table (ModelRecipes.h) from its
// primitives and writes each model file with the engine's own chunk writer
// (CWorld::write) into memory, then below the game folder through a
// temporary file; a file whose bytes are already there is left alone. The
// textures the materials name are drawn beside every model file that uses
// them.
//
// The engine gives every scene object and material a fresh random code.
// Before writing, the tool stamps each one with a code made from a hash of
// the file name and the object's path in the file (a material from its
// name alone), so the same table gives the same bytes on every run and no
// two objects of the game folder share a code.
//
// Every name written into a file is checked: a texture or group name must
// be a relative content name without ".." or a colon, and no file is
// written whose extension is "dae" (the model loader refuses those).
#include "common/FreeImageSave.h"
#include "common/ToolArguments.h"
#include "GltfReference.h"
#include "ModelRecipes.h"
#include "RigRecipes.h"

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "animation/AnimationData.h"
#include "animation/AnimationManager.h"
#include "animation/AnimationValue.h"
#include "io/FileStream.h"
#include "math/Lathe.h"
#include "math/Matrix.h"
#include "math/MatrixStack.h"
#include "io/MemoryStream.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/HangIn.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: modelgen <game folder> [<reference folder>]\n"
    "Writes the model files (models/...qel3d) and their textures below the game folder,\n"
    "and with a reference folder each rig's skin and animations as glTF files there.\n";

constexpr float kPi = 3.14159265358979f;

// --- names ------------------------------------------------------------------

// A relative content name: not empty, no leading separator or disk-path
// mark, no "..", no colon, no backslash.
bool isContentName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos || name.find(':') != std::string::npos
        || name.find('\\') != std::string::npos || name.rfind("\xC2\xA7", 0) == 0)
        return false;
    return true;
}

bool hasExtension(const std::string& name, const std::string& extension)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string e = name.substr(dot + 1);
    for (char& c : e)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return e == extension;
}

// --- codes ------------------------------------------------------------------

uint64_t fnv(const std::string& text, uint64_t seed)
{
    uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

SCode stampCode(const std::string& key)
{
    const uint64_t a = fnv(key, 14695981039346656037ull);
    const uint64_t b = fnv(key, 0x9E3779B97F4A7C15ull);
    SCode code;
    code.word0 = static_cast<int32_t>(static_cast<uint32_t>(a));
    code.word1 = static_cast<uint16_t>(a >> 32);
    code.word2 = static_cast<uint16_t>(a >> 48);
    for (int i = 0; i < 8; ++i)
        code.bytes[i] = static_cast<uint8_t>(b >> (8 * i));
    return code;
}

// Every object below the group: its code from the file and its path.
void stampTree(CGroup* group, const std::string& key)
{
    group->Code = stampCode(key);
    group->UrCode = stampCode(key + "#ur");
    if (CCSystem* system = group->getCoordinateSystem())
        system->setObjectCode(stampCode(key + "#system"));
    for (int i = 0; i < group->getChildCount(); ++i) {
        C3DObject* child = group->getChild(i);
        if (auto* sub = dynamic_cast<CGroup*>(child)) {
            stampTree(sub, key + "/" + toUtf8(sub->getName()));
            continue;
        }
        const std::string path = key + "#" + std::to_string(i);
        child->Code = stampCode(path);
        child->UrCode = stampCode(path + "#ur");
        if (auto* hangIn = dynamic_cast<CHangIn*>(child))
            hangIn->getCoordinateSystem()->setObjectCode(stampCode(path + "#system"));
    }
}

// --- textures ---------------------------------------------------------------

uint32_t hash3(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u
                 + static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

bool writeTexture(const modelgen::MaterialRecipe& m, const std::string& path)
{
    constexpr int kSize = 64;
    FIBITMAP* bitmap = FreeImage_Allocate(kSize, kSize, 24);
    if (!bitmap)
        return false;
    const int seed = static_cast<int>(fnv(m.name, 7) & 0xffff);
    for (int y = 0; y < kSize; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, kSize - 1 - y);
        for (int x = 0; x < kSize; ++x) {
            float f = 1.0f;
            const float noise = float(hash3(x, y, seed) & 255) / 255.0f;
            switch (m.pattern) {
            case 1: // grain along x
                f = 0.85f + 0.15f * std::sin(float(y) * 0.9f + 2.0f * std::sin(float(x) * 0.15f)) + 0.05f * noise;
                break;
            case 2:
                f = 0.88f + 0.2f * noise;
                break;
            case 3: // planks: a darker seam every 16 rows
                f = (y % 16 == 0) ? 0.6f : 0.9f + 0.08f * std::sin(float(x) * 0.7f + float(y / 16)) + 0.05f * noise;
                break;
            case 4:
                f = ((x / 4 + y / 4) % 2) ? 0.9f : 1.0f;
                break;
            case 5: // a board with a dark edge
                f = (x < 3 || y < 3 || x >= kSize - 3 || y >= kSize - 3) ? 0.55f : 0.95f + 0.05f * noise;
                break;
            default:
                break;
            }
            const auto channel = [f](unsigned char c) {
                const float v = float(c) * f;
                return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v));
            };
            row[x * 3 + FI_RGBA_RED] = channel(m.r);
            row[x * 3 + FI_RGBA_GREEN] = channel(m.g);
            row[x * 3 + FI_RGBA_BLUE] = channel(m.b);
        }
    }
    const bool ok = saveImageReplacing(bitmap, FIF_PNG, PNG_Z_BEST_COMPRESSION, path);
    FreeImage_Unload(bitmap);
    return ok;
}

// --- geometry ---------------------------------------------------------------

struct V3 {
    float x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Corner {
    V3 p;
    float u, v;
};

class GroupBuilder {
public:
    GroupBuilder(CWorld* world, CGroup* group) : m_world(world), m_group(group), m_vertices(new CVertices) {}

    void setMaterial(CMaterial* m) { m_material = m; }
    // Every later face is moved by the matrix (a rotation with a uniform
    // scale and a shift): its corners and its outward direction.
    void setTransform(const CMatrix& m)
    {
        m_transform = m;
        m_transformed = true;
    }
    void clearTransform() { m_transformed = false; }
    // The joint the next faces follow (a skin), -1 for none. Near the seam
    // (within radius of the seam point) a vertex is shared with the parent
    // joint: half and half at the seam, fading to the joint alone at the
    // radius, so the skin bends there instead of tearing.
    void setJoint(int joint, int parent = -1, V3 seam = {0, 0, 0}, float radius = 0)
    {
        m_joint = joint;
        m_parent = parent;
        m_seam = seam;
        m_seamRadius = radius;
    }
    // The influences of every vertex: as many pairs per vertex as the most
    // blended vertex needs (at most two here); a vertex with fewer fills the
    // rest with its own joint at weight 0, which adds nothing.
    void bindInfluences()
    {
        int most = 1;
        for (const auto& list : m_influences)
            most = std::max(most, int(list.size()));
        m_vertices->setPairsPerVertex(most);
        for (size_t i = 0; i < m_influences.size(); ++i)
            for (int k = 0; k < most; ++k)
                m_vertices->pairs()[i * size_t(most) + size_t(k)] =
                    k < int(m_influences[i].size()) ? m_influences[i][size_t(k)] : SInflInfo{0.0f, m_influences[i][0].bone};
    }

    // One face; its corners are turned round when their winding does not
    // face the outward direction. Faces without area are dropped. The
    // engine's frame is left-handed (+x right, +y up, +z into the view): a
    // face is seen from the side where its corners run clockwise, and its
    // plane (CPolygon::recomputeNormals) points that way, so the corners are
    // put clockwise as seen from outside.
    void face(std::vector<Corner> corners, V3 outward)
    {
        if (m_transformed) {
            for (Corner& c : corners) {
                const CVector3 p = m_transform.TransformP(CVector3(c.p.x, c.p.y, c.p.z));
                c.p = {p.x, p.y, p.z};
            }
            const float* m = m_transform.m;
            outward = {m[0] * outward.x + m[1] * outward.y + m[2] * outward.z,
                       m[4] * outward.x + m[5] * outward.y + m[6] * outward.z,
                       m[8] * outward.x + m[9] * outward.y + m[10] * outward.z};
        }
        V3 n{0, 0, 0};
        for (size_t i = 1; i + 1 < corners.size(); ++i) {
            const V3 c = cross(corners[i].p - corners[0].p, corners[i + 1].p - corners[0].p);
            n = {n.x + c.x, n.y + c.y, n.z + c.z};
        }
        if (std::sqrt(dot(n, n)) < 1e-9f)
            return;
        if (dot(n, outward) > 0)
            std::reverse(corners.begin(), corners.end());
        auto* polygon = new CPolygon(nullptr, m_world, m_vertices.get());
        polygon->setCornerCount(static_cast<int>(corners.size()));
        for (size_t i = 0; i < corners.size(); ++i) {
            const int index = m_vertices->addVertex(corners[i].p.x, corners[i].p.y, corners[i].p.z);
            m_influences.push_back(influencesAt(corners[i].p));
            m_positions.push_back(corners[i].p);
            if (i >= 2)
                m_triangles.insert(m_triangles.end(), {uint32_t(index) - uint32_t(i), uint32_t(index) - 1, uint32_t(index)});
            polygon->setCornerIndex(static_cast<int>(i), static_cast<uint32_t>(index));
            polygon->cornerUV(static_cast<int>(i)) = CVector3(corners[i].u, corners[i].v, 0);
        }
        polygon->setMaterial(m_material);
        polygon->recomputeNormals();
        polygon->setGroup(m_group);
        ++m_faces;
    }

    int faces() const { return m_faces; }
    // The vertices in the order they were added, their influences and the
    // faces as triangles (fans over each face's corners).
    const std::vector<V3>& positions() const { return m_positions; }
    const std::vector<std::vector<SInflInfo>>& influences() const { return m_influences; }
    const std::vector<uint32_t>& triangles() const { return m_triangles; }

private:
    CWorld* m_world;
    CGroup* m_group;
    qel_refptr<CVertices> m_vertices;
    CMaterial* m_material = nullptr;
    CMatrix m_transform;
    bool m_transformed = false;
    int m_faces = 0;
    int m_joint = -1, m_parent = -1;
    V3 m_seam{0, 0, 0};
    float m_seamRadius = 0;
    std::vector<std::vector<SInflInfo>> m_influences;
    std::vector<V3> m_positions;
    std::vector<uint32_t> m_triangles;

    std::vector<SInflInfo> influencesAt(V3 p) const
    {
        if (m_parent < 0 || m_seamRadius <= 0)
            return {SInflInfo{1.0f, m_joint}};
        const V3 d = p - m_seam;
        const float share = 0.5f * (1.0f - std::sqrt(dot(d, d)) / m_seamRadius);
        // Shares too small to see are left out, so no influence is near 0.
        if (share < 0.01f)
            return {SInflInfo{1.0f, m_joint}};
        return {SInflInfo{1.0f - share, m_joint}, SInflInfo{share, m_parent}};
    }
};

V3 centreOf(const std::vector<Corner>& c)
{
    V3 s{0, 0, 0};
    for (const Corner& k : c)
        s = {s.x + k.p.x, s.y + k.p.y, s.z + k.p.z};
    const float n = float(c.size());
    return {s.x / n, s.y / n, s.z / n};
}

// A convex face: outward is away from the part's centre.
void convexFace(GroupBuilder& b, std::vector<Corner> c, V3 centre) { b.face(c, centreOf(c) - centre); }

void addBox(GroupBuilder& b, V3 lo, V3 hi)
{
    const V3 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const auto q = [&](V3 p0, V3 p1, V3 p2, V3 p3) {
        convexFace(b, {{p0, 0, 1}, {p1, 1, 1}, {p2, 1, 0}, {p3, 0, 0}}, c);
    };
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    q({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});
    q({x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0});
    q({x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1});
    q({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0});
    q({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0});
    q({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1});
}

// A shape round an axis: t along the axis (0..1) from lo to hi; x and y
// across it, as fractions of the box's half widths (1 reaches the box).
struct AxisFrame {
    int axis; // 0 x, 1 y, 2 z
    V3 lo, hi;
    V3 at(float t, float x, float y) const
    {
        const float cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2, cz = (lo.z + hi.z) / 2;
        const float hx = (hi.x - lo.x) / 2, hy = (hi.y - lo.y) / 2, hz = (hi.z - lo.z) / 2;
        switch (axis) {
        case 0: return {lo.x + t * (hi.x - lo.x), cy + x * hy, cz + y * hz};
        case 1: return {cx + x * hx, lo.y + t * (hi.y - lo.y), cz + y * hz};
        default: return {cx + x * hx, cy + y * hy, lo.z + t * (hi.z - lo.z)};
        }
    }
    V3 along() const { return at(1, 0, 0) - at(0, 0, 0); }
    // The direction from the axis to p, across the axis.
    V3 radial(V3 p) const
    {
        const V3 a = at(0, 0, 0), d = along();
        const V3 q = p - a;
        const float s = dot(q, d) / dot(d, d);
        return {q.x - s * d.x, q.y - s * d.y, q.z - s * d.z};
    }
};

// The engine's lathe collects its triangles; this one also marks where the
// triangles of each primitive (a tube segment or a cap) end.
class MarkedLatheCollector : public CLatheTriangleCollector {
public:
    void addPoints(std::span<const S3DPoint> points, int first, int count, int mode, int colour) override
    {
        CLatheTriangleCollector::addPoints(points, first, count, mode, colour);
        ends.push_back(triangles.size());
    }
    void addIndexedPoints(std::span<const S3DPoint> points, int flag, std::span<const int> indices, int count, int first,
                          int colour, int vertexMode) override
    {
        CLatheTriangleCollector::addIndexedPoints(points, flag, indices, count, first, colour, vertexMode);
        ends.push_back(triangles.size());
    }
    std::vector<size_t> ends;
};

// A surface of revolution through the profile (radius fraction, t), turned
// by the engine's lathe (math/Lathe.h) with its eight-sided ring. Every
// face's outward side is the profile's right-hand side, so a profile that
// runs out along the bottom, up the outside and back down the inside makes
// a bowl with its faces toward the air.
//
// The lathe's radius changes only by factors, so no tube can grow from the
// axis: each run of the profile starts at a point off the axis and goes on
// while the profile stays off it; a segment that leaves the axis is swept
// the other way, from its outer end towards the axis ("?" 0 shrinks the
// ring onto it). Ends of the profile off the axis are closed by the lathe's
// cap ("L"). The ring's corners lie on the two cross axes, so the shape
// reaches its box on every side.
void addRevolved(GroupBuilder& b, const AxisFrame& f, const std::vector<std::pair<float, float>>& profile)
{
    struct Primitive {
        int segment; // the profile segment of a tube part, -1 for a cap
        float capSide; // a cap's outward side along the axis (-1 the start)
        float radius;  // a cap's ring radius
    };
    struct Run {
        float radius, t;
        std::vector<LatheSymbol> symbols;
        std::vector<Primitive> primitives;
    };
    std::vector<Run> runs;
    const size_t n = profile.size();
    const auto segment = [&](Run& run, size_t from, size_t to, int index) {
        const auto [r0, t0] = profile[from];
        const auto [r1, t1] = profile[to];
        if (r1 != r0)
            run.symbols.push_back(LatheSymbol(u'?', r1 / r0));
        run.symbols.push_back(LatheSymbol(u'F', t1 - t0));
        run.primitives.push_back({index, 0, 0});
    };
    for (size_t i = 0; i + 1 < n;) {
        const float r = profile[i].first, next = profile[i + 1].first;
        if (r <= 0 && next <= 0) {
            ++i;
            continue;
        }
        if (r <= 0) {
            // Leaves the axis: swept from its outer end back onto it.
            Run run{next, profile[i + 1].second, {}, {}};
            segment(run, i + 1, i, int(i));
            runs.push_back(std::move(run));
            ++i;
            continue;
        }
        Run run{r, profile[i].second, {}, {}};
        if (i == 0) {
            run.symbols.push_back(LatheSymbol(u'L'));
            run.primitives.push_back({-1, -1, r});
        }
        size_t j = i;
        while (j + 1 < n && profile[j].first > 0) {
            segment(run, j, j + 1, int(j));
            ++j;
        }
        if (j == n - 1 && profile[j].first > 0) {
            run.symbols.push_back(LatheSymbol(u'L'));
            run.primitives.push_back({-1, 1, profile[j].first});
        }
        runs.push_back(std::move(run));
        i = j;
    }

    const V3 along = f.along();
    const float la = std::sqrt(dot(along, along));
    for (const Run& run : runs) {
        Array<LatheSymbol> symbols(static_cast<int>(run.symbols.size()));
        for (size_t k = 0; k < run.symbols.size(); ++k)
            symbols[int(k)] = run.symbols[k];
        MatrixStack stack(kLatheStackDepth + 2);
        CMatrixStackCalls calls(stack);
        MarkedLatheCollector collector;
        buildLatheMesh(symbols, symbols.size(), calls, collector, 1, run.radius, 1, 0, 1);
        size_t first = 0;
        for (size_t k = 0; k < collector.ends.size() && k < run.primitives.size(); ++k) {
            const Primitive& what = run.primitives[k];
            for (size_t t = first; t < collector.ends[k]; ++t) {
                std::vector<Corner> c;
                V3 centre{0, 0, 0};
                for (const S3DPoint& p : collector.triangles[t].p) {
                    const float at = run.t + p.z;
                    const V3 q = f.at(at, p.x, p.y);
                    if (what.segment < 0)
                        c.push_back({q, 0.5f + 0.5f * p.x / what.radius, 0.5f + 0.5f * p.y / what.radius});
                    else
                        c.push_back({q, p.v, 1 - at});
                    centre = {centre.x + q.x / 3, centre.y + q.y / 3, centre.z + q.z / 3};
                }
                V3 out{along.x * what.capSide, along.y * what.capSide, along.z * what.capSide};
                if (what.segment >= 0) {
                    // The profile's right-hand side (dt, -dr) turned to the face.
                    const auto [r0, t0] = profile[size_t(what.segment)];
                    const auto [r1, t1] = profile[size_t(what.segment) + 1];
                    const V3 radial = f.radial(centre);
                    const float lr = std::sqrt(dot(radial, radial));
                    if (lr <= 0)
                        continue;
                    const float dr = r1 - r0, dt = t1 - t0;
                    out = {radial.x / lr * dt - along.x / la * dr, radial.y / lr * dt - along.y / la * dr,
                           radial.z / lr * dt - along.z / la * dr};
                }
                b.face(c, out);
            }
            first = collector.ends[k];
        }
    }
}

void addSphere(GroupBuilder& b, V3 lo, V3 hi)
{
    const AxisFrame f{1, lo, hi};
    std::vector<std::pair<float, float>> profile;
    constexpr int kRings = 6;
    for (int k = 0; k <= kRings; ++k) {
        const float phi = kPi * float(k) / kRings; // from the bottom pole
        profile.push_back({std::sin(phi), 0.5f - 0.5f * std::cos(phi)});
    }
    profile.front().first = 0;
    profile.back().first = 0;
    addRevolved(b, f, profile);
}

void addWedge(GroupBuilder& b, V3 lo, V3 hi)
{
    const V3 c{lo.x + (hi.x - lo.x) * 0.67f, lo.y + (hi.y - lo.y) * 0.33f, (lo.z + hi.z) / 2};
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    convexFace(b, {{{x0, y0, z0}, 0, 0}, {{x1, y0, z0}, 1, 0}, {{x1, y0, z1}, 1, 1}, {{x0, y0, z1}, 0, 1}}, c);
    convexFace(b, {{{x1, y0, z0}, 0, 1}, {{x1, y1, z0}, 0, 0}, {{x1, y1, z1}, 1, 0}, {{x1, y0, z1}, 1, 1}}, c);
    convexFace(b, {{{x0, y0, z0}, 0, 1}, {{x0, y0, z1}, 1, 1}, {{x1, y1, z1}, 1, 0}, {{x1, y1, z0}, 0, 0}}, c);
    convexFace(b, {{{x0, y0, z0}, 0, 1}, {{x1, y0, z0}, 1, 1}, {{x1, y1, z0}, 1, 0}}, c);
    convexFace(b, {{{x0, y0, z1}, 0, 1}, {{x1, y0, z1}, 1, 1}, {{x1, y1, z1}, 1, 0}}, c);
}

void addCone(GroupBuilder& b, V3 lo, V3 hi)
{
    addRevolved(b, AxisFrame{1, lo, hi}, {{1, 0}, {0, 1}});
    // addRevolved caps the base (its radius is not zero).
}

void addPart(GroupBuilder& b, const modelgen::Part& part, const modelgen::Box3& g)
{
    const auto lerp = [](float a, float b2, float t) { return a + (b2 - a) * t; };
    const V3 lo{lerp(g.x0, g.x1, part.at.x0), lerp(g.y0, g.y1, part.at.y0), lerp(g.z0, g.z1, part.at.z0)};
    const V3 hi{lerp(g.x0, g.x1, part.at.x1), lerp(g.y0, g.y1, part.at.y1), lerp(g.z0, g.z1, part.at.z1)};
    using modelgen::Kind;
    switch (part.kind) {
    case Kind::box: addBox(b, lo, hi); break;
    case Kind::cylinderX: addRevolved(b, AxisFrame{0, lo, hi}, {{1, 0}, {1, 1}}); break;
    case Kind::cylinderY: addRevolved(b, AxisFrame{1, lo, hi}, {{1, 0}, {1, 1}}); break;
    case Kind::cylinderZ: addRevolved(b, AxisFrame{2, lo, hi}, {{1, 0}, {1, 1}}); break;
    case Kind::coneY: addCone(b, lo, hi); break;
    case Kind::sphere: addSphere(b, lo, hi); break;
    case Kind::lathe: addRevolved(b, AxisFrame{1, lo, hi}, part.profile); break;
    case Kind::wedgeX: addWedge(b, lo, hi); break;
    case Kind::stairsX:
        for (int k = 0; k < 4; ++k)
            addBox(b, {lerp(lo.x, hi.x, float(k) / 4), lo.y, lo.z}, {lerp(lo.x, hi.x, float(k + 1) / 4), lerp(lo.y, hi.y, float(k + 1) / 4), hi.z});
        break;
    case Kind::cloudRing: {
        const float cx = (lo.x + hi.x) / 2, cz = (lo.z + hi.z) / 2, rx = (hi.x - lo.x) / 2, rz = (hi.z - lo.z) / 2;
        for (int i = 0; i < 16; ++i) {
            const float a0 = 2 * kPi * float(i) / 16, a1 = 2 * kPi * float(i + 1) / 16;
            const auto at = [&](float a, float r) { return V3{cx + std::cos(a) * r * rx, lo.y, cz + std::sin(a) * r * rz}; };
            b.face({{at(a0, 0.55f), 0, 0}, {at(a1, 0.55f), 4, 0}, {at(a1, 1.0f), 4, 2}, {at(a0, 1.0f), 0, 2}}, V3{0, -1, 0});
        }
        break;
    }
    case Kind::faceX:
        // Seen from +x in the engine's left-handed frame the face's right is
        // +z: u runs from z0 to z1, v from the bottom up (the OpenGL
        // textures hold a picture's top row at v = 1), so a caption drawn
        // into the texture stands upright and reads from left to right.
        b.face({{{hi.x, hi.y, lo.z}, 0, 1}, {{hi.x, hi.y, hi.z}, 1, 1}, {{hi.x, lo.y, hi.z}, 1, 0}, {{hi.x, lo.y, lo.z}, 0, 0}},
               V3{1, 0, 0});
        break;
    }
}

// --- files ------------------------------------------------------------------

bool sameBytes(const std::string& path, const uint8_t* data, size_t size)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> old;
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        old.insert(old.end(), block, block + in.gcount());
        if (old.size() > size)
            return false;
    }
    return old.size() == size && std::equal(old.begin(), old.end(), reinterpret_cast<const char*>(data));
}

// One model file being built: its engine and world, its materials (made on
// first use, their textures drawn beside the file) and the writing.
class ModelFile {
public:
    ModelFile(const std::string& gameDir, const std::string& file, std::set<std::string>& textures)
        : m_gameDir(gameDir), m_file(file), m_folder(file.substr(0, file.rfind('/') + 1)), m_textures(textures),
          m_engine(new C3DEngine(nullptr)), m_world(std::make_unique<CWorld>(m_engine.get(), nullptr))
    {
        std::error_code error;
        std::filesystem::create_directories(gameDir + "/" + m_folder, error);
    }
    ~ModelFile() { m_world.reset(); }

    bool nameOk() const
    {
        if (isContentName(m_file) && !hasExtension(m_file, "dae"))
            return true;
        std::fprintf(stderr, "modelgen: refusing the model name '%s'\n", m_file.c_str());
        return false;
    }
    CWorld* world() { return m_world.get(); }

    CMaterial* material(const std::string& name)
    {
        using namespace modelgen;
        if (auto it = m_materials.find(name); it != m_materials.end())
            return it->second;
        const MaterialRecipe* recipe = nullptr;
        for (const auto* table : {&materialRecipes(), &rigMaterials()})
            for (const MaterialRecipe& m : *table)
                if (m.name == name && !recipe)
                    recipe = &m;
        if (!recipe || !isContentName(recipe->texture) || recipe->texture.find('/') != std::string::npos) {
            std::fprintf(stderr, "modelgen: no material '%s' or a texture name outside its folder\n", name.c_str());
            return nullptr;
        }
        CMaterial* m = m_engine->createMaterial();
        m->setId(stampCode("material:" + name));
        m->setName(fromUtf8(name));
        CSimpleTexture* texture = m->getOrCreateTexture(CQelString(u"TEXTURE"));
        texture->fileName = fromUtf8(recipe->texture);
        texture->fromFile = true;
        const std::string texturePath = m_gameDir + "/" + m_folder + recipe->texture;
        if (m_textures.insert(texturePath).second && !writeTexture(*recipe, texturePath)) {
            std::fprintf(stderr, "modelgen: could not write %s\n", texturePath.c_str());
            return nullptr;
        }
        m_materials[name] = m;
        return m;
    }

    // Stamps every code and writes the file unless its bytes are there.
    bool write()
    {
        stampTree(m_world->getMainGroup(), m_file);
        CMemoryStream out;
        m_world->write(&out, 0, 18);
        const std::string path = m_gameDir + "/" + m_file;
        if (!sameBytes(path, out.getData(), size_t(out.getSize()))
            && !writeFileReplacing(fromUtf8(path), out.getData(), out.getSize())) {
            std::fprintf(stderr, "modelgen: could not write %s\n", path.c_str());
            return false;
        }
        return true;
    }

private:
    std::string m_gameDir, m_file, m_folder;
    std::set<std::string>& m_textures;
    qel_refptr<C3DEngine> m_engine;
    std::unique_ptr<CWorld> m_world;
    std::map<std::string, CMaterial*> m_materials;
};

// --- the first-person hold -----------------------------------------------------

// View space from the frame of the hand's hang-in point "Gruppe" at rest:
// the HAND joint's place, then the point's place, rotation and scale, as
// the hang-in's coordinate system builds them.
CMatrix gruppeFrame()
{
    using namespace modelgen;
    CMatrix m = CMatrix::TranslationMatrix(kPalm[0], kPalm[1], kPalm[2]);
    m.Translation(kGruppePlace[0] - kPalm[0], kGruppePlace[1] - kPalm[1], kGruppePlace[2] - kPalm[2]);
    m.Rotate(kGruppeRotation[0], kGruppeRotation[1], kGruppeRotation[2]);
    m.Scal(kGruppeScale, kGruppeScale, kGruppeScale);
    return m;
}

// View space from a hung model's frame: "Gruppe" and the row's vectors, as
// the hang-in's model places them (translation, Euler rotation, scale).
CMatrix heldFrame(const modelgen::HandHeld& row)
{
    CMatrix r;
    r.Translation(row.position[0], row.position[1], row.position[2]);
    r.EulerRotation(row.rotation[0], row.rotation[1], row.rotation[2]);
    r.Scal(row.scale, row.scale, row.scale);
    return CMatrix(gruppeFrame(), r);
}

// The frame of a group that only the hand shows: built from its world-frame
// recipe (box g) by this matrix, the row's vectors take it to its hold at
// real size: a tool's handle end in the palm with its head raised 20
// degrees, the lantern's middle in the palm.
CMatrix handOnlyFrame(const modelgen::Group& g)
{
    using namespace modelgen;
    const HandHeld& row = handHeldRows()[size_t(g.handHeld)];
    const float cx = (g.box.x0 + g.box.x1) / 2, cy = (g.box.y0 + g.box.y1) / 2, cz = (g.box.z0 + g.box.z1) / 2;
    CMatrix hold = CMatrix::TranslationMatrix(kPalm[0], kPalm[1], kPalm[2]);
    if (row.hold == Hold::byHandle) {
        hold.Rotate(-20, 0, 0);
        hold.Translation(-cx, -cy, -(g.box.z0 + 0.08f * (g.box.z1 - g.box.z0)));
    } else {
        hold.Translation(-cx, -cy, -cz);
    }
    return CMatrix(heldFrame(row).getInverse(), hold);
}

// Every row's first-person group, hung at "Gruppe" with the row's vectors,
// lies in view and overlaps the grip; the tool refuses the table otherwise.
bool handHeldRowsFit()
{
    using namespace modelgen;
    const std::vector<Group> groups = modelGroups();
    bool ok = true;
    for (const HandHeld& row : handHeldRows()) {
        const auto g = std::find_if(groups.begin(), groups.end(),
                                    [&](const Group& x) { return x.file + "$" + x.name == row.firstPerson; });
        if (g == groups.end()) {
            std::fprintf(stderr, "modelgen: no group %s for the hand\n", row.firstPerson.c_str());
            return false;
        }
        const CMatrix toView = g->handHeld >= 0 ? CMatrix(heldFrame(row), handOnlyFrame(*g)) : heldFrame(row);
        Box3 in{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
        bool seen = true;
        for (int c = 0; c < 8; ++c) {
            const CVector3 p = toView.TransformP(CVector3(c & 1 ? g->box.x1 : g->box.x0, c & 2 ? g->box.y1 : g->box.y0,
                                                          c & 4 ? g->box.z1 : g->box.z0));
            seen = seen && inFirstPersonView(p.x, p.y, p.z);
            in = Box3{std::min(in.x0, p.x), std::min(in.y0, p.y), std::min(in.z0, p.z),
                      std::max(in.x1, p.x), std::max(in.y1, p.y), std::max(in.z1, p.z)};
        }
        const bool gripped = in.x0 <= kGrip.x1 && in.x1 >= kGrip.x0 && in.y0 <= kGrip.y1 && in.y1 >= kGrip.y0
                             && in.z0 <= kGrip.z1 && in.z1 >= kGrip.z0;
        if (!seen || !gripped) {
            std::fprintf(stderr, "modelgen: %s hung at Gruppe %s\n", row.firstPerson.c_str(),
                         !seen ? "leaves the first-person view" : "misses the grip");
            ok = false;
        }
    }
    return ok;
}

int writeModelFile(const std::string& gameDir, const std::string& file, std::set<std::string>& texturesWritten)
{
    using namespace modelgen;
    ModelFile out(gameDir, file, texturesWritten);
    if (!out.nameOk())
        return 1;
    CWorld& world = *out.world();
    int written = 0;
    for (const Group& g : modelGroups()) {
        if (g.file != file)
            continue;
        if (!isContentName(g.name) || g.name.find('$') != std::string::npos) {
            std::fprintf(stderr, "modelgen: refusing the group name '%s'\n", g.name.c_str());
            return 1;
        }
        auto* group = new CGroup(nullptr, &world);
        group->setName(fromUtf8(g.name));
        group->setGroup(world.getMainGroup());
        GroupBuilder builder(&world, group);
        if (g.handHeld >= 0)
            builder.setTransform(handOnlyFrame(g));
        for (const Part& p : g.parts) {
            CMaterial* m = out.material(p.material);
            if (!m)
                return 1;
            builder.setMaterial(m);
            addPart(builder, p, g.box);
        }
        if (builder.faces() == 0) {
            std::fprintf(stderr, "modelgen: the group %s of %s has no faces\n", g.name.c_str(), file.c_str());
            return 1;
        }
        ++written;
    }
    if (written == 0 || !out.write())
        return 1;
    return 0;
}

// --- rigs -------------------------------------------------------------------

// An animated value at rest: the chunk writer stores the current value and
// the reader makes it the base too, so both are set.
template <class Value>
void setRest(Value& value, float v)
{
    value.setValue(v);
    value.setBaseValue(v);
}

constexpr int kMaxJoints = 60;

// The joints in the order the reader numbers them: depth first from the
// root, children in list order. Empty when that is not the list's order or
// a rule of the skeleton is broken (joint count, unique names).
bool checkSkeleton(const modelgen::RigSkeleton& s)
{
    std::vector<int> order;
    std::function<void(int)> visit = [&](int j) {
        order.push_back(j);
        for (int k = 0; k < int(s.joints.size()); ++k)
            if (s.joints[size_t(k)].parent == j)
                visit(k);
    };
    visit(0);
    std::set<std::string> names;
    for (const auto& j : s.joints)
        names.insert(j.name);
    bool ok = int(s.joints.size()) <= kMaxJoints && names.size() == s.joints.size() && s.joints[0].parent == -1
              && order.size() == s.joints.size();
    for (size_t i = 0; ok && i < order.size(); ++i)
        ok = order[i] == int(i);
    for (const auto& a : s.animations)
        ok = ok && a.name != "ZERO" && a.length > 0;
    if (!ok)
        std::fprintf(stderr, "modelgen: the skeleton %s breaks a rule (joint order, count, names or animations)\n", s.file.c_str());
    return ok;
}

void setKeys(CAnimationValueClass_float& value, double length, const std::vector<std::pair<double, float>>& keys)
{
    CAnimation* a = value.createAnimation(length, 0, 0, 0, 0, false);
    auto* points = static_cast<CAnimationDataPoints*>(a->getData());
    points->clearPoints();
    for (auto [t, v] : keys) {
        qel_refptr<CLinearInterpolationPoint_float> p = new CLinearInterpolationPoint_float();
        p->Time = t;
        p->Value = v;
        points->addPoint(p.get());
    }
}

int writeSkeleton(const std::string& gameDir, const modelgen::RigSkeleton& s, std::set<std::string>& textures)
{
    using namespace modelgen;
    ModelFile out(gameDir, s.file, textures);
    if (!out.nameOk() || !checkSkeleton(s))
        return 1;
    CWorld& world = *out.world();
    CGroup* main = world.getMainGroup();
    std::vector<CJoint*> joints;
    for (const RigJoint& j : s.joints) {
        auto* joint = new CJoint(nullptr, &world);
        joint->setName(fromUtf8(j.name));
        joint->setGroup(j.parent < 0 ? main : joints[size_t(j.parent)]);
        const Vec local = j.parent < 0 ? j.at : j.at - s.joints[size_t(j.parent)].at;
        C3DTriple* position = joint->getCoordinateSystem()->positionTriple();
        setRest(position->x, local.x);
        setRest(position->y, local.y);
        setRest(position->z, local.z);
        // The bind pose is the rest pose; the joint's skin record keeps it.
        joint->getAnimationController();
        joint->setBindMatrix(CMatrix::TranslationMatrix(j.at.x, j.at.y, j.at.z));
        joint->setInverseBindMatrix(CMatrix::TranslationMatrix(-j.at.x, -j.at.y, -j.at.z));
        joints.push_back(joint);
    }
    std::set<std::string> hangInNames;
    for (const RigHangIn& h : s.hangIns) {
        if (h.joint < 0 || h.joint >= int(joints.size()) || !hangInNames.insert(h.name).second) {
            std::fprintf(stderr, "modelgen: a bad or repeated hang-in point %s in %s\n", h.name.c_str(), s.file.c_str());
            return 1;
        }
        auto* hangIn = new CHangIn(nullptr, &world);
        hangIn->name = fromUtf8(h.name);
        hangIn->setGroup(joints[size_t(h.joint)]);
        const Vec local = h.at - s.joints[size_t(h.joint)].at;
        C3DTriple* position = hangIn->getCoordinateSystem()->positionTriple();
        setRest(position->x, local.x);
        setRest(position->y, local.y);
        setRest(position->z, local.z);
        C3DTriple* rotation = hangIn->getCoordinateSystem()->rotationTriple();
        setRest(rotation->x, h.rotation.x);
        setRest(rotation->y, h.rotation.y);
        setRest(rotation->z, h.rotation.z);
        C3DTriple* scale = hangIn->getCoordinateSystem()->scaleTriple();
        setRest(scale->x, h.scale);
        setRest(scale->y, h.scale);
        setRest(scale->z, h.scale);
    }
    // Every position and rotation value gets one animation per entry, at the
    // entry's index (rest where the entry does not move the joint).
    for (size_t e = 0; e < s.animations.size(); ++e) {
        const RigAnimation& a = s.animations[e];
        auto* entry = new CAnimationManager(main, &world, int(e));
        entry->setName(fromUtf8(a.name));
        entry->setLength(a.length);
        entry->setAnimationFlags(a.loop ? CAnimationManager::kFlagRepeat : 0);
        entry->setAnimationCode(stampCode(s.file + "#entry:" + a.name));
        for (size_t j = 0; j < joints.size(); ++j) {
            const RigJoint& rj = s.joints[j];
            const Vec local = rj.parent < 0 ? rj.at : rj.at - s.joints[size_t(rj.parent)].at;
            const RigTrack* track = trackOf(a, int(j));
            std::vector<RigKey> keys = track ? track->keys : std::vector<RigKey>{{0, {}, {}}, {a.length, {}, {}}};
            C3DTriple* position = joints[j]->getCoordinateSystem()->positionTriple();
            C3DTriple* rotation = joints[j]->getCoordinateSystem()->rotationTriple();
            const auto channel = [&](auto pick, float base) {
                std::vector<std::pair<double, float>> v;
                for (const RigKey& k : keys)
                    v.push_back({k.time, base + pick(k)});
                return v;
            };
            setKeys(position->x, a.length, channel([](const RigKey& k) { return k.offset.x; }, local.x));
            setKeys(position->y, a.length, channel([](const RigKey& k) { return k.offset.y; }, local.y));
            setKeys(position->z, a.length, channel([](const RigKey& k) { return k.offset.z; }, local.z));
            setKeys(rotation->x, a.length, channel([](const RigKey& k) { return k.rotation.x; }, 0));
            setKeys(rotation->y, a.length, channel([](const RigKey& k) { return k.rotation.y; }, 0));
            setKeys(rotation->z, a.length, channel([](const RigKey& k) { return k.rotation.z; }, 0));
        }
    }
    return out.write() ? 0 : 1;
}

// The rig's glTF references, one per animation, from the skin as built.
bool writeReferences(const std::string& folder, const modelgen::RigSkeleton& s, const GroupBuilder& builder)
{
    using namespace modelgen;
    gltf::SkinMesh mesh;
    for (const V3& p : builder.positions())
        mesh.positions.push_back(Vec{p.x, p.y, p.z});
    for (const auto& list : builder.influences()) {
        std::array<uint16_t, 4> joints{0, 0, 0, 0};
        std::array<float, 4> weights{0, 0, 0, 0};
        for (size_t k = 0; k < list.size() && k < 4; ++k) {
            joints[k] = uint16_t(list[k].bone);
            weights[k] = list[k].weight;
        }
        mesh.joints.push_back(joints);
        mesh.weights.push_back(weights);
    }
    mesh.triangles = builder.triangles();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const RigAnimation& a : s.animations) {
        const std::string text = gltf::document(s, a, mesh);
        const std::string path = folder + "/" + gltf::referenceName(s, a);
        if (!sameBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size())
            && !writeFileReplacing(fromUtf8(path), reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()))) {
            std::fprintf(stderr, "modelgen: could not write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

int writeSkin(const std::string& gameDir, const modelgen::RigSet& set, const modelgen::RigSet::SkinLook& look,
              std::set<std::string>& textures, const std::string& referenceDir)
{
    using namespace modelgen;
    const RigSkeleton& s = set.built.skeleton;
    ModelFile out(gameDir, look.file, textures);
    if (!out.nameOk())
        return 1;
    CWorld& world = *out.world();
    auto* group = new CGroup(nullptr, &world);
    group->setName(fromUtf8("SKIN"));
    group->setGroup(world.getMainGroup());
    // The binding names the skeleton's root joint by the code the skeleton
    // file stamps on it.
    group->getAnimationController()->setTargetCode(stampCode(s.file + "/" + s.joints[0].name));
    GroupBuilder builder(&world, group);
    const Box3 unit{0, 0, 0, 1, 1, 1};
    for (const RigPart& p : set.built.parts) {
        const std::string& colour = p.material == "A" ? look.a : p.material == "B" ? look.b : p.material == "C" ? look.c : look.d;
        CMaterial* m = out.material(rigMaterialName(colour.empty() ? look.a : colour));
        if (!m)
            return 1;
        if (p.joint < 0 || p.joint >= int(s.joints.size()))
            return 1;
        builder.setMaterial(m);
        // A part that starts at its joint bends with the parent there.
        const RigJoint& joint = s.joints[size_t(p.joint)];
        const float reach = std::max({p.box.x1 - p.box.x0, p.box.y1 - p.box.y0, p.box.z1 - p.box.z0});
        const float radius = 0.35f * reach;
        const Box3& b = p.box;
        const bool atSeam = joint.parent >= 0 && joint.at.x >= b.x0 - radius && joint.at.x <= b.x1 + radius
                            && joint.at.y >= b.y0 - radius && joint.at.y <= b.y1 + radius && joint.at.z >= b.z0 - radius
                            && joint.at.z <= b.z1 + radius;
        if (atSeam)
            builder.setJoint(p.joint, joint.parent, V3{joint.at.x, joint.at.y, joint.at.z}, radius);
        else
            builder.setJoint(p.joint);
        Part part{p.kind, "", unit, p.profile};
        const V3 along{p.to.x - p.from.x, p.to.y - p.from.y, p.to.z - p.from.z};
        const float length = std::sqrt(dot(along, along));
        if (length > 1e-6f) {
            // Upright round the origin, then turned onto the bone: the
            // upright axis goes to the bone's direction, the other two to
            // directions across it (a rotation: z = x cross y).
            const V3 y{along.x / length, along.y / length, along.z / length};
            V3 x = std::fabs(y.y) < 0.9f ? cross(y, V3{0, 1, 0}) : cross(y, V3{1, 0, 0});
            const float n = std::sqrt(dot(x, x));
            x = {x.x / n, x.y / n, x.z / n};
            const V3 z = cross(x, y);
            const V3 mid{(p.from.x + p.to.x) / 2, (p.from.y + p.to.y) / 2, (p.from.z + p.to.z) / 2};
            CMatrix turn;
            const float v[16] = {x.x, y.x, z.x, mid.x, x.y, y.y, z.y, mid.y, x.z, y.z, z.z, mid.z, 0, 0, 0, 1};
            std::copy(v, v + 16, turn.m);
            builder.setTransform(turn);
            const float half = length / 2 + p.thick;
            addPart(builder, part, Box3{-p.thick, -half, -p.thick, p.thick, half, p.thick});
            builder.clearTransform();
        } else {
            addPart(builder, part, p.box);
        }
    }
    builder.bindInfluences();
    if (!referenceDir.empty() && &look == &set.skins.front() && !writeReferences(referenceDir, s, builder))
        return 1;
    return out.write() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int end = toolargs::checkOptions(argc, argv, "modelgen", kUsage); end >= 0)
        return end;
    if (argc != 2 && argc != 3)
        return toolargs::usageError(kUsage);
    const std::string gameDir = argv[1];
    const std::string referenceDir = argc == 3 ? argv[2] : "";
    std::set<std::string> textures;
    if (!handHeldRowsFit())
        return 1;
    for (const std::string& file : modelgen::modelFiles())
        if (writeModelFile(gameDir, file, textures) != 0)
            return 1;
    for (const modelgen::RigSet& set : modelgen::rigSets()) {
        if (writeSkeleton(gameDir, set.built.skeleton, textures) != 0)
            return 1;
        for (const auto& look : set.skins)
            if (writeSkin(gameDir, set, look, textures, referenceDir) != 0)
                return 1;
    }
    return 0;
}
