/*
 * Checks the tree of model descriptions in memory and through the archive. Each node holds counted
 * references to children and material replacements, and a controller adds a further link through
 * setMesh; adding a child and setting a mesh both refuse links that would close a cycle. The
 * archive tests write such a tree to a document and read it back through the class registry, where
 * the mesh classes share one type code and come back as the base class. One shared set of default
 * checks serves new objects, objects made by the registry and objects read from an empty node.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "description/ModelDescription.h"
#include "io/BinaryDocument.h"
#include "io/ClassRegistry.h"
#include "io/MemoryStream.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"

namespace {

// Counts its disposals so that tests see when a description goes.
class TrackedModel : public CAdvModel {
public:
    // The counter belongs to the test and must outlive the object, since the destructor writes to
    // it.
    explicit TrackedModel(int* disposed) : m_disposed(disposed) {}
    // Counting instead of setting a flag lets a test with two objects see how many are gone, and
    // when.
    ~TrackedModel() override { ++*m_disposed; }

private:
    int* m_disposed;
};

// One check for each of the ten archived values. The file name of a model is not among them, so
// tests that care about it check it themselves.
void expectBaseDefaults(CAdvBaseMesh& mesh)
{
    EXPECT_EQ(mesh.getName(), 0);
    EXPECT_EQ(mesh.getChildrenCount(), 0);
    EXPECT_EQ(mesh.getPosition(), CVector3(0, 0, 0));
    EXPECT_EQ(mesh.getRotation(), CVector3(0, 0, 0));
    EXPECT_EQ(mesh.getScal(), CVector3(1, 1, 1));
    EXPECT_TRUE(mesh.getVisible());
    EXPECT_EQ(mesh.getMaterialReplaceCount(), 0);
    EXPECT_EQ(mesh.getMeshMode(), 4);
    EXPECT_EQ(mesh.getMeshFlags(), -1);
    EXPECT_EQ(mesh.getMeshMaxDistance(), -1.0f);
}

} // namespace

// The model has to start with the same base values as a plain mesh; only its file name is extra.
TEST(ModelDescription, NewDescriptionsHoldTheirDefaults)
{
    qel_refptr<CAdvBaseMesh> base(new CAdvBaseMesh());
    expectBaseDefaults(*base);
    qel_refptr<CAdvModel> model(new CAdvModel());
    expectBaseDefaults(*model);
    EXPECT_TRUE(model->getFileName().isEmpty());
    qel_refptr<CAdvancedMeshController> controller(new CAdvancedMeshController());
    EXPECT_EQ(controller->getMesh(), nullptr);

    qel_refptr<CHangInDesc> hangIn(new CHangInDesc());
    EXPECT_TRUE(hangIn->getName().isEmpty());
    EXPECT_TRUE(hangIn->getJoint().isEmpty());
    EXPECT_TRUE(hangIn->getControlCurve().isEmpty());
    EXPECT_EQ(hangIn->getPosition(), CVector3(0, 0, 0));
    EXPECT_EQ(hangIn->getRotation(), CVector3(0, 0, 0));
    EXPECT_EQ(hangIn->getScal(), CVector3(1, 1, 1));
    EXPECT_TRUE(hangIn->getDefaultVisibility());
    EXPECT_EQ(hangIn->getControlValue(), 0.5f);
    EXPECT_FALSE(hangIn->getConditionLesser());
    EXPECT_TRUE(hangIn->GetTypeCode().isNull());
}

TEST(ModelDescription, ClassNamesCodesAndCreators)
{
    // The object pointer is not counted; the references declared below keep the objects alive
    // while the table is used.
    struct Case {
        CQelOB* object;
        const char16_t* name;
        SCode code;
    };
    qel_refptr<CAdvBaseMesh> base(new CAdvBaseMesh());
    qel_refptr<CAdvModel> model(new CAdvModel());
    qel_refptr<CAdvancedMeshController> controller(new CAdvancedMeshController());
    qel_refptr<CAdvMaterialReplace> replace(new CAdvMaterialReplace());
    qel_refptr<CHangInDesc> hangIn(new CHangInDesc());
    // Three classes share the code 276568, so a stored code cannot tell them apart. This is why a
    // saved model is read back as a CAdvBaseMesh.
    const Case cases[] = {
        {base.get(), u"CAdvBaseMesh", SCode(276568)},
        {model.get(), u"CAdvModel", SCode(276568)},
        {controller.get(), u"CAdvancedMeshController", SCode(276568)},
        {replace.get(), u"CAdvMaterialReplace", SCode(2766550)},
        {hangIn.get(), u"CHangInDesc", SCode()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->getClassName(), CQelString(c.name));
        EXPECT_EQ(c.object->GetTypeCode(), c.code) << CQelString(c.name);
    }

    // Stored as four little-endian 32-bit words.
    CMemoryStream stream;
    writeCodeVersioned(&stream, base->GetTypeCode(), 20);
    ASSERT_EQ(stream.getSize(), 16);
    // 276568 is 0x00043858, so the lowest byte 0x58 comes first, then 0x38, 0x04 and 0x00. The
    // other three words are zero.
    const uint8_t expected[16] = {0x58, 0x38, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(stream.getData(), expected, 16), 0);

    // One creator per archived class, none for the two kinds.
    CRTTIManager* registry = CRTTIManager::getInstance();
    // One case for each distinct code. Looking up the model or the controller would only find the
    // creator of the base mesh again.
    for (const Case& c : {cases[0], cases[3]}) {
        CClassRTTI* creator = registry->findCreator(c.code);
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(creator->getClassName(), CQelString(c.name));
        // The creator returns a different base type, so the cast is needed to reach the counted
        // base and hold the object.
        qel_refptr<ReferenceQelOB> made(dynamic_cast<ReferenceQelOB*>(creator->createInstance(nullptr)));
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClassName(), CQelString(c.name));
    }
    // The short way: the registry finds the creator and makes the object in one call. The result
    // must have the constructor defaults, as reading starts from such an object.
    auto* made = dynamic_cast<CAdvBaseMesh*>(registry->createObject(SCode(276568), nullptr));
    ASSERT_NE(made, nullptr);
    qel_refptr<CAdvBaseMesh> hold(made);
    expectBaseDefaults(*made);
}

// Duplicates and null entries are allowed, a search finds the first match, and each entry that is
// not null holds one reference.
TEST(ModelDescription, ListsKeepOrderReferencesAndFirstMatches)
{
    qel_refptr<CAdvBaseMesh> parent(new CAdvBaseMesh());
    qel_refptr<CAdvModel> a(new CAdvModel());
    qel_refptr<CAdvModel> b(new CAdvModel());
    // Returns the child it added; a refused child gives null instead.
    EXPECT_EQ(parent->addChildren(a.get()), a.get());
    parent->addChildren(b.get());
    parent->addChildren(a.get());
    EXPECT_EQ(a->getRefCount(), 3); // the test's and two entries
    EXPECT_EQ(parent->indexOfChildren(a.get()), 0);
    // Turns a, b, a into b, a, so only the first match goes.
    parent->removeChildren(a.get());
    ASSERT_EQ(parent->getChildrenCount(), 2);
    EXPECT_EQ(parent->getChildren(0), b.get());
    EXPECT_EQ(parent->getChildren(1), a.get());
    EXPECT_EQ(a->getRefCount(), 2);

    // At index 0 the existing entries move up: a, b, a, and with the null below a, b, a, null.
    parent->insertChildren(0, a.get());
    parent->insertChildren(3, nullptr); // index = count appends; null has no reference
    ASSERT_EQ(parent->getChildrenCount(), 4);
    EXPECT_EQ(parent->getChildren(0), a.get());
    EXPECT_EQ(parent->getChildren(3), nullptr);
    // Takes out b and leaves a, a, null.
    parent->deleteChildren(1);
    EXPECT_EQ(parent->getChildren(1), a.get());

    qel_refptr<CAdvModel> stranger(new CAdvModel());
    // Removing an object that is not in the list changes nothing.
    parent->removeChildren(stranger.get());
    EXPECT_EQ(parent->getChildrenCount(), 3);
    EXPECT_EQ(parent->indexOfChildren(stranger.get()), -1);

    // The material list has the same eight operations.
    qel_refptr<CAdvMaterialReplace> r(new CAdvMaterialReplace());
    parent->addMaterialReplace(r.get());
    parent->addMaterialReplace(r.get());
    EXPECT_EQ(r->getRefCount(), 3);
    // The list is now r, null, r. Removing the first r leaves null, r, and deleting entry 0 then
    // leaves r alone.
    parent->insertMaterialReplace(1, nullptr);
    EXPECT_EQ(parent->getMaterialReplace(1), nullptr);
    EXPECT_EQ(parent->indexOfMaterialReplace(r.get()), 0);
    parent->removeMaterialReplace(r.get());
    EXPECT_EQ(parent->getMaterialReplace(0), nullptr);
    parent->deleteMaterialReplace(0);
    EXPECT_EQ(parent->getMaterialReplace(0), r.get());
    parent->clearMaterialReplace();
    EXPECT_EQ(parent->getMaterialReplaceCount(), 0);
    // Only the test's variable still holds r, so remove, delete and clear each dropped exactly the
    // references of their entries.
    EXPECT_EQ(r->getRefCount(), 1);
}

TEST(ModelDescription, IndicesOutOfRangeChangeNothing)
{
    qel_refptr<CAdvBaseMesh> parent(new CAdvBaseMesh());
    qel_refptr<CAdvModel> a(new CAdvModel());
    qel_refptr<CAdvMaterialReplace> r(new CAdvMaterialReplace());
    parent->addChildren(a.get());
    parent->addMaterialReplace(r.get());
    // Each list has one entry, so 2 is the first index that even insert refuses. The huge value
    // must be turned down as well, without growing the list.
    for (int index : {-1, 2, 1 << 30}) {
        EXPECT_EQ(parent->getChildren(index), nullptr);
        EXPECT_EQ(parent->getMaterialReplace(index), nullptr);
        parent->insertChildren(index, a.get());
        parent->insertMaterialReplace(index, r.get());
        parent->deleteChildren(index);
        parent->deleteMaterialReplace(index);
    }
    EXPECT_EQ(parent->getChildrenCount(), 1);
    EXPECT_EQ(parent->getMaterialReplaceCount(), 1);
    // The test's variable and the one entry: a refused insert keeps no reference and a refused
    // delete drops none.
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(r->getRefCount(), 2);
    // count itself is a valid insert position but no valid get or delete.
    EXPECT_EQ(parent->getChildren(1), nullptr);
    parent->deleteChildren(1);
    EXPECT_EQ(parent->getChildrenCount(), 1);
}

TEST(ModelDescription, ClearDisposesWhatOnlyTheListHeld)
{
    int disposed = 0;
    qel_refptr<CAdvBaseMesh> parent(new CAdvBaseMesh());
    // The new objects go straight into the list, which holds the only reference to each.
    parent->addChildren(new TrackedModel(&disposed));
    parent->addChildren(new TrackedModel(&disposed));
    parent->clearChildren();
    EXPECT_EQ(disposed, 2);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    // The storage has to go with the entries, not only the count.
    EXPECT_EQ(parent->childList().getCapacity(), 0);
}

// The same rule as for any counted setter: take the new reference first, then release the old one.
// Here the test holds no references of its own, so a wrong order would destroy the object in use.
TEST(ModelDescription, SetMeshKeepsWhatTheOldMeshHeld)
{
    int disposed = 0;
    qel_refptr<CAdvancedMeshController> controller(new CAdvancedMeshController());
    // Plain pointers hold no reference. The model lives through the controller alone, and the
    // child through the model's list alone.
    auto* model = new TrackedModel(&disposed);
    auto* child = new TrackedModel(&disposed);
    model->addChildren(child);
    controller->setMesh(model);
    EXPECT_EQ(model->getRefCount(), 1);
    // Releasing first would take the count from 1 to 0 and dispose the model before it could be
    // taken again.
    controller->setMesh(model); // the held model again: no count changes
    EXPECT_EQ(model->getRefCount(), 1);

    // The child was held only by the old model: it must survive the switch.
    controller->setMesh(controller->getMesh()->getChildren(0));
    // Only the old model is gone. Its list dropped its reference to the child, which left the
    // controller's as the single one.
    EXPECT_EQ(disposed, 1);
    ASSERT_EQ(controller->getMesh(), child);
    EXPECT_EQ(child->getRefCount(), 1);
    // Setting null releases the last holder, so the child is disposed too.
    controller->setMesh(nullptr);
    EXPECT_EQ(disposed, 2);
}

// Counted references never free a cycle, and a walk down the tree would not end in one. The check
// therefore looks at everything below the new node, through child lists and meshes alike.
TEST(ModelDescription, ADescriptionNeverBecomesItsOwnDescendant)
{
    qel_refptr<CAdvModel> a(new CAdvModel());
    qel_refptr<CAdvModel> b(new CAdvModel());
    qel_refptr<CAdvModel> c(new CAdvModel());
    EXPECT_EQ(a->addChildren(a.get()), nullptr);
    a->addChildren(b.get());
    b->addChildren(c.get());
    EXPECT_EQ(c->addChildren(a.get()), nullptr); // a cycle through three nodes
    // Insert must apply the same check as add. Index 0 is valid in an empty list, so it is the
    // cycle c, b, c that gets this refused.
    c->insertChildren(0, b.get());
    EXPECT_EQ(c->getChildrenCount(), 0);
    // A shared node below two parents is fine (no cycle).
    EXPECT_EQ(a->addChildren(c.get()), c.get());

    qel_refptr<CAdvancedMeshController> controller(new CAdvancedMeshController());
    controller->setMesh(controller.get());
    EXPECT_EQ(controller->getMesh(), nullptr);
    controller->setMesh(a.get());
    // The controller already leads to a and from there to c, so this link would close the ring.
    // Following child lists alone would miss it, because the first step goes through the mesh.
    EXPECT_EQ(c->addChildren(controller.get()), nullptr); // cycle through setMesh
    qel_refptr<CAdvancedMeshController> outer(new CAdvancedMeshController());
    outer->setMesh(controller.get());
    // outer reaches the controller through its mesh, so as a child of the controller it would lead
    // back to its own parent.
    EXPECT_EQ(controller->addChildren(outer.get()), nullptr);
    // The test's variable and the controller's mesh; the refused additions left no reference
    // behind.
    EXPECT_EQ(a->getRefCount(), 2);
}

namespace {

// Saves and reloads one model through either document type. Every scalar is set away from its
// default, so a value that is not written or not read cannot pass by chance.
template <class Doc>
void roundTripModel()
{
    qel_refptr<CAdvModel> model(new CAdvModel());
    // Set only to show that it is lost: the archive has no key for it.
    model->setFileName(u"models/dummy.qel3d");
    model->setName(7);
    model->setPosition(CVector3(1, 2, 3));
    model->setRotation(CVector3(10, 20, 30));
    model->setScal(CVector3(2, 2, 0.5f));
    model->setVisible(false);
    model->setMeshMode(2);
    model->setMeshFlags(5);
    model->setMeshMaxDistance(120.5f);
    qel_refptr<CAdvModel> child(new CAdvModel());
    // A name that differs from the parent's, so the child can be recognised after loading.
    child->setName(8);
    model->addChildren(child.get());
    model->addChildren(child.get()); // once in full, once as a reference
    qel_refptr<CAdvMaterialReplace> replace(new CAdvMaterialReplace());
    replace->setMaterial_Old_InternName(u"skin");
    replace->setMaterial_New_PrecacheName(u"material/gold");
    model->addMaterialReplace(replace.get());

    Doc doc;
    ASSERT_EQ(saveObjectToNode(doc.getRoot(), model.get()), 0);
    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromNode(doc.getRoot(), nullptr, &loaded), 0);
    auto* read = dynamic_cast<CAdvBaseMesh*>(loaded);
    ASSERT_NE(read, nullptr);
    // Takes hold of the loaded tree, so it is released when the function ends, even if a later
    // check returns early.
    qel_refptr<CAdvBaseMesh> hold(read);
    EXPECT_EQ(read->getClassName(), CQelString(u"CAdvBaseMesh"));
    EXPECT_EQ(dynamic_cast<CAdvModel*>(read), nullptr); // no file name comes back
    EXPECT_EQ(read->getName(), 7);
    EXPECT_EQ(read->getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(read->getRotation(), CVector3(10, 20, 30));
    EXPECT_EQ(read->getScal(), CVector3(2, 2, 0.5f));
    EXPECT_FALSE(read->getVisible());
    EXPECT_EQ(read->getMeshMode(), 2);
    EXPECT_EQ(read->getMeshFlags(), 5);
    EXPECT_EQ(read->getMeshMaxDistance(), 120.5f);
    ASSERT_EQ(read->getChildrenCount(), 2);
    // Without this check two null entries would satisfy the comparison below.
    ASSERT_NE(read->getChildren(0), nullptr);
    // The shared child must come back as one object in both places, not as two equal copies.
    EXPECT_EQ(read->getChildren(0), read->getChildren(1));
    EXPECT_EQ(read->getChildren(0)->getName(), 8);
    ASSERT_EQ(read->getMaterialReplaceCount(), 1);
    EXPECT_EQ(read->getMaterialReplace(0)->getMaterial_Old_InternName(), CQelString(u"skin"));
    EXPECT_EQ(read->getMaterialReplace(0)->getMaterial_New_PrecacheName(), CQelString(u"material/gold"));
}

} // namespace

TEST(ModelDescription, ArchiveRoundTripGivesABaseMeshWithTheTenValues)
{
    // A failed ASSERT inside the helper returns from the helper only, so the second document type
    // is still tested.
    roundTripModel<CXQelDocument>();
    roundTripModel<CXMLDocument>();
}

TEST(ModelDescription, ArchiveKeysInOrderAndDefaultsWhenMissing)
{
    qel_refptr<CAdvBaseMesh> mesh(new CAdvBaseMesh());
    CXMLDocument doc;
    // Writes the node's own values straight to the root, without the object framing that
    // saveObjectToNode handles.
    mesh->xwrite(doc.getRoot(), nullptr);
    const char* expected[] = {"Name", "Children", "Position", "Rotation", "Scal",
                              "Visible", "MaterialReplace", "MeshMode", "MeshFlags", "MeshMaxDistance"};
    // Properties and list nodes each keep the order of writing.
    const std::string text = doc.saveToText();
    // Single values are attributes inside the opening tag and lists are child elements after it.
    // Children is the second key but stands behind MeshMaxDistance in the text, so one running
    // position for both would fail.
    size_t lastAttribute = 0, lastNode = 0;
    for (const char* key : expected) {
        const bool isList = std::string(key) == "Children" || std::string(key) == "MaterialReplace";
        // The leading space and the equals sign make sure that a whole attribute name is matched.
        // Lists are searched by their opening bracket and must be present even though both are
        // empty here.
        size_t at = text.find(isList ? "<" + std::string(key) : " " + std::string(key) + "=");
        ASSERT_NE(at, std::string::npos) << key << " in " << text;
        size_t& last = isList ? lastNode : lastAttribute;
        EXPECT_GT(at, last) << key;
        last = at;
    }

    // A node without keys reads back as the constructor defaults.
    qel_refptr<CAdvBaseMesh> changed(new CAdvBaseMesh());
    changed->setName(3);
    changed->setScal(CVector3(4, 4, 4));
    changed->setVisible(false);
    changed->setMeshMode(0);
    changed->setMeshFlags(1);
    changed->setMeshMaxDistance(9.0f);
    // Reading has to empty the list as well: a child that stayed would fail the check for zero
    // children.
    changed->addChildren(new CAdvModel());
    CXMLDocument empty;
    CInstantReadInfo info;
    // Each missing key must reset its value, not leave the old one. Otherwise an object that is
    // read into twice would mix two files.
    changed->xread(empty.getRoot(), &info);
    expectBaseDefaults(*changed);
}

// A file can contain a link that the in-memory checks would refuse, so reading has to guard
// against cycles on its own.
TEST(ModelDescription, ArchiveLinkBackToAnAncestorReadsAsNull)
{
    // a -> b, and b's list names a again: writing b's entry as a reference to a.
    qel_refptr<CAdvBaseMesh> a(new CAdvBaseMesh());
    qel_refptr<CAdvBaseMesh> b(new CAdvBaseMesh());
    a->addChildren(b.get());
    b->childList().pushBack(a.get()); // bypasses the check to build the file
    CXQelDocument doc;
    ASSERT_EQ(saveObjectToNode(doc.getRoot(), a.get()), 0);
    // Breaks the ring between a and b once it is written. While it exists each holds the other,
    // and neither count could reach zero.
    b->childList().clear();

    CQelOB* loaded = nullptr;
    ASSERT_EQ(loadObjectFromNode(doc.getRoot(), nullptr, &loaded), 0);
    qel_refptr<CAdvBaseMesh> hold(dynamic_cast<CAdvBaseMesh*>(loaded));
    ASSERT_NE(hold.get(), nullptr);
    CAdvBaseMesh* readB = hold->getChildren(0);
    ASSERT_NE(readB, nullptr);
    // The entry stays in the list and only its target is dropped, so the count and the positions
    // of other entries are not changed.
    ASSERT_EQ(readB->getChildrenCount(), 1);
    EXPECT_EQ(readB->getChildren(0), nullptr);
    // Only the test holds the root. A reference from further down would show here as a second one
    // and keep the tree alive for good.
    EXPECT_EQ(hold->getRefCount(), 1);
}
