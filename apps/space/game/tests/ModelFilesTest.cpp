// The generated model files of the game folder (tools/modelgen) read back
// through the engine's model loading: every group of the recipe table is a
// direct child of its file's group, holds faces with known materials, lies
// in the box its placeable objects give it, and the particular looks (sign
// caption face, active and inactive electronic parts, door hinge, ladder)
// are as the objects' content expects. The bytes repeat from run to run and
// an independent walker takes every file whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ModelRecipes.h"
#include "RigRecipes.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "io/FolderMountScope.h"
#include "scenegraph/Group.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/World.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

using modelgen::Box3;

// Every file the model tool writes: the static groups' and the rigs'.
std::vector<std::string> allModelFiles()
{
    std::vector<std::string> files = modelgen::modelFiles();
    for (const std::string& f : modelgen::rigFiles())
        files.push_back(f);
    return files;
}

struct LoadedFile {
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    std::unique_ptr<CWorld> world = std::make_unique<CWorld>(engine.get(), nullptr);
    CGroup* root = nullptr;
    bool loaded = false;
    explicit LoadedFile(const std::string& file, int chunkFlags = 14)
    {
        root = new CGroup(nullptr, world.get());
        root->setGroup(world->getMainGroup());
        loaded = world->loadModelFile(fromUtf8(file), root, chunkFlags, 0);
    }
    ~LoadedFile()
    {
        world.reset();
    }
};

// The model files read once each, as the groups ask for them.
struct LoadedFiles {
    std::map<std::string, std::unique_ptr<LoadedFile>> byName;
    // The group g names, a direct child of its file's root (null if none).
    CGroup* group(const modelgen::Group& g)
    {
        auto& f = byName[g.file];
        if (!f)
            f = std::make_unique<LoadedFile>(g.file);
        return f->root->findChild(fromUtf8(g.name).c_str(), false);
    }
};

