// The data check of the placeable objects: after the voxel content is
// defined, every voxel-mesh class's "file$GROUP" meshes resolve in the
// generated model files (one direct child per "$" part, with faces), every
// group lies in the object's 0-degree box at 0.25 m a voxel less its model
// shift, and every icon it names is in the icon atlas's table. Objects whose
// builders have not landed contribute nothing.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>
#include "gtest/gtest-spi.h"
#include <memory>
#include <string>

#include "ItemAtlasLayout.h"
#include "content/VoxelMeshDescription.h"
#include "core/RefPtr.h"
#include "engine/Engine3D.h"
#include "entity/GameEntity.h"
#include "scenegraph/Group.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/World.h"
#include "server/Server.h"
#include "support/ContentWorld.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelMeshModul.h"

using namespace QelGame;

namespace {

// One model file loaded into a world of its own, with no renderer-side input from the tests. The
// world is built on the raw pointer of the engine, so engine has to stay declared above world:
// members are initialised in that order.
struct LoadedModel {
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    std::unique_ptr<CWorld> world = std::make_unique<CWorld>(engine.get(), nullptr);
    CGroup* root = nullptr;
    bool loaded = false;
    explicit LoadedModel(const CQelString& file)
    {
        // The group is hung under the world's main group before the load, and the load fills it.
        // The root pointer stays valid only as long as the world, and it is set even when loading
        // fails, so loaded has to be asked separately.
        root = new CGroup(nullptr, world.get());
        root->setGroup(world->getMainGroup());
        loaded = world->loadModelFile(file, root, 14, 0);
    }
    // The world goes first, while the engine it was given is still held by the reference above.
    ~LoadedModel() { world.reset(); }
};

struct VoxelObjectData : gametest::ContentWorld {};

// Checks the voxel-mesh classes of the server from that index on; answers
// how many meshes it checked.
int checkObjects(Server* server, int from = 0)
{
    // Each model file is loaded once per call, however many objects name it. A file that failed to
    // load stays in the map too, so each further reference to it reports the failure again without
    // another attempt.
    std::map<std::string, std::unique_ptr<LoadedModel>> files;
    int checked = 0;
    for (int c = from; c < server->getUserEntityClassCount(); ++c) {
        auto* cls = dynamic_cast<GameEntity*>(server->getUserEntityClass(c));
        VoxelMeshModul* mesh = cls ? cls->getVoxelMeshModul() : nullptr;
        auto* d = mesh ? dynamic_cast<CVoxelMeshDescription*>(mesh->getDescription()) : nullptr;
        // A class that is no GameEntity, has no voxel mesh module or has another kind of
        // description is passed over without a failure and without being counted. The returned
        // number is therefore the only sign that something was really checked.
        if (!d)
            continue;
        SCOPED_TRACE(toUtf8(d->getName()));
        const std::string icon = toUtf8(d->getPrimaryIcon());
        // An object without an icon is accepted; a name that is set must equal a table entry
        // exactly, including its case.
        if (!icon.empty()) {
            EXPECT_TRUE(std::any_of(std::begin(itematlas::kIcons), std::end(itematlas::kIcons),
                                    [&](const itematlas::Icon& i) { return icon == i.name; }))
                << icon << " is not in the icon atlas";
        }
        // An object can name a second mesh for its active look. An empty reference is skipped, so
        // one object adds zero, one or two to the count, and both meshes are measured against the
        // same box.
        for (const CQelString& reference : {d->getWorldMesh(), d->getWorldMeshActive()}) {
            const std::string text = toUtf8(reference);
            if (text.empty())
                continue;
            SCOPED_TRACE(text);
            const size_t dollar = text.find('$');
            // The ASSERT macros return without a value and so cannot be used in a function that
            // returns int. Each failure that makes the rest pointless is an EXPECT followed by a
            // skip written by hand.
            EXPECT_NE(dollar, std::string::npos);
            if (dollar == std::string::npos)
                continue;
            const std::string file = text.substr(0, dollar);
            auto& model = files[file];
            if (!model)
                model = std::make_unique<LoadedModel>(fromUtf8(file));
            EXPECT_TRUE(model->loaded);
            CGroup* group = model->root;
            // Walks down one group per "$" part. For "m$A$B" the first "$" is at 1 and the next at
            // 3, so the part is "A"; then no further "$" is found, the part is "B" and the loop
            // ends. A part that is not found leaves a null group, which stops the walk.
            for (size_t at = dollar; group && at != std::string::npos;) {
                const size_t next = text.find('$', at + 1);
                const std::string part = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
                group = group->findChild(fromUtf8(part).c_str(), false);
                at = next;
            }
            EXPECT_NE(group, nullptr) << "the group is not in the file";
            EXPECT_GT(d->getOrientationsCount(), 0);
            // The number of orientations is tested before orientation 0 is read. An orientation
            // without boxes leaves nothing to measure against, so its mesh is not counted.
            if (!group || d->getOrientationsCount() == 0 || d->getOrientations(0)->getBoxCount() == 0)
                continue;
            const CVoxelMeshDescription_Orientation* o = d->getOrientations(0);
            // Only box 0 of orientation 0 is used, in whole voxels; the other turns are not
            // measured here.
            const CIntBox box = o->getBox(0)->getBox();
            const CVector3 shift = o->getModelShift();
            int faces = 0;
            for (int i = 0; i < group->getChildCount(); ++i)
                if (auto* p = dynamic_cast<CPolygon*>(group->getChild(i))) {
                    ++faces;
                    for (int k = 0; k < p->getCornerCount(); ++k) {
                        const CVector3 v = p->getCornerPosition(k);
                        // With a box from -2 to 3 in x and a shift of -0.125, the corners may lie
                        // from -2 * 0.25 + 0.125 = -0.375 to 3 * 0.25 + 0.125 = 0.875. The extra
                        // 0.001 absorbs float rounding at the faces that lie exactly on the box.
                        EXPECT_GE(v.x, box.m_min.x * 0.25f - shift.x - 0.001f);
                        EXPECT_GE(v.y, box.m_min.y * 0.25f - shift.y - 0.001f);
                        EXPECT_GE(v.z, box.m_min.z * 0.25f - shift.z - 0.001f);
                        EXPECT_LE(v.x, box.m_max.x * 0.25f - shift.x + 0.001f);
                        EXPECT_LE(v.y, box.m_max.y * 0.25f - shift.y + 0.001f);
                        EXPECT_LE(v.z, box.m_max.z * 0.25f - shift.z + 0.001f);
                    }
                }
            // A group without polygons would pass the corner checks without a single comparison,
            // so at least one face is demanded.
            EXPECT_GT(faces, 0);
            ++checked;
        }
    }
    return checked;
}

TEST_F(VoxelObjectData, EveryObjectsMeshAndIconExistAndTheMeshFitsItsBox)
{
    content()->loadVoxelContent();
    // The count is not checked, since it depends on how many objects are defined; this test fails
    // only through the expectations inside the check.
    checkObjects(content());
}

// The check itself on objects made as the catalogue makes them: a chest, a
// barrel with a model shift and the lamp with its active look; then a
// missing group, a group that does not fit and an unknown icon are found.
TEST_F(VoxelObjectData, TheCheckFindsMissingGroupsBoxesThatDoNotFitAndUnknownIcons)
{
    const auto object = [&](const char16_t* name, const char16_t* icon, const char16_t* mesh, const char16_t* active,
                            CIntBox box, CVector3 shift) {
        qel_refptr<CVoxelMeshDescription> d = new CVoxelMeshDescription();
        d->setName(name);
        d->setPrimaryIcon(icon);
        d->setWorldMesh(mesh);
        // The active mesh is optional: null leaves it unset.
        if (active)
            d->setWorldMeshActive(active);
        d->setMode(14);
        d->createAuto4Orientations(box, CIVector3(0, 0, 0), shift);
        qel_refptr<GameEntity> cls(content()->createVoxelMeshEntity(d.get()));
        return cls;
    };
    // Holds a reference to each class made here until the test ends.
    std::vector<qel_refptr<GameEntity>> keep;
    keep.push_back(object(u"Voxel_Chest", u"Chest", u"models/items/voxelentities.qel3d$CHEST", nullptr,
                          CIntBox(CIVector3(-2, 0, -3), CIVector3(2, 5, 3)), CVector3(0, 0, 0)));
    keep.push_back(object(u"Voxel_Barrel", u"Barrel", u"models/items/voxelentities.qel3d$FASS", nullptr,
                          CIntBox(CIVector3(-2, 0, -2), CIVector3(3, 6, 3)), CVector3(-0.125f, 0, -0.125f)));
    keep.push_back(object(u"Voxel_Lamp", u"Lamp", u"models/items/voxelentities.qel3d$LAMPINACTIVE",
                          u"models/items/voxelentities.qel3d$LAMPACTIVE", CIntBox(CIVector3(0, 0, 0), CIVector3(2, 2, 2)),
                          CVector3(0.25f, 0, 0.25f)));
    // Relies on new classes being added at the end of the server's list: the last three are the
    // ones made above.
    const int from = content()->getUserEntityClassCount() - 3;
    // One mesh each for the chest and the barrel and two for the lamp make four.
    EXPECT_EQ(checkObjects(content(), from), 4);

    // Faults the check must report.
    for (auto [mesh, icon, box] : {std::tuple{u"models/items/voxelentities.qel3d$NOSUCHGROUP", u"Chest",
                                              CIntBox(CIVector3(-2, 0, -3), CIVector3(2, 5, 3))},
                                   {u"models/items/voxelentities.qel3d$CHEST", u"Chest",
                                    CIntBox(CIVector3(0, 0, 0), CIVector3(1, 1, 1))},
                                   {u"models/items/voxelentities.qel3d$CHEST", u"NoSuchIcon",
                                    CIntBox(CIVector3(-2, 0, -3), CIVector3(2, 5, 3))}}) {
        gametest::ContentWorld* self = this;
        keep.push_back(object(u"Voxel_Faulty", icon, mesh, nullptr, box, CVector3(0, 0, 0)));
        // Starts at the newest class, so a faulty object of an earlier round cannot supply the
        // failure that this round has to produce.
        const int from = content()->getUserEntityClassCount() - 1;
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                                                                 &failures);
            // While the reporter lives, failures raised on this thread go into the array and do
            // not fail this test. The expectation below stands outside that scope, so it reports
            // normally again.
            checkObjects(self->content(), from);
        }
        EXPECT_GT(failures.size(), 0) << toUtf8(CQelString(mesh)) << " " << toUtf8(CQelString(icon));
    }
}

} // namespace
