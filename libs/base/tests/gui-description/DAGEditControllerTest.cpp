// The link-editing controller: its defaults, which controller is installed,
// and what the forwarding gives while none is.
#include <gtest/gtest.h>

#include <memory>

#include "core/RefPtr.h"
#include "gui-description/DAGEditController.h"
#include "gui-description/DataSource.h"

namespace {

// Stands in for a real controller. Its answers (6, "one", "other", "second") differ from the base
// defaults 0 and "nix", so a result shows whether the call arrived here or fell back.
class RecordingController : public CDAGEditController {
public:
    int edits = 0;
    int lastArg = 0;
    // Kept for comparing addresses; it does not keep the source alive.
    CSource* lastSource = nullptr;
    void onLinkEdit(CSource* s, int a) override { note(s, a, 1); }
    void onLinkEdit2(CSource* s, int a) override { note(s, a, 2); }
    void onLinkEdit3(CSource* s, int a) override { note(s, a, 3); }
    int getLinkEditCount(CSource*) override { return 6; }
    CQelString getLinkEditText(CSource*, int a) override { return a == 1 ? u"one" : u"other"; }
    CQelString getLinkEditText2(CSource*, int) override { return u"second"; }

private:
    void note(CSource* s, int a, int which)
    {
        // Adds 1, 2 or 3 depending on the operation, so the total tells which one ran: calling the
        // three in order gives 1, 3 and 6.
        edits += which;
        lastArg = a;
        lastSource = s;
    }
};

} // namespace

TEST(DAGEditController, TheBaseControllerAnswersNixAndZero)
{
    qel_refptr<CDAGEditController> controller(new CDAGEditController());
    // Constructing a controller is enough to install it; there is no separate call.
    EXPECT_EQ(CDAGEditController::getGlobal(), controller.get());
    EXPECT_EQ(controller->getLinkEditText(nullptr, 3), CQelString(u"nix"));
    EXPECT_EQ(controller->getLinkEditText2(nullptr, 3), CQelString(u"nix"));
    EXPECT_EQ(controller->getLinkEditCount(nullptr), 0);
    EXPECT_EQ(CDAGEditController::forwardLinkEditText(nullptr, 0), CQelString(u"nix"));
    EXPECT_EQ(CDAGEditController::forwardLinkEditCount(nullptr), 0);
    // The base versions must accept a null source and simply return.
    controller->onLinkEdit(nullptr, 1);
    controller->onLinkEdit2(nullptr, 1);
    controller->onLinkEdit3(nullptr, 1);
    EXPECT_NE(qel_refptr<CDAGTarget>(new CDAGTarget()).get(), nullptr);
}

TEST(DAGEditController, TheNewestLiveControllerIsInstalledAndAGoneOneNeverAnswers)
{
    // Holds only if controllers made earlier, such as the one in the test above, took themselves
    // out when they were destroyed.
    EXPECT_EQ(CDAGEditController::getGlobal(), nullptr);
    auto first = std::make_unique<RecordingController>();
    auto second = std::make_unique<RecordingController>();
    // The order of construction decides: second was made last, so it is the one installed.
    EXPECT_EQ(CDAGEditController::getGlobal(), second.get());

    // every source's link-editing operations reach it, with the source first
    qel_refptr<CIntSource> source(new CIntSource());
    source->onLinkEdit(4);
    EXPECT_EQ(second->edits, 1);
    source->onLinkEdit2(5);
    EXPECT_EQ(second->edits, 3);
    EXPECT_EQ(second->lastArg, 5);
    source->onLinkEdit3(6);
    EXPECT_EQ(second->edits, 6);
    EXPECT_EQ(second->lastArg, 6);
    EXPECT_EQ(second->lastSource, source.get());
    // Edits go to the installed controller alone; they are not passed on to older ones.
    EXPECT_EQ(first->edits, 0);
    EXPECT_EQ(source->getLinkEditCount(), 6);
    EXPECT_EQ(source->getLinkEditText(1), CQelString(u"one"));
    EXPECT_EQ(source->getLinkEditText(2), CQelString(u"other"));
    EXPECT_EQ(source->getLinkEditText2(1), CQelString(u"second"));

    // the installed one goes: the one made before it takes over
    second.reset();
    // Destroying the installed controller must bring back the earlier live one. A single
    // remembered pointer would be null or dangling here.
    EXPECT_EQ(CDAGEditController::getGlobal(), first.get());
    source->onLinkEdit(1);
    EXPECT_EQ(first->edits, 1);

    // the last goes: the forwarding gives the defaults
    first.reset();
    EXPECT_EQ(CDAGEditController::getGlobal(), nullptr);
    // With no controller left, edits on a source have no effect, and the reads below give the
    // defaults.
    source->onLinkEdit(1);
    source->onLinkEdit2(1);
    source->onLinkEdit3(1);
    EXPECT_EQ(source->getLinkEditCount(), 0);
    EXPECT_EQ(source->getLinkEditText(0), CQelString(u"nix"));
    EXPECT_EQ(source->getLinkEditText2(0), CQelString(u"nix"));

    // an older controller going first leaves the newer one installed
    auto older = std::make_unique<CDAGEditController>();
    auto newer = std::make_unique<CDAGEditController>();
    older.reset();
    // Removal must take out just the controller that goes, wherever it stands in the order, and
    // must not reset the installed one.
    EXPECT_EQ(CDAGEditController::getGlobal(), newer.get());
}