struct Faces {
    int count = 0;
    Box3 bounds{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
    std::set<std::string> materials;
};

Faces facesOf(CGroup* group)
{
    Faces f;
    for (int i = 0; i < group->getChildCount(); ++i) {
        auto* p = dynamic_cast<CPolygon*>(group->getChild(i));
        if (!p)
            continue;
        ++f.count;
        if (CMaterial* m = p->getMaterial())
            f.materials.insert(toUtf8(m->getName()));
        for (int c = 0; c < p->getCornerCount(); ++c) {
            if (!p->hasCornerVertex(c))
                continue;
            const CVector3 v = p->getCornerPosition(c);
            f.bounds = Box3{std::min(f.bounds.x0, v.x), std::min(f.bounds.y0, v.y), std::min(f.bounds.z0, v.z),
                            std::max(f.bounds.x1, v.x), std::max(f.bounds.y1, v.y), std::max(f.bounds.z1, v.z)};
        }
    }
    return f;
}

bool inside(const Box3& in, const Box3& box, float slack)
{
    return in.x0 >= box.x0 - slack && in.y0 >= box.y0 - slack && in.z0 >= box.z0 - slack && in.x1 <= box.x1 + slack
           && in.y1 <= box.y1 + slack && in.z1 <= box.z1 + slack;
}

std::string text(const Box3& b)
{
    char s[160];
    std::snprintf(s, sizeof s, "(%.3f, %.3f, %.3f)-(%.3f, %.3f, %.3f)", b.x0, b.y0, b.z0, b.x1, b.y1, b.z1);
    return s;
}

class ModelFiles : public ::testing::Test {
protected:
    testsupport::FolderMountScope game{ORB_GAME_DIR};
};

TEST_F(ModelFiles, EveryGroupLoadsAsADirectChildWithFacesInsideItsBox)
{
    ASSERT_TRUE(game.mounted());
    const auto groups = modelgen::modelGroups();
    std::map<std::string, std::unique_ptr<LoadedFile>> files;
    for (const std::string& file : modelgen::modelFiles()) {
        files[file] = std::make_unique<LoadedFile>(file);
        ASSERT_TRUE(files[file]->loaded) << file;
    }
    for (const modelgen::Group& g : groups) {
        SCOPED_TRACE(g.file + "$" + g.name);
        CGroup* group = files[g.file]->root->findChild(fromUtf8(g.name).c_str(), false);
        ASSERT_NE(group, nullptr);
        const Faces f = facesOf(group);
        EXPECT_GT(f.count, 0);
        // A group that only the hand shows is built in its hold's frame;
        // RigFilesTest checks it in the hand.
        if (g.handHeld < 0) {
            EXPECT_TRUE(inside(f.bounds, g.box, 0.001f)) << text(f.bounds) << " in " << text(g.box);
        }
        if (g.maxSize > 0 && g.handHeld < 0) {
            const float longest = std::max({f.bounds.x1 - f.bounds.x0, f.bounds.y1 - f.bounds.y0, f.bounds.z1 - f.bounds.z0});
            EXPECT_GE(longest, g.minSize);
            EXPECT_LE(longest, g.maxSize);
        }
        for (const std::string& m : f.materials)
            EXPECT_TRUE(std::any_of(modelgen::materialRecipes().begin(), modelgen::materialRecipes().end(),
                                    [&](const modelgen::MaterialRecipe& r) { return r.name == m; }))
                << m;
        // The textures lie beside the model file.
        for (int i = 0; i < group->getChildCount(); ++i)
            if (auto* p = dynamic_cast<CPolygon*>(group->getChild(i)); p && p->getMaterial())
                for (int t = 0; t < p->getMaterial()->getTextureCount(); ++t) {
                    const std::string name = toUtf8(p->getMaterial()->getTexture(t)->fileName);
                    const std::string folder = g.file.substr(0, g.file.rfind('/') + 1);
                    EXPECT_EQ(name.find('/'), std::string::npos) << name;
                    EXPECT_TRUE(std::filesystem::exists(std::string(ORB_GAME_DIR) + "/" + folder + name)) << name;
                }
    }
    // Every placeable object's group lies in that object's own box (a group
    // two objects share fits both).
    for (const modelgen::PlacedObject& o : modelgen::placedObjects()) {
        SCOPED_TRACE(o.name);
        CGroup* group = files[o.file]->root->findChild(fromUtf8(o.group).c_str(), false);
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(inside(facesOf(group).bounds, modelgen::objectModelBox(o), 0.001f));
    }
}

// Closed parts use every edge twice, once each way, so their faces point
// outward; no face is without area; groups keep their triangle budgets.
TEST_F(ModelFiles, FacesAreClosedOutwardWithAreaAndWithinTheirBudgets)
{
    ASSERT_TRUE(game.mounted());
    LoadedFiles files;
    for (const modelgen::Group& g : modelgen::modelGroups()) {
        SCOPED_TRACE(g.file + "$" + g.name);
        CGroup* group = files.group(g);
        ASSERT_NE(group, nullptr);
        const bool open = std::any_of(g.parts.begin(), g.parts.end(), [](const modelgen::Part& p) {
            return p.kind == modelgen::Kind::faceX || p.kind == modelgen::Kind::cloudRing;
        });
        std::map<std::tuple<long, long, long, long, long, long>, int> edges;
        const auto key = [](const CVector3& a, const CVector3& b) {
            const auto q = [](float v) { return std::lround(v * 1e4f); };
            return std::tuple{q(a.x), q(a.y), q(a.z), q(b.x), q(b.y), q(b.z)};
        };
        int triangles = 0;
        float volume = 0;
        for (int i = 0; i < group->getChildCount(); ++i) {
            auto* p = dynamic_cast<CPolygon*>(group->getChild(i));
            if (!p)
                continue;
            const int n = p->getCornerCount();
            triangles += n - 2;
            const CVector4 plane = p->getPlane();
            // The reader takes the plane from the first three corners and
            // leaves it unnormalised below 1e-5; a face without area has none.
            EXPECT_GT(std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z), 1e-7f) << "a face without area";
            for (int c = 0; c < n; ++c)
                ++edges[key(p->getCornerPosition(c), p->getCornerPosition((c + 1) % n))];
            // The enclosed volume by the faces' own planes (area x the plane
            // normal's share of the centroid): positive only when the planes
            // the engine lights and culls by look out of the part.
            CVector3 centroid(0, 0, 0);
            float area = 0;
            for (int c = 1; c + 1 < n; ++c) {
                const CVector3 a = p->getCornerPosition(0), b = p->getCornerPosition(c), d = p->getCornerPosition(c + 1);
                const CVector3 u(b.x - a.x, b.y - a.y, b.z - a.z), w(d.x - a.x, d.y - a.y, d.z - a.z);
                area += 0.5f * std::sqrt(std::pow(u.y * w.z - u.z * w.y, 2.0f) + std::pow(u.z * w.x - u.x * w.z, 2.0f)
                                         + std::pow(u.x * w.y - u.y * w.x, 2.0f));
            }
            for (int c = 0; c < n; ++c) {
                const CVector3 v = p->getCornerPosition(c);
                centroid = CVector3(centroid.x + v.x / float(n), centroid.y + v.y / float(n), centroid.z + v.z / float(n));
            }
            volume += area * (plane.x * centroid.x + plane.y * centroid.y + plane.z * centroid.z) / 3.0f;
        }
        EXPECT_LE(triangles, modelgen::triangleBudget(g.file));
        if (open)
            continue;
        int unmatched = 0;
        for (const auto& [e, count] : edges) {
            const auto& [ax, ay, az, bx, by, bz] = e;
            const auto back = edges.find(std::tuple{bx, by, bz, ax, ay, az});
            unmatched += back == edges.end() || back->second != count;
        }
        EXPECT_EQ(unmatched, 0);
        EXPECT_GT(volume, 0.0f) << "the faces look into the part";
    }
}

