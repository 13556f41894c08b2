// itematlas: draws the item icon atlas and writes its layout (the names,
// cells and pictures of ItemAtlasLayout.h).
//
//   itematlas <folder>   writes <folder>/hud/ozeitems1.png (32-bit RGBA) and
//                        <folder>/hud/ozeitems1.xml
//
// The model icons read the model files that modelgen wrote into the folder
// through the engine's model loading; the block icons draw their tiles with
// materialgen's recipes (the same pixels as the texture layers). Every icon
// is drawn at four by four samples a pixel, with a depth buffer, and
// averaged down; all of it in plain double arithmetic on one thread, so the
// output is the same on every run. Each file is written through a
// temporary file and renamed into place.
#include "ItemAtlasLayout.h"
#include "common/FileReplace.h"
#include "common/FreeImageSave.h"
#include "common/ToolArguments.h"
#include "common/XmlText.h"
#include "materialgen/MaterialLayout.h"
#include "materialgen/MaterialRecipes.h"
#include "modelgen/ModelRecipes.h"

#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "io/FileSystem.h"
#include "scenegraph/Group.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"

#include <FreeImage.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using itematlas::Icon;
using itematlas::Look;
using itematlas::Mark;
using itematlas::Point3;
using itematlas::Rgba;

constexpr int kSamples = 4;
constexpr int kSide = itematlas::kIconSize * kSamples;

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

// A tile of a texture layer (materialgen's pixels) and the layer it is on.
struct TileLook {
    materialgen::Tile tile;
    int layer = -1;
};

const TileLook* tileOf(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<TileLook>> tiles;
    auto& slot = tiles[name];
    if (!slot) {
        slot = std::make_unique<TileLook>();
        for (int l = 0; l < materialgen::layerCount() && slot->layer < 0; ++l)
            for (const materialgen::Material& m : materialgen::kLayers[l].materials)
                if (name == m.name) {
                    slot->tile = materialgen::drawTile(m.name, m.recipe, m.base, m.accent, m.variant,
                                                       materialgen::kTile, materialgen::kDefaultSeed, false, 0);
                    slot->layer = l;
                    break;
                }
    }
    return slot->layer >= 0 ? slot.get() : nullptr;
}

