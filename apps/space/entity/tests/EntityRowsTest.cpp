// The editor rows of the stored entity model, read from the description
// tree the group generator builds: which rows each description, property
// value and instance adds, in order, with their labels, bounds,
// enumerations and sources; bounds that do not parse; a class renamed
// through its row; and the structure pass the class tree follows.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "editor/EntityPropertySources.h"
#include "gamedir/GameFile.h"
#include "gamedir/TriggerClassFile.h"
#include "gui-description/GUICreator.h"
#include "reflect/ClassTree.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/PropertyValues.h"
#include "text/TextConvert.h"
#include "undo/UndoDocumentTest.h"

using namespace QelGame;

namespace {

constexpr TSourceAccess kAccess{};

// The rows an object adds in a panel pass (b = 0) or the structure pass
// (b = 1), under a root group.
struct Panel {
    // The generator lives only during this call; the rows it makes stay in the root group. The
    // document is handed to the generator and reaches the sources of the rows, and null means that
    // their edits belong to no document.
    explicit Panel(CQelOB* object, CUndoDocument* document = nullptr, int pass = 0) : root(new CGroupDesc())
    {
        CGroupGUIGenerator generator(root.get(), document);
        object->createGUI(&generator, 0, pass);
    }
    int count() const { return root->getChildCount(); }
    CBaseDesc* row(int index) const { return root->getChild(index); }
    // Gives null when the row is of another kind. Several tests use the result unchecked where the
    // row's type has been compared before, so keep such a comparison ahead of new uses.
    template <class D>
    D* rowAs(int index) const
    {
        return dynamic_cast<D*>(root->getChild(index));
    }
    // Copies the names out as UTF-8, so the result may outlive a temporary Panel and can be read
    // in a failure message.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (int i = 0; i < count(); ++i)
            result.push_back(toUtf8(row(i)->getName()));
        return result;
    }
    // Keeps the rows alive. Pointers from row and rowAs are borrowed and end with the Panel.
    qel_refptr<CGroupDesc> root;
};

using Names = std::vector<std::string>;

// Adds a stored member to the class description. The property list holds the new object and the
// returned pointer is borrowed from it. Members must be added before makeInstance, because the
// instance takes the description as it stands at that moment.
EntityModulNormalPropertyDesc* member(EntityClassDesc* desc, const char16_t* name, int type, int mode,
                                      const char16_t* min = u"", const char16_t* max = u"")
{
    auto* m = new EntityModulNormalPropertyDesc();
    m->setName(CQelString(name));
    m->setType(type);
    m->setMode(mode);
    m->setMin(CQelString(min));
    m->setMax(CQelString(max));
    desc->getProperties().pushBack(m);
    return m;
}

class EntityRowsTest : public testsupport::UndoDocumentTest {
protected:
    void SetUp() override
    {
        testsupport::UndoDocumentTest::SetUp();
        desc = new EntityModulDesc();
        desc->setName(CQelString(u"EntityRowsTestModul"));
    }
    void TearDown() override
    {
        // The instance was built from the description, so it is released first.
        instance = nullptr;
        desc = nullptr;
        testsupport::UndoDocumentTest::TearDown();
    }
    // A module instance of the description as it stands, named "M".
    EntityModulInstance* makeInstance()
    {
        // The fixture holds the only lasting reference; a second call replaces the first instance,
        // and pointers to it must not be used afterwards.
        instance = new EntityModulInstance(desc.get());
        instance->setModulName(CQelString(u"M"));
        return instance.get();
    }
    // Gives null when the instance has no value of that name or the value is of another kind.
    EntityModulNormalProperty* property(const char16_t* name)
    {
        return dynamic_cast<EntityModulNormalProperty*>(instance->findProperty(CQelString(name)));
    }

    qel_refptr<EntityModulDesc> desc;
    qel_refptr<EntityModulInstance> instance;
};

