// The icons of the whole content, as the wiki export builds it (blocks,
// plants, objects, items, recipes): every icon name a class names is in the
// atlas, every class's icon drawn by the server shows something, no two
// classes' icons are near-identical, and every icon drawn from a model has
// the outline of the model the class shows, read through the engine's model
// loading and compared with the atlas picture as ImageMagick decodes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ContentExport.h"
#include "ItemAtlasLayout.h"
#include "bitmap/MagickPicture.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "entity/GameEntity.h"
#include "io/FolderMountScope.h"
#include "item/ItemModul.h"
#include "model/ItemModel.h"
#include "scenegraph/Group.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/World.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "software/BinBitmap.h"
#include "text/TextConvert.h"

#ifdef ORB_GAME_DIR
namespace {

using namespace QelGame;
constexpr int kSize = itematlas::kIconSize;

// One class's icon as the server draws it (for the export and the
// inventory alike), premultiplied RGBA of 64 x 64.
struct ClassIcon {
    std::string name, primary, secondary, model;
    int mode = 0;
    std::vector<int> rgba;
};

struct Content {
    std::vector<ClassIcon> icons;
    int missing = 0; // "Icon not found" lines while building
};

std::vector<int> pixelsOf(CBinBitmap* bitmap)
{
    std::vector<int> out;
    if (!bitmap || bitmap->getWidth() != kSize || bitmap->getHeight() != kSize)
        return out;
    CBitmapLock lock;
    bitmap->lock(lock);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const CVector4 p = lock.getPixel(x, y);
            const int a = int(std::lround(p.w * 255));
            for (float c : {p.x, p.y, p.z})
                out.push_back(int(std::lround(c * 255)) * a / 255);
            out.push_back(a);
        }
    bitmap->unlock(lock);
    return out;
}

// The content built once for the suite, each class drawn once (under the
// first of its names, as the export walks them).
const Content& content()
{
    static const Content built = [] {
        Content c;
        testsupport::FolderMountScope game{ORB_GAME_DIR};
        testsupport::LogCapture log;
        withGameContent([&](Server* server) {
            std::map<CQelString, EntityClass*> byKey(server->getEntityClassNames());
            server->getEntityFactory()->forEachClass(
                [&](const CQelString& key, EntityClass* cls) { byKey[key] = cls; });
            std::set<CQelString> seen;
            for (const auto& [key, cls] : byKey) {
                auto* g = dynamic_cast<GameEntity*>(cls);
                ItemModul* item = g ? g->getItemModul() : nullptr;
                if (!item || !seen.insert(cls->getEntityName()).second)
                    continue;
                ClassIcon icon;
                icon.name = toUtf8(cls->getEntityName());
                icon.primary = toUtf8(item->getItem_Icon_Primary());
                icon.secondary = toUtf8(item->getItem_Icon_Secondary());
                icon.mode = item->getItem_Icon_Mode();
                if (auto* model = dynamic_cast<ItemModel*>(g->getModel()))
                    icon.model = toUtf8(model->getModel());
                qel_refptr<CBinBitmap> drawn = server->renderItemIcon(cls, CQelString());
                icon.rgba = pixelsOf(drawn.get());
                c.icons.push_back(std::move(icon));
            }
            return true;
        });
        c.missing = log.countContaining("Icon not found");
        return c;
    }();
    return built;
}

TEST(ContentIcons, EveryNamedIconIsInTheAtlasAndEveryClassShowsOne)
{
    const Content& c = content();
    ASSERT_GT(c.icons.size(), 500u) << "the whole content: blocks, plants, objects, items and recipes";
    EXPECT_EQ(c.missing, 0);
    for (const ClassIcon& icon : c.icons) {
        SCOPED_TRACE(icon.name);
        EXPECT_FALSE(icon.primary.empty()) << "every item names its icon";
        for (const std::string& name : {icon.primary, icon.secondary})
            EXPECT_TRUE(name.empty() || itematlas::findIcon(name.c_str())) << name;
        ASSERT_EQ(icon.rgba.size(), size_t(kSize) * kSize * 4) << "a 64 x 64 icon";
        int opaque = 0;
        for (size_t i = 3; i < icon.rgba.size(); i += 4)
            opaque += icon.rgba[i] >= 128;
        EXPECT_GT(opaque, 40) << "the icon shows its thing";
    }
}

// Two icons are near-identical when fewer than one pixel in a hundred
// differs by more than 16 in a channel (about the least difference of two
// greys that an eye tells apart side by side).
// Counted up to the limit.
int visiblyDifferentPixels(const std::vector<int>& a, const std::vector<int>& b, int limit)
{
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && n < limit; i += 4)
        for (size_t k = 0; k < 4; ++k)
            if (std::abs(a[i + k] - b[i + k]) > 16) {
                ++n;
                break;
            }
    return n;
}

TEST(ContentIcons, NoTwoClassesShareANearIdenticalIcon)
{
    const Content& c = content();
    const int limit = kSize * kSize / 100;
    for (size_t i = 0; i < c.icons.size(); ++i)
        for (size_t j = i + 1; j < c.icons.size(); ++j) {
            const ClassIcon& a = c.icons[i];
            const ClassIcon& b = c.icons[j];
            if (a.rgba.size() != b.rgba.size() || a.rgba.empty())
                continue;
            const int different = visiblyDifferentPixels(a.rgba, b.rgba, limit);
            EXPECT_GE(different, limit) << a.name << " (" << a.primary << ") and " << b.name << " (" << b.primary
                                        << ") look alike: " << different << " pixels differ";
        }
}