// Shapes round an axis come from the engine's lathe, whose radius only
// changes by factors: the profiles that start or end on the axis still
// close there, and every such shape reaches its part's box (its profile's
// widest radius across, its lowest and highest point along).
TEST_F(ModelFiles, TurnedShapesReachTheExtentsOfTheirProfiles)
{
    ASSERT_TRUE(game.mounted());
    LoadedFiles files;
    std::set<modelgen::Kind> seen;
    for (const modelgen::Group& g : modelgen::modelGroups()) {
        if (g.parts.size() != 1)
            continue;
        const modelgen::Part& part = g.parts.front();
        using K = modelgen::Kind;
        if (part.kind != K::lathe && part.kind != K::sphere && part.kind != K::coneY && part.kind != K::cylinderX
            && part.kind != K::cylinderY && part.kind != K::cylinderZ)
            continue;
        SCOPED_TRACE(g.file + "$" + g.name);
        CGroup* group = files.group(g);
        ASSERT_NE(group, nullptr);
        const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
        Box3 want{lerp(g.box.x0, g.box.x1, part.at.x0), lerp(g.box.y0, g.box.y1, part.at.y0), lerp(g.box.z0, g.box.z1, part.at.z0),
                  lerp(g.box.x0, g.box.x1, part.at.x1), lerp(g.box.y0, g.box.y1, part.at.y1), lerp(g.box.z0, g.box.z1, part.at.z1)};
        if (part.kind == K::lathe) {
            float r = 0, t0 = 1, t1 = 0;
            for (const auto& [pr, pt] : part.profile) {
                r = std::max(r, pr);
                t0 = std::min(t0, pt);
                t1 = std::max(t1, pt);
            }
            const float cx = (want.x0 + want.x1) / 2, cz = (want.z0 + want.z1) / 2;
            const float hx = (want.x1 - want.x0) / 2 * r, hz = (want.z1 - want.z0) / 2 * r;
            want = Box3{cx - hx, lerp(want.y0, want.y1, t0), cz - hz, cx + hx, lerp(want.y0, want.y1, t1), cz + hz};
        }
        const Box3 got = facesOf(group).bounds;
        for (const auto& [a, b] : {std::pair{got.x0, want.x0}, {got.y0, want.y0}, {got.z0, want.z0}, {got.x1, want.x1},
                                   {got.y1, want.y1}, {got.z1, want.z1}})
            EXPECT_NEAR(a, b, 0.001f) << text(got) << " against " << text(want);
        seen.insert(part.kind);
    }
    EXPECT_TRUE(seen.count(modelgen::Kind::lathe));
}

