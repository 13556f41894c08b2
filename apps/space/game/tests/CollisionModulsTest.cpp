// The collision shape modules as the class's collision description reads
// them, the game entity class as the collection it walks, and what the
// modules describe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/CollisionModuls.h"
#include "collision/CollisionObject.h"
#include "core/RefPtr.h"
#include "model/ItemModel.h"
#include "model/SkeletModelModul.h"
#include "objects/PhysicObject.h"
#include "store/Descriptions.h"
#include "support/DescribedMembers.h"
#include "support/ModelWorld.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

struct CollisionModulsTest : ::testing::Test, gametest::ModelWorld {
    // The objects of the first description a model module of the class
    // asked for.
    const CReferenceList<CCollisionObjectDesc>* objects()
    {
        // Compiling the class registers its modules, and only then does the recording net hold a
        // description. If there is none, the expectation reports it and the callers stop on the
        // null result.
        cls->compile();
        EXPECT_FALSE(net->collisionDescriptions.empty());
        return net->collisionDescriptions.empty() ? nullptr : &net->collisionDescriptions[0]->getObjectsList();
    }
};

void expectVector(const CVector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

void expectMaterial(const CQelPHMaterial* m, float staticFriction, float dynamicFriction, float restitution,
                    float hardness, int id)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->getStaticFriction(), staticFriction);
    EXPECT_FLOAT_EQ(m->getDynamicFriction(), dynamicFriction);
    EXPECT_FLOAT_EQ(m->getRestitution(), restitution);
    // Hardness is read back from the material's fourth coefficient.
    EXPECT_FLOAT_EQ(m->getFourthCoefficient(), hardness);
    EXPECT_EQ(m->getMaterial(), id);
}

TEST_F(CollisionModulsTest, ADefaultBoxGivesTheDescriptionDefaults)
{
    // The model module is what asks for a collision system; the box only supplies a shape to it.
    add(new ItemModel(cls), u"model");
    add(new BoxCollisionModul(cls), u"box");
    const auto* list = objects();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getCount(), 1);
    CCollisionObjectDesc* box = list->get(0);
    EXPECT_EQ(box->getType(), CCollisionObjectDesc::Box);
    expectVector(box->getSize(), 1, 1, 1);
    expectVector(box->getPosition(), 0, 0, 0);
    // The description holds the rotation as a quaternion, so no rotation is (0, 0, 0, 1) and not
    // three zero angles.
    EXPECT_EQ(box->getRotation(), CVector4(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(box->getMass(), 1.0f);
    EXPECT_FLOAT_EQ(box->getDensity(), 1.0f);
    expectMaterial(box->getMaterial(), 0.5f, 0.5f, 0.2f, 0.5f, 0);
}

// Every kind with values of its own, among modules that are no collision
// shapes, in module order.
TEST_F(CollisionModulsTest, EveryShapeModuleGivesItsObjectInModuleOrder)
{
    add(new SkeletModelModul(cls), u"model");
    auto* box = add(new BoxCollisionModul(cls), u"box");
    box->setSize(CVector3(2, 3, 4));
    box->setPosition(CVector3(1, 2, 3));
    // The module takes angles in degrees. A quarter turn about y becomes a quaternion whose y and
    // w are sin 45° and cos 45°, both 0.70710678, as checked below.
    box->setRotation(CVector3(0, 90, 0));
    box->setMass(5);
    box->setDensity(0.25f);
    box->setTrigger(true);
    box->setStaticFriction(0.9f);
    box->setDynamicFriction(0.8f);
    box->setRestitution(0.1f);
    box->setHardness(0.7f);
    box->setGlobalMaterial(BaseCollisionModul::QEL_MAT_ICE);
    // A second model module among the shapes adds no object to the list, so nine modules give
    // seven objects.
    add(new ItemModel(cls), u"other");
    add(new SphereCollisionModul(cls), u"sphere")->setRadius(0.5f);
    auto* capsule = add(new CapsuleZCollisionModul(cls), u"capsule");
    capsule->setRadius(0.3f);
    capsule->setLength(1.8f);
    auto* cylinder = add(new CylinderZCollisionModul(cls), u"cylinder");
    cylinder->setRadius(0.4f);
    cylinder->setLength(2.5f);
    add(new ConvexCollisionModul(cls), u"hull")->setFileName(u"models/rock_hull.qel3d");
    add(new TriMeshCollisionModul(cls), u"mesh")->setFileName(u"models/cave.qel3d");
    // The base module describes an object too: type 0, the same as a box, with the default size
    // and only the mass changed.
    add(new BaseCollisionModul(cls), u"plain")->setMass(3);

    const auto* list = objects();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getCount(), 7);
    struct Row {
        int type;
        CVector3 size;
        float radius, length;
        const char* file;
    };
    // Expected objects in module order. The types do not rise with it: the capsule is 3 and the
    // cylinder after it is 2. Values a kind does not set stay at 1, or at an empty file name.
    const Row rows[] = {
        {0, CVector3(2, 3, 4), 1, 1, ""},     {1, CVector3(1, 1, 1), 0.5f, 1, ""},
        {3, CVector3(1, 1, 1), 0.3f, 1.8f, ""}, {2, CVector3(1, 1, 1), 0.4f, 2.5f, ""},
        {4, CVector3(1, 1, 1), 1, 1, "models/rock_hull.qel3d"},
        {5, CVector3(1, 1, 1), 1, 1, "models/cave.qel3d"},
        {0, CVector3(1, 1, 1), 1, 1, ""},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        CCollisionObjectDesc* object = list->get(i);
        EXPECT_EQ(object->getType(), rows[i].type);
        expectVector(object->getSize(), rows[i].size.x, rows[i].size.y, rows[i].size.z);
        EXPECT_FLOAT_EQ(object->getRadius(), rows[i].radius);
        EXPECT_FLOAT_EQ(object->getLength(), rows[i].length);
        EXPECT_EQ(toUtf8(object->getFileName()), rows[i].file);
    }
    CCollisionObjectDesc* first = list->get(0);
    expectVector(first->getPosition(), 1, 2, 3);
    EXPECT_NEAR(first->getRotation().y, 0.70710678f, 1e-5f);
    EXPECT_NEAR(first->getRotation().w, 0.70710678f, 1e-5f);
    EXPECT_FLOAT_EQ(first->getMass(), 5.0f);
    EXPECT_FLOAT_EQ(first->getDensity(), 0.25f);
    // The ice material set on the module arrives as id 5, the last argument.
    expectMaterial(first->getMaterial(), 0.9f, 0.8f, 0.1f, 0.7f, 5);
    EXPECT_FLOAT_EQ(list->get(6)->getMass(), 3.0f);
    // Each model module has a system of its own made from the same modules.
    ASSERT_EQ(net->collisionSystems.size(), 2u);
    // The second model module, added after the box, still gets all seven shapes, including the one
    // registered before it.
    EXPECT_EQ(net->collisionDescriptions[1]->getObjectsCount(), 7);
}