// ---- the outline of the model ----------------------------------------

struct ModelFile {
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    std::unique_ptr<CWorld> world = std::make_unique<CWorld>(engine.get(), nullptr);
    CGroup* root = nullptr;
    bool loaded = false;
    explicit ModelFile(const std::string& file)
    {
        root = new CGroup(nullptr, world.get());
        root->setGroup(world->getMainGroup());
        loaded = world->loadModelFile(fromUtf8(file), root, 14, 0);
    }
    ~ModelFile() { world.reset(); }
};

using Triangle = std::array<itematlas::Point3, 3>;

void trianglesOf(CGroup* group, std::vector<Triangle>& out)
{
    for (int i = 0; i < group->getChildCount(); ++i) {
        if (auto* sub = dynamic_cast<CGroup*>(group->getChild(i))) {
            trianglesOf(sub, out);
            continue;
        }
        auto* p = dynamic_cast<CPolygon*>(group->getChild(i));
        if (!p)
            continue;
        std::vector<itematlas::Point3> corners;
        for (int k = 0; k < p->getCornerCount(); ++k)
            if (p->hasCornerVertex(k)) {
                const CVector3 v = p->getCornerPosition(k);
                corners.push_back({v.x, v.y, v.z});
            }
        for (size_t k = 1; k + 1 < corners.size(); ++k)
            out.push_back({corners[0], corners[k], corners[k + 1]});
    }
}

// Which pixel centres of the cell the model covers, seen as the atlas sees
// its models.
std::vector<bool> coverage(const std::vector<Triangle>& triangles, bool fromBehind)
{
    std::vector<itematlas::Point3> points;
    for (const Triangle& t : triangles)
        points.insert(points.end(), t.begin(), t.end());
    const itematlas::ModelView view = itematlas::modelView(points, fromBehind);
    std::vector<bool> covered(size_t(kSize) * kSize, false);
    for (const Triangle& t : triangles) {
        const itematlas::Point3 a = view.apply(t[0]), b = view.apply(t[1]), c = view.apply(t[2]);
        const auto side = [](const itematlas::Point3& p, const itematlas::Point3& q, double x, double y) {
            return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
        };
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double s0 = side(a, b, px, py), s1 = side(b, c, px, py), s2 = side(c, a, px, py);
                if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))
                    covered[size_t(y) * kSize + size_t(x)] = true;
            }
    }
    return covered;
}

TEST(ContentIcons, EveryIconDrawnFromAModelHasTheOutlineOfTheClassesModel)
{
    const Content& c = content();
    testsupport::FolderMountScope game{ORB_GAME_DIR};
    const testsupport::MagickPicture atlas =
        testsupport::readMagickPicture(std::string(ORB_GAME_DIR) + "/" + itematlas::kImageName);
    ASSERT_TRUE(atlas.valid());
    std::map<std::string, std::unique_ptr<ModelFile>> files;
    int checked = 0;
    for (const ClassIcon& icon : c.icons) {
        const itematlas::Icon* entry = itematlas::findIcon(icon.primary.c_str());
        if (!entry || entry->look != itematlas::Look::model)
            continue;
        SCOPED_TRACE(icon.name + " (" + icon.primary + ")");
        EXPECT_EQ(icon.model, entry->source) << "the icon is drawn from the model the class shows";
        const std::string file = itematlas::modelFile(icon.model.c_str());
        auto& loaded = files[file];
        if (!loaded)
            loaded = std::make_unique<ModelFile>(file);
        ASSERT_TRUE(loaded->loaded) << file;
        const std::string group = itematlas::modelGroup(icon.model.c_str());
        CGroup* g = group.empty() ? loaded->root : loaded->root->findChild(fromUtf8(group).c_str(), false);
        ASSERT_NE(g, nullptr);
        std::vector<Triangle> triangles;
        trianglesOf(g, triangles);
        const std::vector<bool> covered = coverage(triangles, entry->mark == itematlas::Mark::back);
        const itematlas::Bounds cell = itematlas::bounds(itematlas::indexOf(icon.primary.c_str()));
        const auto opaque = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < kSize && y < kSize && atlas.alpha(cell.minX + x, cell.minY + y) >= 128;
        };
        const auto near = [&](int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < kSize && y + dy < kSize &&
                        covered[size_t(y + dy) * kSize + size_t(x + dx)])
                        return true;
            return false;
        };
        int inModel = 0, shown = 0, inIcon = 0, explained = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (covered[size_t(y) * kSize + size_t(x)]) {
                    ++inModel;
                    shown += opaque(x, y);
                }
                if (opaque(x, y)) {
                    ++inIcon;
                    explained += near(x, y);
                }
            }
        ASSERT_GT(inModel, 0);
        // What the model covers the icon shows; what the icon shows lies on
        // the model or its outline (two pixels).
        EXPECT_GE(shown, inModel * 97 / 100) << shown << " of " << inModel;
        EXPECT_GE(explained, inIcon * 97 / 100) << explained << " of " << inIcon;
        ++checked;
    }
    EXPECT_GT(checked, 100) << "the items and objects with models";
}

} // namespace
#endif