TEST_F(ModelFiles, SignsCarryTheCaptionFaceAndSwitchingPartsTwoLooks)
{
    ASSERT_TRUE(game.mounted());
    LoadedFile b(modelgen::kVoxelEntitiesB);
    ASSERT_TRUE(b.loaded);
    const auto group = [&](const char* name) { return b.root->findChild(fromUtf8(name).c_str(), false); };
    for (const char* sign : {"SIGN", "WALLSIGN", "GROUNDSIGNFINISH", "SIGN2FINISH", "DIRSIGNFINISH"}) {
        SCOPED_TRACE(sign);
        ASSERT_NE(group(sign), nullptr);
        EXPECT_TRUE(facesOf(group(sign)).materials.count(modelgen::kSignMaterial));
        // The caption face spans its texture once.
        CGroup* g = group(sign);
        for (int i = 0; i < g->getChildCount(); ++i)
            if (auto* p = dynamic_cast<CPolygon*>(g->getChild(i));
                p && p->getMaterial() && toUtf8(p->getMaterial()->getName()) == modelgen::kSignMaterial) {
                ASSERT_EQ(p->getCornerCount(), 4);
                float lo = 1, hi = 0;
                for (int c = 0; c < 4; ++c) {
                    lo = std::min({lo, p->cornerUV(c).x, p->cornerUV(c).y});
                    hi = std::max({hi, p->cornerUV(c).x, p->cornerUV(c).y});
                }
                EXPECT_EQ(lo, 0.0f);
                EXPECT_EQ(hi, 1.0f);
                // Upright and unmirrored for a viewer in front of the face
                // (on its outward +x side, +y up; the engine's frame is
                // left-handed, so the viewer's right is +z):
                // u grows to the viewer's right, v upwards (the OpenGL
                // textures hold a picture's first row at v = 1), so the
                // caption's first row is its top and its first column its
                // left.
                const CVector4 plane = p->getPlane();
                EXPECT_GT(plane.x, 0.0f) << "the caption face looks away from +x";
                for (int c = 0; c < 4; ++c)
                    for (int d = 0; d < 4; ++d) {
                        const CVector3 a = p->getCornerPosition(c), e = p->getCornerPosition(d);
                        const CVector3 ua = p->cornerUV(c), ue = p->cornerUV(d);
                        if (a.z > e.z + 1e-4f) {
                            EXPECT_GT(ua.x, ue.x) << "u must grow to the viewer's right (+z)";
                        }
                        if (a.y > e.y + 1e-4f) {
                            EXPECT_GT(ua.y, ue.y) << "v must grow upwards";
                        }
                    }
            }
    }
    for (auto [off, on] : {std::pair{"LEDFINISH", "LEDACTIVEFINISH"}, {"BUTTONFINISH", "BUTTONFINISHACTIVE"},
                           {"BUTTONGROUND", "BUTTONGROUNDACTIVE"}, {"SWITCHOFF", "SWITCHON"}}) {
        SCOPED_TRACE(off);
        ASSERT_NE(group(off), nullptr);
        ASSERT_NE(group(on), nullptr);
        EXPECT_NE(facesOf(group(off)).materials, facesOf(group(on)).materials);
    }
    LoadedFile a(modelgen::kVoxelEntities);
    ASSERT_TRUE(a.loaded);
    CGroup* lampOff = a.root->findChild(u"LAMPINACTIVE", false);
    CGroup* lampOn = a.root->findChild(u"LAMPACTIVE", false);
    ASSERT_TRUE(lampOff && lampOn);
    EXPECT_NE(facesOf(lampOff).materials, facesOf(lampOn).materials);
    // The doors turn about the vertical axis through their group's origin:
    // one edge of each door leaf lies on it.
    for (const char* door : {"WOODDOORFINISHED", "DOOR2FINISH"}) {
        const Box3 f = facesOf(group(door)).bounds;
        EXPECT_TRUE((std::fabs(f.x0) < 0.001f || std::fabs(f.x1) < 0.001f) && (std::fabs(f.z0) < 0.001f || std::fabs(f.z1) < 0.001f))
            << door << " " << text(f);
    }
}