TEST_F(EntityRowsTest, DescriptionsShowTheirTextFieldsInOrder)
{
    qel_refptr<EntityModulEnumValueDesc> enumValue(new EntityModulEnumValueDesc(3, u"three"));
    qel_refptr<EntityModulEventParameterDesc> parameter(new EntityModulEventParameterDesc());
    qel_refptr<EntityModulPointerPropertyDesc> pointer(new EntityModulPointerPropertyDesc());
    qel_refptr<EntityModulListPropertyDesc> list(new EntityModulListPropertyDesc());
    qel_refptr<EntityModulListPropertyDescType> listType(new EntityModulListPropertyDescType());
    qel_refptr<EntityModulEventDesc> event(new EntityModulEventDesc());
    qel_refptr<EntityModulMethodDesc> method(new EntityModulMethodDesc());
    qel_refptr<EntityClassDesc> plainClass(new EntityClassDesc());
    // This one belongs to the property list of desc, while the other objects are held by the
    // references above. The table below stores plain pointers to all of them.
    EntityModulNormalPropertyDesc* normal = member(desc.get(), u"N", ptInt, pmProperty);
    struct Row {
        const char* what;
        CQelOB* object;
        Names names;
    };
    const Row rows[] = {
        {"enum value", enumValue.get(), {"Name", "Value"}},
        {"event parameter", parameter.get(), {"Name", "Default", "Name"}},
        {"pointer", pointer.get(), {"Name", "Type"}},
        {"list", list.get(), {"Name", "Default"}},
        {"list element type", listType.get(), {"Type"}},
        {"event", event.get(), {"Name"}},
        {"method", method.get(), {"Name"}},
        {"normal property", normal, {"Name", "Default", "Min", "Max"}},
        {"class", plainClass.get(), {"Name", "Parent"}},
        {"module class", desc.get(), {"Name", "Parent", "Category"}},
    };
    // Comparing the whole name list checks number, order and labels in one go.
    for (const Row& row : rows) {
        Panel panel(row.object);
        EXPECT_EQ(panel.names(), row.names) << row.what;
        for (int i = 0; i < panel.count(); ++i) {
            // The value of an enum entry is the one row in the table that is not a text row; it is
            // an int row and is checked below.
            if (!(row.object == enumValue.get() && i == 1)) {
                EXPECT_NE(panel.rowAs<CStringDesc>(i), nullptr) << row.what << " row " << i;
            }
        }
    }

    Panel enumPanel(enumValue.get());
    auto* value = enumPanel.rowAs<CIntDesc>(1);
    ASSERT_NE(value, nullptr);
    // Numbers in a description get limits of a billion either way, wider than the million that
    // property values fall back to.
    EXPECT_EQ(value->getMin(), -1000000000);
    EXPECT_EQ(value->getMax(), 1000000000);
    // The write goes straight through to the described object; the row keeps no copy that would
    // have to be applied later.
    value->setValue(kAccess, -999999999);
    EXPECT_EQ(enumValue->getValue(), -999999999);

    Panel parameterPanel(parameter.get());
    // Two rows of a parameter carry the label "Name", at 0 and at 2, so a row has to be picked by
    // its index and not by its label. The empty getName below shows that the write did not land in
    // the other name.
    parameterPanel.rowAs<CStringDesc>(2)->setValue(kAccess, CQelString(u"speed"));
    EXPECT_EQ(toUtf8(parameter->getParameterName()), "speed");
    EXPECT_TRUE(parameter->getName().isEmpty()) << "the last Name row edits the parameter's own name";
}

TEST_F(EntityRowsTest, RenamingAClassThroughItsRowMovesItInTheStoresNameTable)
{
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    Panel panel(desc.get());
    auto* name = panel.rowAs<CStringDesc>(0);
    EXPECT_EQ(toUtf8(name->getValue(kAccess)), "EntityRowsTestModul");
    name->setValue(kAccess, CQelString(u"EntityRowsTestRenamed"));
    EXPECT_EQ(toUtf8(desc->getName()), "EntityRowsTestRenamed");
    // The store finds descriptions by name, so a rename has to move the entry. If only the field
    // changed, the old name would still lead here and the new one to nothing.
    EXPECT_EQ(store->findDescription(CQelString(u"EntityRowsTestRenamed")), desc.get());
    EXPECT_EQ(store->findDescription(CQelString(u"EntityRowsTestModul")), nullptr);
    // The fixture's reference is the last one: neither the store nor the open panel keeps a
    // description alive, and its entry goes with it.
    desc = nullptr;
    EXPECT_EQ(store->findDescription(CQelString(u"EntityRowsTestRenamed")), nullptr);
}

