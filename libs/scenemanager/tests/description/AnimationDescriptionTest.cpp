// Animation description records: defaults, class names, the checked list
// operations, shared references and the variable indices of a collection.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/QelOB.h"
#include "description/AnimationDescription.h"

namespace {

// Cuts each character down to a char, which keeps the text only for plain ASCII such as the class
// names compared here. The length bounds the copy, not a terminator.
std::string narrow(const CQelString& s) { return std::string(s.c_str(), s.c_str() + s.length()); }

// Pins the value of each field before anything is set, then the class name and type code of every
// record class in the table.
TEST(AnimationDescription, NewRecordsHaveTheirDefaultsAndNames)
{
    qel_refptr<CAnimationDesc> animation = new CAnimationDesc();
    EXPECT_EQ(animation->getSpeed(), 1.0f);
    EXPECT_EQ(animation->getStartTime(), 0.0);
    EXPECT_EQ(animation->getEndTime(), -1.0);
    EXPECT_EQ(animation->getMode(), 0);
    EXPECT_EQ(animation->getMask(), nullptr);
    EXPECT_EQ(animation->getRenameMap(), nullptr);
    EXPECT_TRUE(animation->getName().isEmpty() && animation->getSourceSkelet().isEmpty());
    // Counts are not negative, so a sum of 0 means that both lists are empty.
    EXPECT_EQ(animation->getCommandsCount() + animation->getCurvesCount(), 0);

    qel_refptr<CMotionBlendingDesc> blending = new CMotionBlendingDesc();
    EXPECT_EQ(blending->getMaxBlend(), 6);
    EXPECT_EQ(blending->getBlendThreshold(), 0.1f);
    EXPECT_EQ(blending->getMode(), 0);
    EXPECT_EQ(blending->getVariableX(), 0);
    EXPECT_EQ(blending->getVariableY(), 0);

    qel_refptr<CMotionBlendingChildDesc> child = new CMotionBlendingChildDesc();
    EXPECT_EQ(child->getAnimation(), nullptr);
    EXPECT_EQ(child->getPosition().x, 0.0f);
    EXPECT_EQ(child->getSpeed(), 1.0f);
    EXPECT_FALSE(child->getMirror());
    EXPECT_EQ(child->getVariable(), 0);

    qel_refptr<CTraceDesc> trace = new CTraceDesc();
    EXPECT_EQ(trace->getBlending(), 0);
    EXPECT_EQ(trace->getWeight(), 1.0f);
    EXPECT_EQ(trace->getMask(), nullptr);

    // A command nobody gave a time starts at 0.
    qel_refptr<CAnimationCommandDesc> command = new CAnimationCommandDesc();
    EXPECT_EQ(command->getTime(), 0.0);
    EXPECT_EQ(command->getWidget() + command->getSubID(), 0);

    qel_refptr<CAnimationJointNameDesc> joint = new CAnimationJointNameDesc();
    EXPECT_EQ(joint->getAmount(), 0.0f);
    EXPECT_FALSE(joint->getChildren());
    qel_refptr<CTraceControllerDesc> controller = new CTraceControllerDesc();
    EXPECT_EQ(controller->getVariableCount(), 0);

    // The table holds functions, not objects, so each record is made only when its turn comes. The
    // common base type as return type lets one loop handle classes that are otherwise unrelated.
    const std::pair<std::function<ReferenceQelOB*()>, const char*> names[] = {
        {[] { return new CAnimationDesc(); }, "CAnimationDesc"},
        {[] { return new CMotionBlendingDesc(); }, "CMotionBlendingDesc"},
        {[] { return new CTraceDesc(); }, "CTraceDesc"},
        {[] { return new CTraceControllerDesc(); }, "CTraceControllerDesc"},
        {[] { return new CAnimationPointDesc(); }, "CAnimationPointDesc"},
        {[] { return new CAnimationCurveDesc(); }, "CAnimationCurveDesc"},
        {[] { return new CAnimationCommandDesc(); }, "CAnimationCommandDesc"},
        {[] { return new CAnimationJointNameDesc(); }, "CAnimationJointNameDesc"},
        {[] { return new CAnimationMaskDesc(); }, "CAnimationMaskDesc"},
        {[] { return new CAnimationRenameEntryDesc(); }, "CAnimationRenameEntryDesc"},
        {[] { return new CAnimationRenameMapDesc(); }, "CAnimationRenameMapDesc"},
        {[] { return new CMotionBlendingChildDesc(); }, "CMotionBlendingChildDesc"},
    };
    for (const auto& [make, name] : names) {
        // The new object is taken into a reference at once, so it is released at the end of each
        // turn even if a check fails.
        qel_refptr<ReferenceQelOB> object(make());
        EXPECT_EQ(narrow(object->getClassName()), name);
        EXPECT_EQ(object->GetTypeCode(), SCode()); // never archived
    }
    // The qualified call skips virtual dispatch. Called normally, the same object would answer
    // "CAnimationDesc".
    EXPECT_EQ(narrow(animation->CBaseAnimationDesc::getClassName()), "CBaseAnimationDesc");
}

// Each list entry holds one reference, duplicates included, and each operation that takes an index
// refuses a bad one without touching the list or the counts.
TEST(AnimationDescription, ListOperationsCountReferencesAndCheckTheirIndex)
{
    qel_refptr<CAnimationMaskDesc> mask = new CAnimationMaskDesc();
    qel_refptr<CAnimationJointNameDesc> a = new CAnimationJointNameDesc();
    qel_refptr<CAnimationJointNameDesc> b = new CAnimationJointNameDesc();
    mask->addJoints(a.get());
    mask->addJoints(b.get());
    mask->addJoints(a.get()); // twice: two entries, two references
    EXPECT_EQ(mask->getJointsCount(), 3);
    // One reference from the test's own variable and one from each of the two entries.
    EXPECT_EQ(a->getRefCount(), 3);
    EXPECT_EQ(mask->indexOfJoints(a.get()), 0);
    // The list goes from a, b, a to b, a: only the first match is removed, and only its reference
    // is dropped.
    EXPECT_TRUE(mask->removeJoints(a.get())); // the first one
    EXPECT_EQ(mask->getJoints(0), b.get());
    EXPECT_EQ(mask->getJoints(1), a.get());
    EXPECT_EQ(a->getRefCount(), 2);

    // Out of range: nothing, and nothing changes.
    const int count = mask->getJointsCount();
    // The count is 2 here, so the indices are -1 and 3. The count itself is left out because
    // insert accepts it, as shown after the loop.
    for (int index : {-1, count + 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(mask->getJoints(index), nullptr);
        EXPECT_FALSE(mask->insertJoints(index, a.get()));
        EXPECT_FALSE(mask->deleteJoints(index));
        EXPECT_EQ(mask->getJointsCount(), count);
        EXPECT_EQ(a->getRefCount(), 2);
    }
    // The count is a valid place to insert but not an entry that can be read.
    EXPECT_EQ(mask->getJoints(count), nullptr);
    EXPECT_TRUE(mask->insertJoints(count, b.get())); // at the count: appended
    EXPECT_EQ(mask->getJoints(count), b.get());
    // The list was b, a, b after the append; deleting entry 0 moves a to the front.
    EXPECT_TRUE(mask->deleteJoints(0));
    EXPECT_EQ(mask->getJoints(0), a.get());

    // Clearing disposes what only the list held and frees the storage.
    bool disposed = false;
    // Reports its destruction through a flag outside the object, so the test can see it without
    // touching an object that is gone.
    struct Watched : CAnimationJointNameDesc {
        bool* flag;
        explicit Watched(bool* f) : flag(f) {}
        ~Watched() override { *flag = true; }
    };
    // The test keeps no reference of its own, so the list's entry is the only thing that keeps
    // this object alive.
    mask->addJoints(new Watched(&disposed));
    mask->clearJoints();
    EXPECT_TRUE(disposed);
    EXPECT_EQ(mask->getJointsCount(), 0);
    // Clearing must give up the storage too, not just set the count to 0.
    EXPECT_EQ(mask->getJointsList().getCapacity(), 0);
    // Both the list's references to a are gone; only the test's variable still holds it.
    EXPECT_EQ(a->getRefCount(), 1);
}

// Setters that store a counted reference must take the new object before they let go of the old
// one. The second half builds a chain in which releasing the old object also releases a holder of
// the new one.
TEST(AnimationDescription, SharedReferencesCountTheirHolders)
{
    qel_refptr<CAnimationMaskDesc> mask = new CAnimationMaskDesc();
    qel_refptr<CAnimationDesc> walk = new CAnimationDesc();
    qel_refptr<CAnimationDesc> run = new CAnimationDesc();
    walk->setMask(mask.get());
    // The test's variable and walk; run adds the third below.
    EXPECT_EQ(mask->getRefCount(), 2);
    run->setMask(mask.get());
    EXPECT_EQ(run->getMask(), walk->getMask());
    EXPECT_EQ(mask->getRefCount(), 3);
    walk->setMask(walk->getMask()); // the held object again: no change
    EXPECT_EQ(mask->getRefCount(), 3);

    // A reference set to something only the old one kept alive survives.
    qel_refptr<CMotionBlendingDesc> tree = new CMotionBlendingDesc();
    qel_refptr<CMotionBlendingChildDesc> child = new CMotionBlendingChildDesc();
    // Raw pointers on purpose: with no reference from the test, inner lives only as long as child
    // holds it, and innerChild only as long as inner does.
    auto* inner = new CMotionBlendingDesc();
    auto* innerChild = new CMotionBlendingChildDesc();
    inner->addChildren(innerChild);
    innerChild->setAnimation(walk.get());
    child->setAnimation(inner); // only the child holds inner
    EXPECT_EQ(inner->getRefCount(), 1);
    // The new value is read through the object about to be replaced. Replacing it destroys inner
    // and with it innerChild, which gives up its reference to walk.
    child->setAnimation(static_cast<CMotionBlendingDesc*>(child->getAnimation())->getChildren(0)->getAnimation());
    EXPECT_EQ(child->getAnimation(), walk.get());
    // The test's variable and child. Before the switch the second holder was innerChild, so the
    // count ends where it began, and a missing release would show as 3.
    EXPECT_EQ(walk->getRefCount(), 2);
}

// The collector gives each new key the next free index, starting at 0, and returns the same index
// when the key comes again.
TEST(AnimationDescription, VariablesKeepTheirFirstIndex)
{
    qel_refptr<CTraceControllerDesc> root = new CTraceControllerDesc();
    CAnimationDescriptionCollector collect(root.get());
    // Both hold the value 0, so a comparison by value would take them for one variable.
    const int speed = 0, turn = 0; // two sources, told apart by address
    EXPECT_EQ(collect.getVariableIndex(&speed), 0);
    EXPECT_EQ(collect.getVariableIndex(&turn), 1);
    EXPECT_EQ(collect.getVariableIndex(&speed), 0);
    EXPECT_EQ(collect.getVariableIndex(nullptr), -1); // no variable
    EXPECT_EQ(collect.getVariableKey(1), &turn);
    // One past the last index gives null, not a stale or invalid key.
    EXPECT_EQ(collect.getVariableKey(2), nullptr);
    // Neither the repeated key nor the null one was counted; the total is kept in the root
    // description.
    EXPECT_EQ(root->getVariableCount(), 2);
    // The collector holds its own reference to the root beside the test's.
    EXPECT_EQ(root->getRefCount(), 2);
}

} // namespace
