// The property panels of particle descriptions, emitters and sub-emitters as
// the default creator builds them: rows in order, their kinds, ranges and
// source flags, and edits made through rows reaching the objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui-description/GUICreator.h"
#include "particles/ParticleDescription.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"

namespace {

// Handed to each row call that reads or writes a value; the tests need no more than its default
// state.
constexpr TSourceAccess kAccess{};

class InvalidationProbe : public BaseViewerContainer {
public:
    // Tests compare it with an earlier reading instead of a fixed number, since building and
    // filling a panel may have raised it.
    int count = 0;
    void invalidate(int /*what*/) override { ++count; }
};

// Lists direct children only, in panel order; a nested group adds its own name and not those of
// its rows.
std::vector<std::string> rowNames(CGroupDesc* group)
{
    std::vector<std::string> names;
    for (int i = 0; i < group->getChildCount(); ++i)
        names.push_back(toUtf8(group->getChild(i)->getName()));
    return names;
}

// Answers null both when no row has the name and when the row is of another kind, so a null check
// on the result tests the kind as well. With equal names the first one decides.
template <class Row>
Row* row(CGroupDesc* group, const char16_t* name)
{
    for (int i = 0; i < group->getChildCount(); ++i)
        if (group->getChild(i)->getName() == CQelString(name))
            return dynamic_cast<Row*>(group->getChild(i));
    return nullptr;
}

// The generator lives only during construction, while root keeps the finished rows. Without an
// undo document the generator is given null.
struct Panel {
    explicit Panel(ReferenceQelOB* object, int flags, CUndoDocument* undo = nullptr) : root(new CGroupDesc())
    {
        CGroupGUIGenerator generator(root.get(), undo);
        object->createGUI(&generator, 0, flags);
    }
    qel_refptr<CGroupDesc> root;
};

} // namespace

TEST(ParticlePanels, DescriptionRowsKindsRangesAndFlags)
{
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    // A description shows the same rows for both values, unlike emitters and sub-emitters, whose
    // panel depends on the flags.
    for (int flags : {0, 1}) {
        Panel panel(d.get(), flags);
        EXPECT_EQ(rowNames(panel.root.get()),
                  (std::vector<std::string>{"Size", "Bounce", "LifeTime", "Number", "Velocity", "Weight",
                                            "AngularSpeed", "Scal", "MotionRandomness", "Color", "OldestFirst",
                                            "ParticleAngle", "StartAngle", "KeepAligntoDirection", "SizeOverLife",
                                            "BounceOverLife", "VelocityOverLife", "WeightOverLife",
                                            "AngularSpeedOverLife", "MotionRandomnessOverLife", "ColorOverLife",
                                            "Bitmap"}));
    }
    Panel panel(d.get(), 0);
    CGroupDesc* root = panel.root.get();

    CFloatDesc* bounce = row<CFloatDesc>(root, u"Bounce");
    ASSERT_NE(bounce, nullptr);
    EXPECT_EQ(bounce->getMin(), -1e9);
    EXPECT_EQ(bounce->getMax(), 1e9);
    // The source connects the row to one property: container and index say where the value lives,
    // and the tag differs by property, for example 1 for Bounce but 0 for Scal and StartAngle.
    EXPECT_EQ(bounce->getSource()->getTag(), 1);
    EXPECT_EQ(bounce->getSource()->getAttributeIndex(), CParticleDescription::kBounce);
    EXPECT_EQ(bounce->getSource()->getDataContainer(), d->getDataContainer());
    EXPECT_EQ(row<CFloatDesc>(root, u"Scal")->getSource()->getTag(), 0);
    EXPECT_EQ(row<CFloatDesc>(root, u"StartAngle")->getSource()->getTag(), 0);

    CVectorDesc* size = row<CVectorDesc>(root, u"Size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->getDimension(), 3);
    EXPECT_EQ(size->getKind(), 0);
    // The limits have four components even for a row of dimension 3, so all four are compared.
    EXPECT_EQ(size->getMin(), CVector4(-1e7f, -1e7f, -1e7f, -1e7f));
    EXPECT_EQ(size->getSource()->getTag(), 0);
    CVectorDesc* colour = row<CVectorDesc>(root, u"ColorOverLife");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getDimension(), 4);
    // Size has kind 0 and this colour row kind 4, though both use the same row class; dimension
    // alone does not tell them apart.
    EXPECT_EQ(colour->getKind(), 4);
    EXPECT_EQ(colour->getMax(), CVector4(1e7f, 1e7f, 1e7f, 1e7f));
    EXPECT_EQ(colour->getSource()->getTag(), 3);

    CNullDesc* bitmap = row<CNullDesc>(root, u"Bitmap");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getObjectClassName(), CQelString(u"CBitmapReference"));
    EXPECT_EQ(bitmap->getSource()->getTag(), 2);
    CEnumDesc* angle = row<CEnumDesc>(root, u"ParticleAngle");
    ASSERT_NE(angle, nullptr);
    // Stops the test unless there are two items, so that item 1 can be asked for its name.
    ASSERT_EQ(angle->getEnumeration()->getItemCount(), 2);
    EXPECT_EQ(angle->getEnumeration()->getItemName(1), CQelString(u"paValue"));
    EXPECT_NE(row<CBoolDesc>(root, u"KeepAligntoDirection"), nullptr);
}