TEST_F(EntityRowsTest, PropertyValuesGetTheRowsOfTheirTypeAndMode)
{
    member(desc.get(), u"Count", ptInt, pmProperty);
    // The upper bound has trailing letters on purpose; its leading number 9 is what counts.
    member(desc.get(), u"Bounded", ptInt, pmInput, u"5", u"9abc");
    EntityModulNormalPropertyDesc* choice = member(desc.get(), u"Choice", ptInt, pmProperty);
    // Entries in the enum list turn the row of an int member into a choice. The values 4 and 7
    // differ from the positions 0 and 1, so mixing up the two would show.
    choice->getEnum().pushBack(new EntityModulEnumValueDesc(4, u"four"));
    choice->getEnum().pushBack(new EntityModulEnumValueDesc(7, u"seven"));
    member(desc.get(), u"Speed", ptFloat, pmInput, u"-2.5", u"");
    member(desc.get(), u"Time", ptDouble, pmProperty);
    member(desc.get(), u"On", ptBool, pmInput);
    member(desc.get(), u"Label", ptString, pmProperty);
    member(desc.get(), u"Text", ptString, pmInput);
    member(desc.get(), u"Dir", ptVector2, pmProperty, u"(1, 2)", u"");
    member(desc.get(), u"Cell", ptIVector4, pmInput);
    member(desc.get(), u"Area", ptIntBox, pmProperty);
    // The bounds of a box are boxes too. Their first corners limit the min row and their second
    // corners the max row, so Zone.min runs from 0 to 5 and Zone.max from 1 to 9 on each axis.
    member(desc.get(), u"Zone", ptBox, pmInput, u"(0, 0, 0) - (1, 1, 1)", u"(5, 5, 5) - (9, 9, 9)");
    member(desc.get(), u"Frame", ptRect, pmProperty);
    member(desc.get(), u"Tiles", ptIntRect, pmInput);
    // An entity reference is shown only as an input: Who gets no row, while Target gets a label.
    member(desc.get(), u"Who", ptEntity, pmProperty);
    member(desc.get(), u"Target", ptEntity, pmInput);
    // A member in source mode adds no row at all, unlike the value Time below, which is switched
    // to that mode later and becomes a label.
    member(desc.get(), u"Out", ptFloat, pmSource);
    // Has to follow the last member call, or the later members would have no values in the
    // instance.
    makeInstance();
    // A value that claims to be a source although its member is not one,
    // and one whose member no longer exists.
    property(u"Time")->setMode(pmSource);
    auto* orphan = new EntityModulNormalProperty();
    orphan->setName(CQelString(u"Orphan"));
    orphan->setParent(instance.get());
    // Added by hand, since the instance makes values only for members of its description. With no
    // member to give type and bounds, this value adds no row.
    instance->pushBackProperty(orphan);

    Panel panel(instance.get(), document.get());
    // Seventeen members give nineteen rows: Who and Out add none, and the two boxes and two
    // rectangles add a min and a max row each. The module's own Name comes first, so Count is row
    // 1. The indexes used below rest on this order.
    EXPECT_EQ(panel.names(),
              (Names{"Name", "Count", "Bounded", "Choice", "Speed", "Time (Source)", "On", "Label", "Text", "Dir",
                     "Cell", "Area.min", "Area.max", "Zone.min", "Zone.max", "Frame.min", "Frame.max", "Tiles.min",
                     "Tiles.max", "Target"}));
    struct Kind {
        int row;
        const std::type_info& desc;
        const std::type_info& source;
    };
    // Members in property mode get the plain sources and inputs the variants with an I, which also
    // carry the input kind. Label is bound by a general text source instead of an entity one. Rows
    // 5 and 19 are labels and are checked after the loop.
    const Kind kinds[] = {
        {1, typeid(CIntDesc), typeid(CEntityIntSource)},
        {2, typeid(CIntDesc), typeid(CEntityIntISource)},
        {3, typeid(CEnumDesc), typeid(CEntityIntSource)},
        {4, typeid(CFloatDesc), typeid(CEntityFloatISource)},
        {6, typeid(CBoolDesc), typeid(CEntityBoolISource)},
        {7, typeid(CStringDesc), typeid(CStringValueSource<true>)},
        {8, typeid(CStringDesc), typeid(CEntityStringISource)},
        {9, typeid(CVectorDesc), typeid(CEntityVector2Source)},
        {10, typeid(CIVectorDesc), typeid(CEntityIVector4ISource)},
        {11, typeid(CIVectorDesc), typeid(CEntityIntBox1Source)},
        {12, typeid(CIVectorDesc), typeid(CEntityIntBox2Source)},
        {13, typeid(CVectorDesc), typeid(CEntityBox1ISource)},
        {14, typeid(CVectorDesc), typeid(CEntityBox2ISource)},
        {15, typeid(CVectorDesc), typeid(CEntityRect1Source)},
        {16, typeid(CVectorDesc), typeid(CEntityRect2Source)},
        {17, typeid(CIVectorDesc), typeid(CEntityIntRect1ISource)},
        {18, typeid(CIVectorDesc), typeid(CEntityIntRect2ISource)},
    };
    for (const Kind& kind : kinds) {
        CBaseDesc* row = panel.row(kind.row);
        // Compares the exact dynamic type, so a class derived from the expected one would not
        // pass.
        EXPECT_EQ(typeid(*row), kind.desc) << kind.row;
        // This must stop the test, because typeid of a dereferenced null pointer throws.
        ASSERT_NE(row->getSource(), nullptr) << kind.row;
        EXPECT_EQ(typeid(*row->getSource()), kind.source) << kind.row;
        // The document given to the generator arrives in every one of these sources, which lets
        // their edits form undo steps.
        EXPECT_EQ(row->getSource()->getUndoDocument(), document.get()) << kind.row;
    }
    EXPECT_EQ(typeid(*panel.row(5)), typeid(CLabelDesc));
    EXPECT_EQ(typeid(*panel.row(19)), typeid(CLabelDesc));
    // Target can be seen but not edited here, so there is nothing behind its label.
    EXPECT_EQ(panel.row(19)->getSource(), nullptr);

    // Bounds: empty texts give the wide defaults, ints read their leading
    // number, floats theirs.
    EXPECT_EQ(panel.rowAs<CIntDesc>(1)->getMin(), -1000000);
    EXPECT_EQ(panel.rowAs<CIntDesc>(1)->getMax(), 1000000);
    EXPECT_EQ(panel.rowAs<CIntDesc>(2)->getMin(), 5);
    // "9abc" gives 9, the same lenient reading that int values have.
    EXPECT_EQ(panel.rowAs<CIntDesc>(2)->getMax(), 9);
    EXPECT_EQ(panel.rowAs<CFloatDesc>(4)->getMin(), -2.5);
    EXPECT_EQ(panel.rowAs<CFloatDesc>(4)->getMax(), 1000000.0);

    auto* enumRow = panel.rowAs<CEnumDesc>(3);
    ASSERT_EQ(enumRow->getItemCount(), 2);
    // The entry carries the value of the description and not its position: the second entry is 7,
    // not 1.
    EXPECT_EQ(enumRow->getItemValue(1), 7);
    EXPECT_EQ(toUtf8(enumRow->getItemName(1)), "seven");
    // The chosen value itself is stored as text, so choosing "seven" writes "7".
    enumRow->setValue(kAccess, 7);
    EXPECT_EQ(toUtf8(property(u"Choice")->getValue()), "7");

    auto* dir = panel.rowAs<CVectorDesc>(9);
    EXPECT_EQ(dir->getDimension(), 2);
    EXPECT_EQ(dir->getKind(), 0);
    // Components the vector does not have stay 0 in the bounds, for the lower, the upper and the
    // default ones alike.
    EXPECT_EQ(dir->getMin(), CVector4(1, 2, 0, 0));
    EXPECT_EQ(dir->getMax(), CVector4(1000000, 1000000, 0, 0));
    // A box row is one corner and therefore has three components; a rectangle's corner has two.
    auto* areaMin = panel.rowAs<CIVectorDesc>(11);
    EXPECT_EQ(areaMin->getDimension(), 3);
    EXPECT_EQ(areaMin->getMin(), CIVector4(-1000000, -1000000, -1000000, 0));
    EXPECT_EQ(panel.rowAs<CIVectorDesc>(12)->getDimension(), 3);
    EXPECT_EQ(panel.rowAs<CVectorDesc>(13)->getMin(), CVector4(0, 0, 0, 0));
    EXPECT_EQ(panel.rowAs<CVectorDesc>(13)->getMax(), CVector4(5, 5, 5, 0));
    EXPECT_EQ(panel.rowAs<CVectorDesc>(14)->getMin(), CVector4(1, 1, 1, 0));
    EXPECT_EQ(panel.rowAs<CVectorDesc>(14)->getMax(), CVector4(9, 9, 9, 0));
    EXPECT_EQ(panel.rowAs<CIVectorDesc>(17)->getDimension(), 2);

    // The plain text row edits the value itself, the module name row the
    // module name.
    panel.rowAs<CStringDesc>(7)->setValue(kAccess, CQelString(u"hello"));
    // Goes through the row into the stored value, which shows that the general text source is
    // bound to the right member.
    EXPECT_EQ(toUtf8(property(u"Label")->getValue()), "hello");
    panel.rowAs<CStringDesc>(0)->setValue(kAccess, CQelString(u"Renamed"));
    EXPECT_EQ(toUtf8(instance->getModulName()), "Renamed");
}