TEST_F(ModelFiles, TwoRunsGiveTheSameBytesAndEveryFileWalksWhole)
{
    testsupport::TempFolder first, second;
    std::string out;
    ASSERT_EQ(testsupport::runTool({ORB_MODELGEN, first.path()}, &out), 0) << out;
    ASSERT_EQ(testsupport::runTool({ORB_MODELGEN, second.path()}, &out), 0) << out;
    for (const std::string& file : allModelFiles()) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> a = testsupport::readBytes(first.file(file));
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, testsupport::readBytes(second.file(file)));
        EXPECT_EQ(a, testsupport::readBytes(std::string(ORB_GAME_DIR) + "/" + file)) << "the game folder is stale";
        ASSERT_EQ(testsupport::runTool({"/usr/bin/python3",
                                        std::string(ORB_SOURCE_ROOT) + "/libs/scenemanager/tests/scripts/world_chunks.py",
                                        first.file(file)},
                                       &out),
                  0)
            << out;
        EXPECT_NE(out.find("GAMEHDRQEL|180\nMODEL VIEW|"), std::string::npos) << out;
        EXPECT_NE(out.find("kind 1 format 17"), std::string::npos) << out;
        const size_t total = out.find("total ");
        ASSERT_NE(total, std::string::npos);
        EXPECT_EQ(out.substr(total), "total " + std::to_string(a.size()) + " " + std::to_string(a.size()) + "\n");
    }
    // A second run into the same folder rewrites no model file.
    const auto stamp = std::filesystem::last_write_time(first.file(modelgen::kDummy));
    ASSERT_EQ(testsupport::runTool({ORB_MODELGEN, first.path()}, &out), 0) << out;
    EXPECT_EQ(std::filesystem::last_write_time(first.file(modelgen::kDummy)), stamp);
}

TEST_F(ModelFiles, EveryWrittenFileHasItsLineInTheContentManifestAndEveryLineItsFile)
{
    std::ifstream in(std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/data/content/models.txt");
    std::set<std::string> listed;
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("model:") || line.starts_with("skelet:")) {
            // A sub-model ("file$name") is in its file.
            const size_t colon = line.find(':') + 1;
            const std::string name = line.substr(colon, line.find('\t') - colon);
            listed.insert(name.substr(0, name.find('$')));
        }
    ASSERT_FALSE(listed.empty());
    for (const std::string& file : allModelFiles())
        EXPECT_TRUE(listed.count(file)) << file;
    for (const std::string& file : listed)
        EXPECT_TRUE(std::filesystem::exists(std::string(ORB_GAME_DIR) + "/" + file)) << file << " is listed but not in the game folder";
}

// Every sub-model the manifest lists ("file$GROUP", the names the content
// asks for) resolves in the written file as the model loading resolves it:
// one direct child per "$" part, by its exact name, holding faces.
TEST_F(ModelFiles, EveryListedSubModelResolvesToADirectChildWithFaces)
{
    ASSERT_TRUE(game.mounted());
    std::ifstream in(std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/data/content/models.txt");
    std::map<std::string, std::unique_ptr<LoadedFile>> files;
    int resolved = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("model:"))
            continue;
        const std::string name = line.substr(6, line.find('\t') - 6);
        if (name.find('$') == std::string::npos)
            continue;
        SCOPED_TRACE(name);
        const std::string file = name.substr(0, name.find('$'));
        auto& f = files[file];
        if (!f)
            f = std::make_unique<LoadedFile>(file);
        ASSERT_TRUE(f->loaded);
        CGroup* group = f->root;
        for (size_t at = name.find('$'); at != std::string::npos && group;) {
            const size_t next = name.find('$', at + 1);
            const std::string part = name.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
            group = group->findChild(fromUtf8(part).c_str(), false);
            at = next;
        }
        ASSERT_NE(group, nullptr);
        EXPECT_GT(facesOf(group).count, 0);
        ++resolved;
    }
    EXPECT_GT(resolved, 40);
}