TEST(ParticlePanels, EditsThroughRowsReachTheDescriptionWithUndoAndInvalidation)
{
    qel_refptr<CUndoDocument> document = new CUndoDocument();
    qel_refptr<InvalidationProbe> probe = new InvalidationProbe();
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    d->assignParentDirect(probe.get());
    // The document goes to the panel only and is not attached to an undo control in this test, so
    // what it records further down comes by way of the rows.
    Panel panel(d.get(), 0, document.get());
    CGroupDesc* root = panel.root.get();

    // A property row writes the data container.
    row<CFloatDesc>(root, u"Number")->setValue(kAccess, 7.0);
    CalcContext context;
    EXPECT_EQ(d->getNumber(&context), 7.0f);
    row<CVectorDesc>(root, u"Color")->setValue(kAccess, CVector4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(d->getColor(&context), CVector4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(row<CFloatDesc>(root, u"Number")->getValue(kAccess), 7.0);

    // Member rows go through the watched members and invalidate the owner.
    int before = probe->count;
    // Makes sure that writing false is a real change and not an equal value.
    ASSERT_TRUE(d->getOldestFirst());
    row<CBoolDesc>(root, u"OldestFirst")->setValue(kAccess, false);
    EXPECT_FALSE(d->getOldestFirst());
    // Asks only for more than before, which leaves open how often a single row edit invalidates.
    EXPECT_GT(probe->count, before);
    before = probe->count;
    row<CEnumDesc>(root, u"ParticleAngle")->setValue(kAccess, paDirection);
    EXPECT_EQ(d->getParticleAngle(), paDirection);
    EXPECT_GT(probe->count, before);

    // A change made elsewhere shows in the row.
    d->setParticleAngle(paValue);
    // The row reads the object when asked and keeps no copy of its own. The enumeration value is
    // converted because the row works with integers.
    EXPECT_EQ(row<CEnumDesc>(root, u"ParticleAngle")->getValue(kAccess), int(paValue));

    // The row edits are undoable.
    ASSERT_GT(document->getUndoCount(), 0);
    // Loops until nothing is left, so the test does not depend on how the row edits are divided
    // into undo steps.
    while (document->getUndoCount() > 0)
        document->undo();
    EXPECT_TRUE(d->getOldestFirst());
    EXPECT_EQ(d->getNumber(&context), 20.0f);

    // The panel outlives the description: a row kept by someone reads the
    // neutral value and nothing reaches the probe any more.
    const int settled = probe->count;
    // Fetched before the description is released and held by its own reference, as another part of
    // a program might keep a row.
    qel_refptr<CBoolDesc> oldest = row<CBoolDesc>(root, u"OldestFirst");
    d = nullptr;
    // The member was true just before the release, so false is the neutral answer and not the last
    // value remembered.
    EXPECT_FALSE(oldest->getValue(kAccess));
    EXPECT_EQ(probe->count, settled);
}

TEST(ParticlePanels, EmitterPanelOrTreeViewBySubEmitterReferences)
{
    qel_refptr<CEmitter> e = new CEmitter();
    // Either of the two low bits brings up the property rows, so 1, 2 and 3 must give the same
    // panel.
    for (int flags : {1, 2, 3}) {
        Panel panel(e.get(), flags);
        const std::vector<std::string> names = rowNames(panel.root.get());
        ASSERT_EQ(names.size(), 21u) << flags;
        EXPECT_EQ(names.front(), "Active");
        // Counting back seven from the end is valid because the assertion above has already fixed
        // the size at 21.
        EXPECT_EQ(std::vector<std::string>(names.end() - 7, names.end()),
                  (std::vector<std::string>{"PreTime", "Sprite", "InLocalCoordinateSystem",
                                            "GlobalLocalPositionMixFactor", "Combiner", "ParticleDescriptions",
                                            "SubEmitter"}));
    }
    Panel panel(e.get(), 1);
    CGroupDesc* root = panel.root.get();
    EXPECT_EQ(rowNames(root).back(), "SubEmitter");
    EXPECT_EQ(row<CFloatDesc>(root, u"GlobalLocalPositionMixFactor")->getSource()->getTag(), 0);
    EXPECT_EQ(row<CFloatDesc>(root, u"EmissionAngle")->getSource()->getTag(), 1);
    CFloatDesc* preTime = row<CFloatDesc>(root, u"PreTime");
    ASSERT_NE(preTime, nullptr);
    EXPECT_EQ(preTime->getMin(), -1e9);
    // PreTime is read back through a getter without a context, so this row must reach the object's
    // own value just as the property rows do.
    preTime->setValue(kAccess, 2.5);
    EXPECT_EQ(e->getPreTime(), 2.5);
    row<CEnumDesc>(root, u"Combiner")->setValue(kAccess, cmParticleMul);
    EXPECT_EQ(e->getCombiner(), cmParticleMul);
    EXPECT_EQ(row<CEnumDesc>(root, u"Combiner")->getEnumeration()->getItemCount(), 5);

    // The list rows edit the lists.
    CReferenceListDesc* list = row<CReferenceListDesc>(root, u"ParticleDescriptions");
    ASSERT_NE(list, nullptr);
    qel_refptr<CParticleDescription> d = new CParticleDescription();
    // Added after the panel was built, and still counted by the row: the list source looks at the
    // emitter's current list.
    e->addParticleDescription(d.get());
    ASSERT_NE(list->getListSource(), nullptr);
    EXPECT_EQ(list->getListSource()->getCount(), 1);
    // Works in the other direction too, as removing through the row shortens the emitter's own
    // list.
    list->getListSource()->removeAt(0);
    EXPECT_EQ(e->getParticleDescriptionCount(), 0);
    // Each list row accepts exactly one class, so a description cannot be offered to the
    // sub-emitter list or the other way round.
    EXPECT_EQ(list->getAllowedClasses(), std::vector<SCode>{CParticleDescription::typeCode()});
    EXPECT_EQ(row<CReferenceListDesc>(root, u"SubEmitter")->getAllowedClasses(),
              std::vector<SCode>{CSubEmitter::typeCode()});

    // Without the two low flag bits: the tree and the group it shows into.
    Panel tree(e.get(), 4);
    EXPECT_EQ(rowNames(tree.root.get()), (std::vector<std::string>{"TreeView", "TreeView_View"}));
    CTreeViewDesc* view = row<CTreeViewDesc>(tree.root.get(), u"TreeView");
    ASSERT_NE(view, nullptr);
    // The tree has to point to the very group that stands beside it in the panel, not to another
    // one of the same name.
    EXPECT_EQ(view->getDetailGroup(), row<CGroupDesc>(tree.root.get(), u"TreeView_View"));

    // A sub-emitter: two reference rows, or the tree.
    qel_refptr<CSubEmitter> s = new CSubEmitter();
    Panel references(s.get(), 1);
    EXPECT_EQ(rowNames(references.root.get()), (std::vector<std::string>{"ParticleDescription", "Emitter"}));
    CReferenceDesc* emitter = row<CReferenceDesc>(references.root.get(), u"Emitter");
    ASSERT_NE(emitter, nullptr);
    // The row hands out its source by a more general type; setting a reference needs the derived
    // one, and the assertion guards the cast.
    auto* emitterSource = dynamic_cast<CReferenceSource*>(emitter->getSource());
    ASSERT_NE(emitterSource, nullptr);
    // Before the edit the row shows the emitter that the new sub-emitter holds from the start;
    // afterwards the sub-emitter holds e instead.
    EXPECT_EQ(emitter->getReference(kAccess), s->getEmitter());
    emitterSource->setReference(kAccess, e.get());
    EXPECT_EQ(s->getEmitter(), e.get());
    // Zero has neither low bit set, like the 4 used for the emitter above, so both lead to the
    // tree.
    Panel subTree(s.get(), 0);
    EXPECT_EQ(rowNames(subTree.root.get()), (std::vector<std::string>{"TreeView", "TreeView_View"}));
}