TEST_F(EntityRowsTest, BoundsThatDoNotParseGiveTheDefaultsWithALogLine)
{
    // One bad component spoils the whole text. The lower bound is the default on all three axes,
    // and the 1 and 3 that could be read are not used.
    member(desc.get(), u"Dir", ptVector3, pmProperty, u"(1, x, 3)", u"nonsense");
    // "(1, 2)" is a point and not a rectangle, so both rows of Area lose their lower bound.
    member(desc.get(), u"Area", ptIntRect, pmInput, u"(1, 2)", u"");
    makeInstance();
    // Opened after the instance is made, so only lines from building the rows are counted.
    testsupport::LogCapture log;
    Panel panel(instance.get());
    // Name, Dir, Area.min and Area.max. The casts below rely on these positions, so the test stops
    // if the count differs.
    ASSERT_EQ(panel.count(), 4);
    EXPECT_EQ(panel.rowAs<CVectorDesc>(1)->getMin(), CVector4(-1000000, -1000000, -1000000, 0));
    EXPECT_EQ(panel.rowAs<CVectorDesc>(1)->getMax(), CVector4(1000000, 1000000, 1000000, 0));
    EXPECT_EQ(panel.rowAs<CIVectorDesc>(2)->getMin(), CIVector4(-1000000, -1000000, 0, 0));
    // The count is exact: a change in how often a bound text is read while the rows are built
    // shows up here.
    EXPECT_EQ(log.countContaining("the default bound is used"), 4);
}