// Every file is read whole without a line in the log: no record refused,
// cut short or over the reader's caps, read as a model (14) or with the
// material chunks skipped (7, as skeleton files are read); each static file
// gives back as many groups as the table writes into it.
TEST_F(ModelFiles, EveryFileReadsBackWithoutALogLineAndWithItsWrittenGroupCount)
{
    ASSERT_TRUE(game.mounted());
    std::map<std::string, int> written;
    for (const modelgen::Group& g : modelgen::modelGroups())
        ++written[g.file];
    for (const int flags : {14, 7})
        for (const std::string& file : allModelFiles()) {
            SCOPED_TRACE(file + " read with flags " + std::to_string(flags));
            testsupport::LogCapture log;
            LoadedFile f(file, flags);
            ASSERT_TRUE(f.loaded);
            EXPECT_EQ(log.lines, std::vector<std::string>{});
            if (!written.count(file))
                continue;
            int groups = 0;
            for (int i = 0; i < f.root->getChildCount(); ++i)
                groups += dynamic_cast<CGroup*>(f.root->getChild(i)) != nullptr;
            EXPECT_EQ(groups, written[file]);
        }
}

TEST_F(ModelFiles, NoObjectCodeRepeatsAcrossTheFiles)
{
    ASSERT_TRUE(game.mounted());
    std::map<std::string, std::string> seen;
    const auto key = [](const SCode& c) {
        char s[64];
        std::snprintf(s, sizeof s, "%08x-%04x-%04x-%02x%02x%02x%02x%02x%02x%02x%02x", unsigned(c.word0), c.word1, c.word2,
                      c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3], c.bytes[4], c.bytes[5], c.bytes[6], c.bytes[7]);
        return std::string(s);
    };
    for (const std::string& file : allModelFiles()) {
        LoadedFile f(file);
        ASSERT_TRUE(f.loaded);
        std::vector<CGroup*> open{f.root};
        while (!open.empty()) {
            CGroup* g = open.back();
            open.pop_back();
            for (int i = 0; i < g->getChildCount(); ++i) {
                C3DObject* child = g->getChild(i);
                const std::string where = file + " " + toUtf8(g->getName()) + "#" + std::to_string(i);
                const auto [it, fresh] = seen.emplace(key(child->getCode()), where);
                EXPECT_TRUE(fresh) << where << " repeats the code of " << it->second;
                if (auto* sub = dynamic_cast<CGroup*>(child))
                    open.push_back(sub);
            }
        }
    }
}

// --- which way each face looks ------------------------------------------------

// One primitive of a group as the tool places it: its kind, its box in the
// group's frame and, for a turned shape, its profile.
struct Solid {
    modelgen::Kind kind;
    std::string material;
    Box3 box;
    const std::vector<std::pair<float, float>>* profile = nullptr;
};

// The primitives of parts placed by fractions of the box (the stairs as
// their four steps).
std::vector<Solid> solidsOf(const std::vector<modelgen::Part>& parts, const Box3& g)
{
    const auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    std::vector<Solid> out;
    for (const modelgen::Part& p : parts) {
        const Box3 b{lerp(g.x0, g.x1, p.at.x0), lerp(g.y0, g.y1, p.at.y0), lerp(g.z0, g.z1, p.at.z0),
                     lerp(g.x0, g.x1, p.at.x1), lerp(g.y0, g.y1, p.at.y1), lerp(g.z0, g.z1, p.at.z1)};
        if (p.kind == modelgen::Kind::stairsX) {
            for (int k = 0; k < 4; ++k)
                out.push_back({modelgen::Kind::box, p.material,
                               Box3{lerp(b.x0, b.x1, float(k) / 4), b.y0, b.z0, lerp(b.x0, b.x1, float(k + 1) / 4),
                                    lerp(b.y0, b.y1, float(k + 1) / 4), b.z1}});
            continue;
        }
        out.push_back({p.kind, p.material, b, &p.profile});
    }
    return out;
}