Colour tileColour(const materialgen::Tile& tile, double u, double v)
{
    const int x = int(std::floor(u * tile.size)), y = int(std::floor(v * tile.size));
    const uint8_t* p = tile.at(x, y);
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

Colour meanColour(const materialgen::Tile& tile)
{
    Colour c;
    double n = 0;
    for (int i = 0; i < tile.size * tile.size; ++i) {
        const uint8_t* p = &tile.rgba[size_t(i) * 4];
        const double a = p[3] / 255.0;
        c.r += p[0] / 255.0 * a, c.g += p[1] / 255.0 * a, c.b += p[2] / 255.0 * a, n += a;
    }
    if (n > 0)
        c = {c.r / n, c.g / n, c.b / n, 1};
    return c;
}

// ---- meshes -------------------------------------------------------------

// A triangle of a model, a flat colour or a tile over its corners' (u, v).
struct Triangle {
    Point3 p[3];
    double u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    Colour colour;
    const materialgen::Tile* tile = nullptr;
    bool joints = false; // a wall's mortar over the tile
    bool rings = false;  // a log's cut end
};
using Mesh = std::vector<Triangle>;

void addQuad(Mesh& mesh, Point3 a, Point3 b, Point3 c, Point3 d, Colour colour,
             const materialgen::Tile* tile = nullptr)
{
    Triangle t1{{a, b, c}, {0, 1, 1}, {1, 1, 0}, colour, tile};
    Triangle t2{{a, c, d}, {0, 1, 0}, {1, 0, 0}, colour, tile};
    mesh.push_back(t1);
    mesh.push_back(t2);
}

void addBox(Mesh& mesh, Point3 lo, Point3 hi, Colour colour, const materialgen::Tile* tile = nullptr)
{
    const double x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    addQuad(mesh, {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, colour, tile);
    addQuad(mesh, {x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, colour, tile);
    addQuad(mesh, {x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, colour, tile);
    addQuad(mesh, {x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, colour, tile);
    addQuad(mesh, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, colour, tile);
    addQuad(mesh, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}, colour, tile);
}

// A prism: the polygon (x, z; a fan from its first corner must cover it)
// from height y0 to y1.
void addPrism(Mesh& mesh, const std::vector<std::pair<double, double>>& polygon, double y0, double y1, Colour colour)
{
    const size_t n = polygon.size();
    for (size_t i = 1; i + 1 < n; ++i)
        for (double y : {y0, y1})
            mesh.push_back({{{polygon[0].first, y, polygon[0].second},
                             {polygon[i].first, y, polygon[i].second},
                             {polygon[i + 1].first, y, polygon[i + 1].second}},
                            {},
                            {},
                            colour});
    for (size_t i = 0; i < n; ++i) {
        const auto [ax, az] = polygon[i];
        const auto [bx, bz] = polygon[(i + 1) % n];
        addQuad(mesh, {ax, y0, az}, {bx, y0, bz}, {bx, y1, bz}, {ax, y1, az}, colour);
    }
}

// The same, the polygon in x and y, from depth z0 to z1.
void addSidePrism(Mesh& mesh, const std::vector<std::pair<double, double>>& polygon, double z0, double z1,
                  Colour colour)
{
    Mesh part;
    addPrism(part, polygon, z0, z1, colour);
    for (Triangle& t : part)
        for (Point3& p : t.p)
            p = {p.x, p.z, p.y};
    mesh.insert(mesh.end(), part.begin(), part.end());
}

// A surface turned about the vertical axis through (cx, cz): the profile's
// (radius, height) from bottom to top, in 24 steps round.
void addLathe(Mesh& mesh, double cx, double cz, const std::vector<std::pair<double, double>>& profile, Colour colour,
              const materialgen::Tile* tile = nullptr)
{
    constexpr int kSteps = 24;
    for (size_t k = 0; k + 1 < profile.size(); ++k)
        for (int i = 0; i < kSteps; ++i) {
            const double a0 = 2 * 3.141592653589793 * i / kSteps, a1 = 2 * 3.141592653589793 * (i + 1) / kSteps;
            const auto at = [&](size_t j, double a) {
                const double r = profile[j].first;
                return Point3{cx + r * std::cos(a), profile[j].second, cz + r * std::sin(a)};
            };
            addQuad(mesh, at(k, a0), at(k, a1), at(k + 1, a1), at(k + 1, a0), colour, tile);
        }
}

// Tile coordinates projected from the side, for the faces of a part that
// were made without them.
void wrapTile(Mesh& mesh, size_t from, const materialgen::Tile* tile)
{
    for (size_t i = from; i < mesh.size(); ++i) {
        Triangle& t = mesh[i];
        t.tile = tile;
        for (int k = 0; k < 3; ++k) {
            t.u[k] = (t.p[k].x + t.p[k].z) * 0.7;
            t.v[k] = t.p[k].y * 0.9 + t.p[k].z * 0.2;
        }
    }
}

void addCylinder(Mesh& mesh, double cx, double cz, double r, double y0, double y1, Colour colour)
{
    addLathe(mesh, cx, cz, {{0, y0}, {r, y0}, {r, y1}, {0, y1}}, colour);
}

// ---- the models of the game folder -------------------------------------

class ModelFiles {
public:
    explicit ModelFiles(const std::string& folder) : m_folder(fromUtf8(folder))
    {
        m_mounted = CFileSystem::getInstance()->addArchive(m_folder, CQelString(u"filesystem")) != nullptr;
    }
    ~ModelFiles()
    {
        m_files.clear();
        if (m_mounted)
            CFileSystem::getInstance()->removeArchive(m_folder);
    }

    // The faces of the source's group (or whole file) in the colours of
    // their materials; empty when the file or group is missing.
    Mesh mesh(const char* source)
    {
        const std::string file = itematlas::modelFile(source), group = itematlas::modelGroup(source);
        auto& loaded = m_files[file];
        if (!loaded)
            loaded = std::make_unique<Loaded>(file);
        Mesh mesh;
        if (!loaded->ok)
            return mesh;
        CGroup* g = group.empty() ? loaded->root : loaded->root->findChild(fromUtf8(group).c_str(), false);
        if (g)
            collect(g, mesh);
        return mesh;
    }

private:
    struct Loaded {
        qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
        std::unique_ptr<CWorld> world = std::make_unique<CWorld>(engine.get(), nullptr);
        CGroup* root = nullptr;
        bool ok = false;
        explicit Loaded(const std::string& file)
        {
            root = new CGroup(nullptr, world.get());
            root->setGroup(world->getMainGroup());
            ok = world->loadModelFile(fromUtf8(file), root, 14, 0);
        }
        ~Loaded() { world.reset(); }
    };

    static Colour materialColour(CMaterial* material)
    {
        const std::string name = material ? toUtf8(material->getName()) : std::string();
        for (const modelgen::MaterialRecipe& m : modelgen::materialRecipes())
            if (m.name == name)
                return {m.r / 255.0, m.g / 255.0, m.b / 255.0, 1};
        if (name == modelgen::kSignMaterial)
            return {0.85, 0.78, 0.6, 1};
        return {0.6, 0.6, 0.6, 1};
    }

    static void collect(CGroup* group, Mesh& mesh)
    {
        for (int i = 0; i < group->getChildCount(); ++i) {
            C3DObject* child = group->getChild(i);
            if (auto* sub = dynamic_cast<CGroup*>(child)) {
                collect(sub, mesh);
                continue;
            }
            auto* p = dynamic_cast<CPolygon*>(child);
            if (!p)
                continue;
            std::vector<Point3> corners;
            for (int c = 0; c < p->getCornerCount(); ++c)
                if (p->hasCornerVertex(c)) {
                    const CVector3 v = p->getCornerPosition(c);
                    corners.push_back({v.x, v.y, v.z});
                }
            const Colour colour = materialColour(p->getMaterial());
            for (size_t k = 1; k + 1 < corners.size(); ++k)
                mesh.push_back({{corners[0], corners[k], corners[k + 1]}, {}, {}, colour});
        }
    }

    CQelString m_folder;
    bool m_mounted = false;
    std::map<std::string, std::unique_ptr<Loaded>> m_files;
};

// ---- drawing --------------------------------------------------------------

// An icon being drawn: kSide x kSide samples, premultiplied, with depth.
class Sampler {
public:
    Sampler() : m_colour(size_t(kSide) * kSide), m_depth(size_t(kSide) * kSide, 1e300) {}

    // The mesh seen through the view (icon pixels), each face lit by its
    // normal.
    void draw(const Mesh& mesh, const itematlas::ModelView& view)
    {
        // The light from the upper left, a little from the front.
        const double lx = -0.45, ly = -0.75, lz = -0.48;
        for (const Triangle& t : mesh) {
            Point3 q[3];
            for (int i = 0; i < 3; ++i)
                q[i] = view.apply(t.p[i]);
            // The normal in view space (depth along z), turned to the viewer.
            const Point3 a{q[1].x - q[0].x, q[1].y - q[0].y, (q[1].z - q[0].z) * view.scale};
            const Point3 b{q[2].x - q[0].x, q[2].y - q[0].y, (q[2].z - q[0].z) * view.scale};
            Point3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
            const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (len <= 0)
                continue;
            n = {n.x / len, n.y / len, n.z / len};
            if (n.z > 0)
                n = {-n.x, -n.y, -n.z};
            const double light = std::max(0.0, n.x * lx + n.y * ly + n.z * lz);
            fill(q, t, 0.42 + 0.62 * light, 0.1 * light);
        }
    }

    // A flat picture of the tile into the square (x0, y0)-(x1, y1).
    void drawFlat(const materialgen::Tile& tile, double x0, double y0, double x1, double y1)
    {
        for (int sy = 0; sy < kSide; ++sy)
            for (int sx = 0; sx < kSide; ++sx) {
                const double x = (sx + 0.5) / kSamples, y = (sy + 0.5) / kSamples;
                if (x < x0 || x >= x1 || y < y0 || y >= y1)
                    continue;
                const Colour c = tileColour(tile, (x - x0) / (x1 - x0), (y - y0) / (y1 - y0));
                put(sx, sy, c, 0);
            }
    }

    // An ellipse in icon pixels, its rim darker.
    void ellipse(double cx, double cy, double rx, double ry, Colour colour, double depth = -1e200)
    {
        for (int sy = 0; sy < kSide; ++sy)
            for (int sx = 0; sx < kSide; ++sx) {
                const double dx = ((sx + 0.5) / kSamples - cx) / rx, dy = ((sy + 0.5) / kSamples - cy) / ry;
                const double d = dx * dx + dy * dy;
                if (d > 1)
                    continue;
                const double shade = d > 0.55 ? 0.55 : 1.0 - 0.3 * (dx + dy) * 0.5;
                put(sx, sy, {colour.r * shade, colour.g * shade, colour.b * shade, colour.a}, depth);
            }
    }

    void rect(double x0, double y0, double x1, double y1, Colour colour, double depth = -1e200)
    {
        for (int sy = int(y0 * kSamples); sy < int(y1 * kSamples); ++sy)
            for (int sx = int(x0 * kSamples); sx < int(x1 * kSamples); ++sx)
                if (sx >= 0 && sy >= 0 && sx < kSide && sy < kSide)
                    put(sx, sy, colour, depth);
    }

    // The samples averaged into the icon's pixels, each colour moved
    // towards the tint, a dark line round the drawing.
    std::vector<Rgba> resolve(Rgba tint) const
    {
        const int n = itematlas::kIconSize;
        std::vector<Colour> px(size_t(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                Colour s;
                for (int j = 0; j < kSamples; ++j)
                    for (int i = 0; i < kSamples; ++i) {
                        const Colour& c = m_colour[size_t(y * kSamples + j) * kSide + size_t(x * kSamples + i)];
                        s.r += c.r, s.g += c.g, s.b += c.b, s.a += c.a;
                    }
                const double k = 1.0 / (kSamples * kSamples);
                px[size_t(y) * n + size_t(x)] = {s.r * k, s.g * k, s.b * k, s.a * k};
            }
        const double share = tint.a / 255.0;
        std::vector<Rgba> out(px.size());
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                Colour c = px[size_t(y) * n + size_t(x)];
                if (c.a < 0.5) {
                    // The outline: where a neighbour is covered.
                    bool edge = false;
                    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const int ax = x + dx, ay = y + dy;
                        if (ax >= 0 && ay >= 0 && ax < n && ay < n && px[size_t(ay) * n + size_t(ax)].a >= 0.5)
                            edge = true;
                    }
                    if (edge) {
                        const double add = 0.8 - c.a;
                        c = {c.r + 0.08 * add, c.g + 0.07 * add, c.b + 0.06 * add, 0.8};
                    }
                }
                if (c.a <= 0) {
                    out[size_t(y) * n + size_t(x)] = Rgba{};
                    continue;
                }
                double r = c.r / c.a, g = c.g / c.a, b = c.b / c.a;
                r += (tint.r / 255.0 - r) * share;
                g += (tint.g / 255.0 - g) * share;
                b += (tint.b / 255.0 - b) * share;
                const auto level = [](double v) { return uint8_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
                out[size_t(y) * n + size_t(x)] = {level(r), level(g), level(b), level(c.a)};
            }
        // Nothing in the margin.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (x < itematlas::kMargin || y < itematlas::kMargin || x >= n - itematlas::kMargin ||
                    y >= n - itematlas::kMargin)
                    out[size_t(y) * n + size_t(x)] = Rgba{};
        return out;
    }

private:
    void put(int sx, int sy, const Colour& c, double depth)
    {
        const size_t i = size_t(sy) * kSide + size_t(sx);
        if (c.a <= 0 || depth > m_depth[i])
            return;
        Colour& d = m_colour[i];
        if (c.a >= 1) {
            d = {c.r, c.g, c.b, 1};
            m_depth[i] = depth;
        } else {
            // Over what is there (the see-through faces come last).
            d = {c.r * c.a + d.r * (1 - c.a), c.g * c.a + d.g * (1 - c.a), c.b * c.a + d.b * (1 - c.a),
                 c.a + d.a * (1 - c.a)};
        }
    }

    // The face shaded, plus a little of the light itself (so black shows
    // its form).
    void fill(const Point3 (&q)[3], const Triangle& t, double shade, double shine)
    {
        const double area = (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[2].x - q[0].x) * (q[1].y - q[0].y);
        if (std::fabs(area) < 1e-12)
            return;
        const double minX = std::min({q[0].x, q[1].x, q[2].x}), maxX = std::max({q[0].x, q[1].x, q[2].x});
        const double minY = std::min({q[0].y, q[1].y, q[2].y}), maxY = std::max({q[0].y, q[1].y, q[2].y});
        const int sx0 = std::max(0, int(std::floor(minX * kSamples))), sx1 = std::min(kSide - 1, int(maxX * kSamples));
        const int sy0 = std::max(0, int(std::floor(minY * kSamples))), sy1 = std::min(kSide - 1, int(maxY * kSamples));
        for (int sy = sy0; sy <= sy1; ++sy)
            for (int sx = sx0; sx <= sx1; ++sx) {
                const double x = (sx + 0.5) / kSamples, y = (sy + 0.5) / kSamples;
                const double w0 = ((q[1].x - x) * (q[2].y - y) - (q[2].x - x) * (q[1].y - y)) / area;
                const double w1 = ((q[2].x - x) * (q[0].y - y) - (q[0].x - x) * (q[2].y - y)) / area;
                const double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                const double depth = w0 * q[0].z + w1 * q[1].z + w2 * q[2].z;
                Colour c = t.colour;
                if (t.tile) {
                    const Colour s = tileColour(*t.tile, w0 * t.u[0] + w1 * t.u[1] + w2 * t.u[2],
                                                w0 * t.v[0] + w1 * t.v[1] + w2 * t.v[2]);
                    c = {s.r, s.g, s.b, s.a * (c.a > 0 ? c.a : 1)};
                    const double u = w0 * t.u[0] + w1 * t.u[1] + w2 * t.u[2];
                    const double v = w0 * t.v[0] + w1 * t.v[1] + w2 * t.v[2];
                    if (t.joints && mortar(u, v))
                        c = {c.r * 0.45, c.g * 0.45, c.b * 0.45, c.a};
                    if (t.rings) {
                        const double d = std::sqrt((u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5)) * 9;
                        const double k = d > 4.3 ? 0.55 : d - std::floor(d) < 0.3 ? 0.72 : 1.0;
                        c = {0.8 * k, 0.62 * k, 0.4 * k, 1};
                    }
                }
                put(sx, sy, {c.r * shade + shine, c.g * shade + shine, c.b * shade + shine, c.a}, depth);
            }
    }

    // Three courses of stones a face, each shifted by half a stone.
    static bool mortar(double u, double v)
    {
        const double course = v * 3, row = std::floor(course);
        const double along = u * 2 + (int(row) % 2 != 0 ? 0.5 : 0);
        return course - row < 0.1 || along - std::floor(along) < 0.06;
    }

    std::vector<Colour> m_colour;
    std::vector<double> m_depth;
};

std::vector<Point3> cornersOf(const Mesh& mesh)
{
    std::vector<Point3> points;
    for (const Triangle& t : mesh)
        points.insert(points.end(), std::begin(t.p), std::end(t.p));
    return points;
}

// The view of the mesh, made smaller into the upper right of the cell for
// a seed (its seeds go before it, lower left).
itematlas::ModelView viewOf(const Mesh& mesh, Mark mark)
{
    itematlas::ModelView view = itematlas::modelView(cornersOf(mesh), mark == Mark::back);
    if (mark == Mark::seed) {
        const double k = 0.72;
        view.scale *= k;
        view.offsetX = view.offsetX * k + itematlas::kIconSize * (1 - k) - 3;
        view.offsetY = view.offsetY * k + 3;
    }
    return view;
}

// The voxel pen's shapes are pale blue: a form, not a material.
const Colour kShapeBlue{0.62, 0.72, 0.86, 1};

Mesh voxelShape(const std::string& name)
{
    Mesh m;
    const Colour c = kShapeBlue;
    using Poly = std::vector<std::pair<double, double>>;
    const auto arc = [](double cx, double cz, double r, double from, double to, int steps) {
        Poly p;
        for (int i = 0; i <= steps; ++i) {
            const double a = from + (to - from) * i / steps;
            p.push_back({cx + r * std::cos(a), cz + r * std::sin(a)});
        }
        return p;
    };
    const double pi = 3.141592653589793;
    // The part of the block's square outside a circle, as four fans from
    // the corners.
    const auto complement = [&](double r) {
        for (int q = 0; q < 4; ++q) {
            const double a0 = q * pi / 2, a1 = (q + 1) * pi / 2;
            const double cx = 0.5 + 0.5 * (std::cos(a0) + std::cos(a1)), cz = 0.5 + 0.5 * (std::sin(a0) + std::sin(a1));
            Poly p{{std::round(cx), std::round(cz)}, {0.5 + 0.5 * std::cos(a0), 0.5 + 0.5 * std::sin(a0)}};
            for (const auto& point : arc(0.5, 0.5, r, a0, a1, 6))
                p.push_back(point);
            p.push_back({0.5 + 0.5 * std::cos(a1), 0.5 + 0.5 * std::sin(a1)});
            addPrism(m, p, 0, 1, c);
        }
    };
    if (name == "Box")
        addBox(m, {0, 0, 0}, {1, 1, 1}, c);
    else if (name == "Flat_Box")
        addBox(m, {0, 0, 0}, {1, 0.25, 1}, c);
    else if (name == "Wall")
        addBox(m, {0, 0, 0}, {1, 1, 0.25}, c);
    else if (name == "Bar")
        addBox(m, {0.375, 0, 0.375}, {0.625, 1, 0.625}, c);
    else if (name == "Horizontal_Bar")
        addBox(m, {0, 0.375, 0.375}, {1, 0.625, 0.625}, c);
    else if (name == "Cylinder")
        addCylinder(m, 0.5, 0.5, 0.5, 0, 1, c);
    else if (name == "Pillar")
        addCylinder(m, 0.5, 0.5, 0.22, 0, 1, c);
    else if (name == "Pillar_Quarter") {
        Poly p{{0, 0}};
        for (const auto& point : arc(0, 0, 1, 0, pi / 2, 8))
            p.push_back(point);
        addPrism(m, p, 0, 1, c);
    } else if (name == "Cylinder_Complement")
        complement(0.5);
    else if (name == "Complement_Pillar")
        complement(0.3);
    else if (name == "Quarter_Complement_Pillar") {
        Poly p{{1, 1}, {0, 1}};
        for (const auto& point : arc(0, 0, 1, pi / 2, 0, 8))
            p.push_back(point);
        p.push_back({1, 0});
        addPrism(m, p, 0, 1, c);
    } else if (name == "Ramp")
        addSidePrism(m, {{0, 0}, {1, 0}, {1, 1}}, 0, 1, c);
    else if (name == "Ramp_Low_Slope")
        addSidePrism(m, {{0, 0}, {1, 0}, {1, 0.5}}, 0, 1, c);
    else if (name == "Ramp_High_Slope")
        addSidePrism(m, {{0.5, 0}, {1, 0}, {1, 1}}, 0, 1, c);
    else {
        // The stairs: steps of a quarter, fewer and lower for the low slope,
        // in the back half for the high one.
        const bool low = name == "Stairs_Low_Slope", high = name == "Stairs_High_Slope";
        const int steps = low ? 2 : 4;
        for (int k = 0; k < steps; ++k) {
            const double x0 = high ? 0.5 + 0.5 * k / steps : double(k) / steps;
            const double top = low ? 0.25 * (k + 1) : double(k + 1) / steps;
            addBox(m, {x0, 0, 0}, {1, top, 1}, c);
        }
    }
    return m;
}

Mesh picture(const Icon& icon)
{
    Mesh m;
    const std::string what = icon.source;
    const Colour c{icon.colour.r / 255.0, icon.colour.g / 255.0, icon.colour.b / 255.0, 1};
    if (what == "book") {
        addBox(m, {0, 0, 0}, {0.72, 0.05, 1}, c);
        addBox(m, {0.03, 0.05, 0.03}, {0.7, 0.17, 0.97}, {0.95, 0.93, 0.86, 1});
        addBox(m, {0, 0.17, 0}, {0.72, 0.22, 1}, c);
        addBox(m, {0, 0, 0}, {0.06, 0.22, 1}, {c.r * 0.7, c.g * 0.7, c.b * 0.7, 1});
    } else if (what == "cartridges") {
        for (int k = 0; k < 3; ++k) {
            const double x = 0.2 + 0.3 * k, z = 0.3 + 0.15 * (k % 2);
            addCylinder(m, x, z, 0.11, 0, 0.55, c);
            addLathe(m, x, z, {{0.1, 0.55}, {0.09, 0.7}, {0.05, 0.8}, {0, 0.84}}, {0.72, 0.45, 0.25, 1});
        }
    } else if (what == "tool") {
        // A handle with the digging head; the universal tool's head has a
        // ring round it.
        addCylinder(m, 0.5, 0.5, 0.07, 0, 0.7, {0.45, 0.3, 0.18, 1});
        addLathe(m, 0.5, 0.5, {{0, 0.65}, {0.2, 0.7}, {0.24, 0.82}, {0.18, 0.95}, {0, 1.0}}, c);
        if (icon.shape == itematlas::Shape::diamond)
            addCylinder(m, 0.5, 0.5, 0.3, 0.78, 0.84, {0.85, 0.85, 0.9, 1});
    } else if (what == "crate") {
        addBox(m, {0, 0, 0}, {1, 1, 1}, c);
        const Colour band{c.r * 0.6, c.g * 0.6, c.b * 0.6, 1};
        for (double y : {0.0, 0.88})
            addBox(m, {-0.03, y, -0.03}, {1.03, y + 0.12, 1.03}, band);
    } else if (what == "sheet") {
        // Drawn flat by drawIcon.
    }
    return m;
}

void drawSheet(Sampler& s, const Icon& icon)
{
    const Colour paper{icon.colour.r / 255.0, icon.colour.g / 255.0, icon.colour.b / 255.0, 1};
    const Colour roll{paper.r * 0.75, paper.g * 0.72, paper.b * 0.65, 1};
    const Colour ink{0.35, 0.25, 0.18, 1};
    // The paper's top stays plain: the inventory reads the sheet there.
    s.rect(9, 6, 55, 56, paper, 0);
    for (double y = 14; y < 52; y += 5) {
        s.rect(13, y, 19, y + 1.2, ink, -1);
        s.rect(45, y, 51, y + 1.2, ink, -1);
    }
    s.ellipse(32, 6, 25, 3.5, roll, -2);
    s.ellipse(32, 56, 25, 4, roll, -2);
    // The seal of a recipe, lower right.
    s.ellipse(51, 51, 5, 5, {0.75, 0.15, 0.12, 1}, -3);
}

// The seeds before a seed's plant.
void drawSeeds(Sampler& s)
{
    const Colour seed{0.55, 0.38, 0.2, 1};
    s.ellipse(14, 50, 6, 4.5, seed, -1e250);
    s.ellipse(24, 54, 6, 4.5, {0.62, 0.45, 0.24, 1}, -1e250);
    s.ellipse(19, 43, 6, 4.5, {0.5, 0.34, 0.18, 1}, -1e250);
}

// The corner of a resource block a player has picked up and places again.
void drawUserCorner(Sampler& s)
{
    s.ellipse(52, 52, 8, 8, {0.2, 0.18, 0.16, 1}, -1e250);
    s.ellipse(52, 52, 6, 6, {0.95, 0.85, 0.35, 1}, -1e251);
}

// A cube of the tile (a slab for a gate chip, a heap, ingots or a log by
// the mark), the same view as a model.
Mesh cube(const materialgen::Tile* tile, Mark mark, bool backing)
{
    Mesh m;
    if (mark == Mark::heap) {
        addLathe(m, 0.5, 0.5, {{0, 0}, {0.5, 0}, {0.46, 0.12}, {0.34, 0.3}, {0.18, 0.44}, {0, 0.5}}, {}, tile);
        return m;
    }
    if (mark == Mark::ingots) {
        // Two ingots side by side and one across them.
        const std::vector<std::pair<double, double>> ingot{{0, 0}, {0.42, 0}, {0.36, 0.22}, {0.06, 0.22}};
        for (double x : {0.0, 0.55}) {
            std::vector<std::pair<double, double>> at;
            for (const auto& [px, py] : ingot)
                at.push_back({px + x, py});
            addSidePrism(m, at, 0.05, 0.95, {});
        }
        const size_t top = m.size();
        addSidePrism(m, ingot, 0, 0.9, {});
        for (size_t i = top; i < m.size(); ++i)
            for (Point3& p : m[i].p)
                p = {p.z + 0.05, p.y + 0.22, p.x + 0.29};
        wrapTile(m, 0, tile);
        return m;
    }
    const double top = mark == Mark::slab ? 0.4 : 1.0;
    if (backing) {
        // Leaves over a darker crown, so the cube stays whole.
        const Colour dark = tile ? meanColour(*tile) : Colour{};
        addBox(m, {0.04, 0.04, 0.04}, {0.96, top - 0.04, 0.96}, {dark.r * 0.55, dark.g * 0.55, dark.b * 0.55, 1});
    }
    addBox(m, {0, 0, 0}, {1, top, 1}, {}, tile);
    for (Triangle& t : m) {
        t.joints = mark == Mark::wall;
        t.rings = (mark == Mark::log || mark == Mark::userLog) && t.p[0].y == top && t.p[1].y == top &&
                  t.p[2].y == top;
    }
    return m;
}

// The icon's pixels, or an empty list when its source is missing.
std::vector<Rgba> drawIcon(const Icon& icon, ModelFiles& models)
{
    const int n = itematlas::kIconSize;
    Sampler s;
    Rgba tint = icon.colour;
    switch (icon.look) {
    case Look::shape: {
        std::vector<Rgba> out(size_t(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                out[size_t(y) * n + size_t(x)] = itematlas::iconPixel(icon, x, y);
        return out;
    }
    case Look::model: {
        const Mesh mesh = models.mesh(icon.source);
        if (mesh.empty())
            return {};
        s.draw(mesh, viewOf(mesh, icon.mark));
        break;
    }
    case Look::block:
    case Look::foliage: {
        const TileLook* t = tileOf(icon.source);
        if (!t)
            return {};
        if (t->layer == 1 && icon.look == Look::block) {
            // A plant stands as its tile.
            if (icon.mark == Mark::seed)
                s.drawFlat(t->tile, 22, 4, 60, 42);
            else
                s.drawFlat(t->tile, 4, 4, 60, 60);
        } else {
            const Mesh mesh = cube(&t->tile, icon.mark, icon.look == Look::foliage);
            s.draw(mesh, viewOf(mesh, icon.mark));
        }
        break;
    }
    case Look::vase: {
        const TileLook* t = tileOf(icon.source);
        if (!t)
            return {};
        Mesh mesh;
        addLathe(mesh, 0, 0,
                 {{0, 0}, {0.3, 0}, {0.4, 0.12}, {0.47, 0.36}, {0.42, 0.6}, {0.26, 0.8}, {0.22, 0.9}, {0.32, 1.0},
                  {0.27, 1.0}, {0.18, 0.9}},
                 meanColour(t->tile));
        s.draw(mesh, viewOf(mesh, icon.mark));
        break;
    }
    case Look::voxelShape: {
        // Fitted as the whole block would be, so each shape shows its part
        // of the block.
        Mesh block;
        addBox(block, {0, 0, 0}, {1, 1, 1}, {});
        s.draw(voxelShape(icon.source), viewOf(block, icon.mark));
        break;
    }
    case Look::picture: {
        tint = Rgba{};
        if (std::string(icon.source) == "sheet") {
            drawSheet(s, icon);
            break;
        }
        const Mesh mesh = picture(icon);
        if (mesh.empty())
            return {};
        s.draw(mesh, viewOf(mesh, icon.mark));
        break;
    }
    }
    if (icon.mark == Mark::seed)
        drawSeeds(s);
    if (icon.mark == Mark::user || icon.mark == Mark::userLog)
        drawUserCorner(s);
    return s.resolve(tint);
}

bool drawAtlas(const std::string& folder, const std::string& path)
{
    const int width = itematlas::atlasWidth();
    const int height = itematlas::atlasHeight();
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 32);
    if (!bitmap)
        return false;
    ModelFiles models(folder);
    bool complete = true;
    // Cells without an icon stay transparent.
    for (int y = 0; y < height; ++y)
        std::memset(FreeImage_GetScanLine(bitmap, y), 0, size_t(width) * 4);
    for (int i = 0; i < itematlas::iconCount(); ++i) {
        const Icon& icon = itematlas::kIcons[i];
        const std::vector<Rgba> pixels = drawIcon(icon, models);
        if (pixels.empty()) {
            std::fprintf(stderr, "itematlas: nothing to draw the icon %s from (%s)\n", icon.name, icon.source);
            complete = false;
            continue;
        }
        const itematlas::Bounds b = itematlas::bounds(i);
        for (int y = 0; y < itematlas::kIconSize; ++y) {
            BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - (b.minY + y)); // stored bottom-up
            for (int x = 0; x < itematlas::kIconSize; ++x) {
                const Rgba& p = pixels[size_t(y) * itematlas::kIconSize + size_t(x)];
                BYTE* d = row + (b.minX + x) * 4;
                d[FI_RGBA_RED] = p.r;
                d[FI_RGBA_GREEN] = p.g;
                d[FI_RGBA_BLUE] = p.b;
                d[FI_RGBA_ALPHA] = p.a;
            }
        }
    }
    const bool ok = complete && saveImageReplacing(bitmap, FIF_PNG, PNG_Z_BEST_COMPRESSION, path);
    FreeImage_Unload(bitmap);
    return ok;
}

bool writeLayout(const std::string& path)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<svg>\n  <layer>\n    <group>\n";
    for (int i = 0; i < itematlas::iconCount(); ++i) {
        const itematlas::Bounds b = itematlas::bounds(i);
        xml += "      <bitmapobject OstrelMaterial_Material=\"" + escapedXmlText(itematlas::kIcons[i].name) +
               "\" bounds_minx=\"" + std::to_string(b.minX) + "\" bounds_miny=\"" + std::to_string(b.minY) +
               "\" bounds_maxx=\"" + std::to_string(b.maxX) + "\" bounds_maxy=\"" + std::to_string(b.maxY) +
               "\"/>\n";
    }
    xml += "    </group>\n  </layer>\n</svg>\n";
    return writeFileReplacing(path, xml);
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: itematlas <game folder>\n"
                                   "Draws the item icon atlas from the folder's models and writes it with its layout\n"
                                   "into <game folder>/hud.\n";
    if (const int end = toolargs::checkCommandLine(argc, argv, "itematlas", kUsage, 1); end >= 0)
        return end;
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/hud").c_str(), 0755);
    FreeImage_Initialise(FALSE);
    int rc = 0;
    for (const auto& [name, written] :
         {std::pair{itematlas::kImageName, drawAtlas(folder, folder + "/" + itematlas::kImageName)},
          std::pair{itematlas::kLayoutName, writeLayout(folder + "/" + itematlas::kLayoutName)}}) {
        if (!written) {
            std::fprintf(stderr, "itematlas: cannot write %s/%s\n", folder.c_str(), name);
            rc = 1;
        }
    }
    FreeImage_DeInitialise();
    return rc;
}