TEST_F(EntityRowsTest, TheStructurePassAddsTheStoredListsWhichTheClassTreeFollows)
{
    member(desc.get(), u"Count", ptInt, pmProperty);
    makeInstance();
    // The same createGUI call with pass 1 gives lists instead of values, and no value row appears
    // among them.
    Panel modulLists(instance.get(), nullptr, 1);
    EXPECT_EQ(modulLists.names(), (Names{"Property", "Child"}));
    EXPECT_NE(modulLists.rowAs<CReferenceListDesc>(0), nullptr);
    Panel descLists(desc.get(), nullptr, 1);
    EXPECT_EQ(descLists.names(), (Names{"Property", "AllowChildTypes"}));

    qel_refptr<GameEntityInstance> entity(new GameEntityInstance());
    Panel entityLists(entity.get(), nullptr, 1);
    EXPECT_EQ(entityLists.names(), (Names{"Modul", "Parents"}));
    // Pass 0 of the same entity shows just the value row; its lists stay out of the panel.
    Panel entityRows(entity.get());
    EXPECT_EQ(entityRows.names(), (Names{"Name"}));

    // The two children of the root are the two lists of the structure pass, Modul and Parents, in
    // that order. Child 0 is therefore the module list.
    qel_refptr<CClassTreeModel> model(new CClassTreeModel(entity.get()));
    ReferenceQelOB* root = model->getRoot();
    ASSERT_EQ(model->getChildCount(root), 2);
    ReferenceQelOB* moduls = model->getChild(root, 0);
    EXPECT_EQ(model->getChildCount(moduls), 0);
    // The model is not rebuilt or refreshed here. It has to hear the change of the list by itself,
    // both for this insertion and for the removal below.
    entity->pushBackModul(instance.get());
    EXPECT_EQ(model->getChildCount(moduls), 1) << "the tree follows the recorded list";
    ReferenceQelOB* modulNode = model->getChild(moduls, 0);
    // These are Property and Child, the same lists that modulLists showed above.
    EXPECT_EQ(model->getChildCount(modulNode), 2) << "the module's own lists";
    // The fixture still holds the instance, so removing it takes only the node away.
    entity->removeModul(instance.get());
    EXPECT_EQ(model->getChildCount(moduls), 0);
}

} // namespace