TEST_F(CollisionModulsTest, TriggerChangesNothingInTheDescription)
{
    add(new ItemModel(cls), u"model");
    add(new BoxCollisionModul(cls), u"a");
    // The two boxes differ only in the trigger flag, so any difference between their descriptions
    // would come from it.
    add(new BoxCollisionModul(cls), u"b")->setTrigger(true);
    const auto* list = objects();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getCount(), 2);
    EXPECT_EQ(list->get(0)->getType(), list->get(1)->getType());
    EXPECT_EQ(list->get(0)->getSize(), list->get(1)->getSize());
    EXPECT_EQ(list->get(0)->getMass(), list->get(1)->getMass());
    const CQelPHMaterial* a = list->get(0)->getMaterial();
    // The expected values are taken from the first box, so this comparison holds whatever the
    // defaults are.
    expectMaterial(list->get(1)->getMaterial(), a->getStaticFriction(), a->getDynamicFriction(), a->getRestitution(),
                   a->getFourthCoefficient(), a->getMaterial());
}

TEST_F(CollisionModulsTest, ARegistrationAgainReplacesTheSystemAndAClassOfAnotherKindGetsNone)
{
    auto* model = add(new ItemModel(cls), u"model");
    add(new SphereCollisionModul(cls), u"ball");
    cls->compile();
    // Registering once more makes a second system, and the model must point to that one.
    model->doRegister(nullptr);
    ASSERT_EQ(net->collisionSystems.size(), 2u);
    EXPECT_EQ(model->getCollisionSystem(), net->collisionSystems[1].get());
    // A count of 1 shows that the model has released its reference to the first system.
    EXPECT_EQ(net->collisionSystems[0]->getRefCount(), 1); // the recording net's own

    // A plain entity class is no collection of collision shapes.
    EntityClass* plain = makeClass(u"Plain");
    auto* other = new ItemModel(plain);
    plain->registerModul(other);
    plain->registerModul(new BoxCollisionModul(plain));
    plain->compile();
    // The plain class has a box module as well, yet its model gets no system and the net's count
    // stays at 2.
    EXPECT_EQ(other->getCollisionSystem(), nullptr);
    EXPECT_EQ(net->collisionSystems.size(), 2u);
}

TEST_F(CollisionModulsTest, TheModulesDescribeTheBaseMembersThenTheirOwn)
{
    // The key lists are compared element by element, so a changed order, a missing key or an extra
    // one fails.
    const std::vector<std::string> base = {"Position",       "Rotation",        "Mass",
                                           "Density",        "Trigger",         "StaticFriction",
                                           "DynamicFriction", "Restitution",    "Hardness",
                                           "GlobalMaterial"};
    struct Row {
        int code;
        std::vector<std::string> own;
    };
    const Row rows[] = {
        {BaseCollisionModul::classNumber, {}},
        {BoxCollisionModul::classNumber, {"Size"}},
        {SphereCollisionModul::classNumber, {"Radius"}},
        {CapsuleZCollisionModul::classNumber, {"Radius", "Length"}},
        {CylinderZCollisionModul::classNumber, {"Radius", "Length"}},
        {ConvexCollisionModul::classNumber, {"FileName"}},
        {TriMeshCollisionModul::classNumber, {"FileName"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        std::vector<std::string> keys = base;
        // The kind's own names follow the ten shared ones: the box gives eleven keys, with Size
        // last.
        keys.insert(keys.end(), row.own.begin(), row.own.end());
        EXPECT_EQ(gametest::describedKeys(row.code), keys);
    }
    // A missing property and one of another type both end as null here, and the assertion catches
    // either.
    auto* material = dynamic_cast<EntityModulNormalPropertyDesc*>(
        gametest::describedClass(BoxCollisionModul::classNumber)->findProperty(u"GlobalMaterial"));
    ASSERT_NE(material, nullptr);
    auto& values = material->getEnum();
    // Stops the test before get(21) if the list is shorter; the valid indexes are 0 to 21.
    ASSERT_EQ(values.getCount(), 22);
    EXPECT_EQ(toUtf8(values.get(9)->getName()), "QEL_MAT_MONSTER");
    EXPECT_EQ(toUtf8(values.get(21)->getName()), "QEL_MAT_AIR");
    EXPECT_EQ(values.get(21)->getValue(), 21);
    // Defaults are described as text, so a trigger that is off reads "0".
    EXPECT_EQ(gametest::describedDefault(BoxCollisionModul::classNumber, "Trigger"), "0");
}

} // namespace