// Whether the face's plane (the one the engine lights and culls by) looks
// out of the primitive: away from the middle of a convex one, to the
// outside of a turned profile (its right-hand side, the caps of its open
// ends along the axis), +x for a flat caption face, down for the cloud
// ring.
bool looksOut(CPolygon* p, const CVector3& c, const Solid& part)
{
    using K = modelgen::Kind;
    const int n = p->getCornerCount();
    const CVector4 plane = p->getPlane();
    const Box3& b = part.box;
    const CVector3 mid((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, (b.z0 + b.z1) / 2);
    CVector3 out(c.x - mid.x, c.y - mid.y, c.z - mid.z);
    switch (part.kind) {
    case K::wedgeX: // the ramp's middle lies low toward its high end
        out = CVector3(c.x - (b.x0 + 0.67f * (b.x1 - b.x0)), c.y - (b.y0 + 0.33f * (b.y1 - b.y0)), c.z - mid.z);
        break;
    case K::faceX: out = CVector3(1, 0, 0); break;
    case K::cloudRing: out = CVector3(0, -1, 0); break;
    case K::lathe: {
        // In the profile's frame: r across the axis in half widths, t along
        // it in heights; the plane's normal taken there by the box's scale.
        const float hx = (b.x1 - b.x0) / 2, hz = (b.z1 - b.z0) / 2, h = b.y1 - b.y0;
        const float dx = (c.x - mid.x) / hx, dz = (c.z - mid.z) / hz, t = (c.y - b.y0) / h;
        const float r = std::sqrt(dx * dx + dz * dz);
        const float nr = r > 1e-6f ? (plane.x * hx * dx + plane.z * hz * dz) / r : 0.0f, nt = plane.y * h;
        const auto& profile = *part.profile;
        bool flat = true;
        for (int k = 0; k < n; ++k)
            flat = flat && std::fabs(p->getCornerPosition(k).y - c.y) < 1e-5f;
        float wantR = 0, wantT = 0;
        if (flat && profile.front().first > 0 && std::fabs(t - profile.front().second) < 1e-4f)
            wantT = -1; // the cap of the profile's open start
        else if (flat && profile.back().first > 0 && std::fabs(t - profile.back().second) < 1e-4f)
            wantT = 1; // that of its open end
        else {
            // The right-hand side of the profile's segment that the face's
            // corners lie on (the ring's corners are on the profile).
            float nearest = 1e30f;
            for (size_t k = 0; k + 1 < profile.size(); ++k) {
                const auto [r0, t0] = profile[k];
                const auto [r1, t1] = profile[k + 1];
                if (r0 <= 0 && r1 <= 0)
                    continue;
                const float lr = r1 - r0, lt = t1 - t0, ll = lr * lr + lt * lt;
                float d = 0;
                for (int i = 0; i < n; ++i) {
                    const CVector3 v = p->getCornerPosition(i);
                    const float vr = std::hypot((v.x - mid.x) / hx, (v.z - mid.z) / hz), vt = (v.y - b.y0) / h;
                    const float f = ll > 0 ? std::clamp(((vr - r0) * lr + (vt - t0) * lt) / ll, 0.0f, 1.0f) : 0.0f;
                    d = std::max(d, std::hypot(vr - (r0 + f * lr), vt - (t0 + f * lt)));
                }
                if (d < nearest) {
                    nearest = d;
                    wantR = lt;
                    wantT = -lr;
                }
            }
        }
        return nr * wantR + nt * wantT > 0;
    }
    default: break;
    }
    return plane.x * out.x + plane.y * out.y + plane.z * out.z > 0;
}

// Empty when the face looks out of a primitive of its material that holds
// it (whose box holds all its corners; for a box, on one of its sides: two
// boxes side by side share the plane between them), else what is wrong.
std::string wrongWay(CPolygon* p, const std::vector<Solid>& solids)
{
    const int n = p->getCornerCount();
    CVector3 c(0, 0, 0);
    for (int k = 0; k < n; ++k) {
        const CVector3 v = p->getCornerPosition(k);
        c = CVector3(c.x + v.x / float(n), c.y + v.y / float(n), c.z + v.z / float(n));
    }
    const std::string material = p->getMaterial() ? toUtf8(p->getMaterial()->getName()) : std::string();
    constexpr float kNear = 1e-4f;
    int holders = 0;
    for (const Solid& s : solids) {
        if (s.material != material)
            continue;
        const Box3& b = s.box;
        bool holds = true;
        bool side[6] = {true, true, true, true, true, true};
        for (int k = 0; k < n && holds; ++k) {
            const CVector3 v = p->getCornerPosition(k);
            holds = v.x >= b.x0 - kNear && v.x <= b.x1 + kNear && v.y >= b.y0 - kNear && v.y <= b.y1 + kNear
                    && v.z >= b.z0 - kNear && v.z <= b.z1 + kNear;
            const float d[6] = {v.x - b.x0, v.x - b.x1, v.y - b.y0, v.y - b.y1, v.z - b.z0, v.z - b.z1};
            for (int i = 0; i < 6; ++i)
                side[i] = side[i] && std::fabs(d[i]) < kNear;
        }
        if (holds && s.kind == modelgen::Kind::box)
            holds = std::any_of(std::begin(side), std::end(side), [](bool on) { return on; });
        if (!holds)
            continue;
        ++holders;
        if (looksOut(p, c, s))
            return {};
    }
    const std::string where = "the face at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ")";
    if (holders == 0)
        return where + " lies in no part of its material " + material;
    return where + " looks into its part";
}