namespace {

TEST_F(EntityRowsTest, GameFilesAndTriggerClassFilesShowTheirValues)
{
    qel_refptr<GameImage> image(new GameImage());
    qel_refptr<GameSound> sound(new GameSound());
    qel_refptr<TriggerClassFile> trigger(new TriggerClassFile());
    qel_refptr<GameTriggerClassFile> triggerFile(new GameTriggerClassFile());
    qel_refptr<GameEntityFile> entityFile(new GameEntityFile());
    qel_refptr<GameDirectory> directory(new GameDirectory());
    qel_refptr<GameModel> model(new GameModel());
    qel_refptr<GameFile> plainFile(new GameFile());
    // Used twice below: a trigger class shows these rows itself, and a file that holds one shows
    // the same.
    const Names triggerRows{"Name", "Parent", "MinimumSense", "DecreasePerUnit", "DecreaseType", "TravelSpeed",
                            "VisibleTest"};
    struct Row {
        const char* what;
        CQelOB* object;
        Names names;
    };
    // A file that wraps an object has no rows of its own, so it is empty until setObject is
    // called. Directory, model and plain file stay empty in any case.
    const Row empty[] = {{"trigger class file without object", triggerFile.get(), {}},
                         {"entity class file without object", entityFile.get(), {}},
                         {"directory", directory.get(), {}},
                         {"model", model.get(), {}},
                         {"plain file", plainFile.get(), {}}};
    for (const Row& row : empty)
        EXPECT_EQ(Panel(row.object).names(), row.names) << row.what;
    // From here on the two files pass the request for rows on to their objects, so this has to
    // come after the empty check.
    triggerFile->setObject(trigger.get());
    // The new instance is handed over directly; the file is its only holder.
    entityFile->setObject(new GameEntityInstance());
    const Row rows[] = {{"image", image.get(), {"BitmapWidth", "BitmapHeight", "AlphaChannel"}},
                        {"sound", sound.get(), {"Length", "Stereo"}},
                        {"trigger class", trigger.get(), triggerRows},
                        {"trigger class file", triggerFile.get(), triggerRows},
                        {"entity class file", entityFile.get(), {"Name"}}};
    for (const Row& row : rows)
        EXPECT_EQ(Panel(row.object).names(), row.names) << row.what;

    Panel imagePanel(image.get());
    auto* width = imagePanel.rowAs<CIntDesc>(0);
    EXPECT_EQ(width->getMin(), -1000000000);
    EXPECT_EQ(width->getMax(), 1000000000);
    // The edit arrives in the image at once, without a document behind the panel.
    width->setValue(kAccess, 640);
    EXPECT_EQ(image->getBitmapWidth(), 640);
    imagePanel.rowAs<CBoolDesc>(2)->setValue(kAccess, true);
    EXPECT_TRUE(image->getAlphaChannel());
    Panel soundPanel(sound.get());
    EXPECT_EQ(soundPanel.rowAs<CFloatDesc>(0)->getMax(), 1000000000.0);
    // Nothing has set a length, so 4.0 is the value a new sound starts with.
    EXPECT_EQ(soundPanel.rowAs<CFloatDesc>(0)->getValue(kAccess), 4.0);

    // Opened on the file and not on the trigger class, so the edits below also show that its rows
    // are bound to the wrapped object.
    Panel triggerPanel(triggerFile.get(), document.get());
    auto* decrease = triggerPanel.rowAs<CEnumDesc>(4);
    ASSERT_NE(decrease, nullptr);
    ASSERT_EQ(decrease->getItemCount(), 2);
    EXPECT_EQ(toUtf8(decrease->getItemName(0)), "dtLinear");
    EXPECT_EQ(decrease->getItemValue(0), 0);
    EXPECT_EQ(toUtf8(decrease->getItemName(1)), "dtQuadratic");
    EXPECT_EQ(decrease->getItemValue(1), 1);
    // Closes off whatever was recorded before, so the undo below takes back just this edit.
    control->snapshot();
    decrease->setValue(kAccess, 1);
    EXPECT_EQ(trigger->getDecreaseType(), 1);
    document->undo();
    EXPECT_EQ(trigger->getDecreaseType(), 0) << "the edit is an undo step";
    EXPECT_EQ(triggerPanel.rowAs<CFloatDesc>(2)->getMin(), -1000000000.0);
    // Row 6 is VisibleTest, the last one; null would mean it was built as another kind.
    EXPECT_NE(triggerPanel.rowAs<CBoolDesc>(6), nullptr);
}

} // namespace