// Every face of every primitive looks out of it, in the static groups and
// in each rig's skin: a primitive built inside out (its winding, a mirrored
// frame or a turned shape's sides) lights from the wrong side and shows
// its inside, even where the group as a whole still encloses a volume.
TEST_F(ModelFiles, EveryFaceLooksOutOfItsPrimitive)
{
    ASSERT_TRUE(game.mounted());
    LoadedFiles files;
    std::set<modelgen::Kind> seen;
    const auto check = [&](CGroup* group, const std::vector<Solid>& solids) {
        int wrong = 0;
        for (int i = 0; i < group->getChildCount(); ++i)
            if (auto* p = dynamic_cast<CPolygon*>(group->getChild(i))) {
                const std::string why = wrongWay(p, solids);
                if (!why.empty() && ++wrong <= 3)
                    ADD_FAILURE() << why;
            }
        EXPECT_EQ(wrong, 0);
        for (const Solid& s : solids)
            seen.insert(s.kind);
    };
    for (const modelgen::Group& g : modelgen::modelGroups()) {
        // A group that only the hand shows is built in its hold's frame.
        if (g.handHeld >= 0)
            continue;
        SCOPED_TRACE(g.file + "$" + g.name);
        CGroup* group = files.group(g);
        ASSERT_NE(group, nullptr);
        check(group, solidsOf(g.parts, g.box));
    }
    for (const modelgen::RigSet& set : modelgen::rigSets()) {
        const auto& look = set.skins.front();
        SCOPED_TRACE(look.file);
        LoadedFile f(look.file);
        ASSERT_TRUE(f.loaded);
        CGroup* skin = f.root->findChildGroupWithVertices();
        ASSERT_NE(skin, nullptr);
        std::vector<Solid> solids;
        for (const modelgen::RigPart& p : set.built.parts) {
            const std::string& colour = p.material == "A"   ? look.a
                                        : p.material == "B" ? look.b
                                        : p.material == "C" ? look.c
                                                            : look.d;
            for (Solid s : solidsOf({modelgen::Part{p.kind, {}, Box3{0, 0, 0, 1, 1, 1}, p.profile}}, p.box)) {
                s.material = modelgen::rigMaterialName(colour.empty() ? look.a : colour);
                s.profile = &p.profile;
                solids.push_back(s);
            }
        }
        check(skin, solids);
    }
    // Every kind of primitive was looked at.
    for (modelgen::Kind k : {modelgen::Kind::box, modelgen::Kind::cylinderX, modelgen::Kind::cylinderY, modelgen::Kind::cylinderZ,
                             modelgen::Kind::coneY, modelgen::Kind::sphere, modelgen::Kind::lathe, modelgen::Kind::wedgeX,
                             modelgen::Kind::faceX, modelgen::Kind::cloudRing})
        EXPECT_TRUE(seen.count(k)) << int(k);
}

} // namespace
