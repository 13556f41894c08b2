// The form, panel, notebook and HTML bridges: placements, painters and
// sounds, captions, notebook pages, and a page link clicked through the
// desktop reaching its HTML viewer element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/Button.h"
#include "control/Notebook.h"
#include "desktop/Desktop.h"
#include "entity/Entity.h"
#include "form/Form.h"
#include "hud/HUDPanel.h"
#include "hud/HUDViewers.h"
#include "hudbridge/ContainerBridges.h"
#include "painter/BlackPainters.h"
#include "painter/StdPainters.h"
#include "sound/RecordingSound.h"
#include "support/ClientWorld.h"
#include "text/TextConvert.h"
#include "window/Window.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

struct FormBridgeTest : ::testing::Test, gametest::ClientWorld {
    // Bridges are numbered in the order their forms were made. The result is null if the widget is
    // not a form.
    CEForm* formWidget(int n = 0) { return dynamic_cast<CEForm*>(bridge(n)->getWidget()); }
};

TEST_F(FormBridgeTest, PlacementsFollowTheDesktopSize)
{
    // Placement 1 takes fractions: the size is a share of the 1024 x 768 desktop and the position
    // a share of the space left over, so left 1 with width 0.5 gives 1 * (1024 - 512) = 512.
    // Placement 2 centres and ignores the position: (1024 - 301) / 2 is cut to 361. Placement 3
    // fills the desktop. Placement 0 takes pixels and drops the fraction, 7.9 becoming 7.
    struct Case {
        int placement;
        float l, t, w, h;
        int x, y, width, height;
    } cases[] = {
        {1, 1, 0, 0.5f, 0.25f, 512, 0, 512, 192},
        {1, 0.5f, 1, 0.5f, 0.25f, 256, 576, 512, 192},
        {2, 0, 0, 301, 100, 361, 334, 301, 100},
        {3, 5, 5, 10, 10, 0, 0, 1024, 768},
        {0, 7.9f, 8.2f, 100.5f, 50, 7, 8, 100, 50},
    };
    for (const Case& c : cases) {
        HUDForm* f = form(u"f", false);
        f->setPlacement(c.placement);
        f->setPosition(c.l, c.t, c.w, c.h);
    }
    // Made last, so its bridge comes right after those of the table.
    element<HUDForm>(u"odd")->setPlacement(16);
    bind();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CEForm* f = formWidget(static_cast<int>(i));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getLeft(), cases[i].x);
        EXPECT_EQ(f->getTop(), cases[i].y);
        EXPECT_EQ(f->width(), cases[i].width);
        EXPECT_EQ(f->height(), cases[i].height);
    }
    // An unknown placement keeps the GUI's bounds.
    CEForm* odd = formWidget(static_cast<int>(std::size(cases)));
    EXPECT_EQ(odd->getLeft(), 0);
    EXPECT_EQ(odd->width(), 100);
}

TEST_F(FormBridgeTest, FrameStylesPaintersAndFlags)
{
    // Four forms, each departing from the defaults in its own way; the checks below take them in
    // this order as a to d.
    HUDForm* silent = form(u"silent", false);
    silent->setFrameStyle(0);
    HUDForm* fixed = form(u"fixed", false);
    fixed->setFixedOrder(true);
    HUDForm* plain = form(u"plain", false);
    plain->setAnimatedLook(0);
    plain->setFrameStyle(3);
    HUDForm* pointer = form(u"pointer", false);
    pointer->setShowsPointer(true);
    pointer->setFrameStyle(2);
    bind();

    CEForm* a = formWidget(0);
    // Frame style 0 brings the black painter and takes away caption bar, sizing and moving, but
    // the opening animation stays, as that hangs on the animated look.
    EXPECT_NE(dynamic_cast<CEBlackFormPainter*>(a->getPainter()), nullptr);
    EXPECT_FALSE(a->hasCaptionBar());
    EXPECT_FALSE(a->isSizeable());
    EXPECT_FALSE(a->isMovable());
    EXPECT_TRUE(a->hasOpenAnimation());
    CEForm* b = formWidget(1);
    EXPECT_NE(dynamic_cast<CEStdFormPainter*>(b->getPainter()), nullptr);
    EXPECT_TRUE(b->hasFixedOrder());
    CEForm* c = formWidget(2);
    EXPECT_NE(dynamic_cast<CEStdFormPainter*>(c->getPainter()), nullptr);
    // Style 3 keeps the caption bar but can be neither moved nor sized; style 2, checked below,
    // can be moved.
    EXPECT_FALSE(c->hasOpenAnimation());
    EXPECT_FALSE(c->isSizeable());
    EXPECT_FALSE(c->isMovable());
    EXPECT_TRUE(c->hasCaptionBar());
    CEForm* d = formWidget(3);
    EXPECT_TRUE(d->getShowsMouse());
    EXPECT_FALSE(d->isSizeable());
    EXPECT_TRUE(d->isMovable());
    EXPECT_FALSE(a->getShowsMouse());
}

TEST_F(FormBridgeTest, OnlyFramedAnimatedFormsMakeTheirSounds)
{
    qel_refptr<testsupport::RecordingSoundEngine> sound(new testsupport::RecordingSoundEngine());
    system.sound = sound.get();
    // The client is built anew after the sound engine is put into the system, and the old one is
    // let go first so that the two never exist together.
    client.reset();
    client = std::make_unique<Client>(net.get(), &system);
    FixedValue<bool> shown(true);
    form(u"silent", false, &shown)->setFrameStyle(0);
    bind();
    // Shows, hides and shows the form again, with half a second and a drawn frame after each
    // change, so both opening and closing get their turn.
    auto cycle = [&] {
        for (bool v : {true, false, true}) {
            shown.value = v;
            client->think(0.5);
            client->draw();
        }
    };
    cycle();
    auto names = [&] {
        std::string all;
        for (const std::string& line : sound->player().log)
            all += line + "\n";
        return all;
    };
    // The whole log is the failure message, to show which sounds were made instead.
    EXPECT_EQ(names().find("menuopen"), std::string::npos) << names();
    EXPECT_EQ(names().find("menuclose"), std::string::npos) << names();

    // The same form with a frame: its sounds are made.
    GameEntity* other = makeGameClass(u"Other");
    // A second entity class carries its own HUD with a form left at its default frame style.
    // Making it the player swaps the HUD under the same client.
    auto* otherHud = new HUDManager(other);
    other->setHUDManager(otherHud);
    auto* framed = new HUDForm(other, otherHud);
    framed->setVisible(&shown);
    client->setPlayer(spawnInWorld(other));
    cycle();
    // The log still holds the first cycle, but that was shown above to contain no opening sound,
    // so a match must come from the framed form.
    EXPECT_NE(names().find("sound/ui/menuopen.wav"), std::string::npos) << names();
    // The client belongs to the fixture and would outlive this test's locals, among them the shown
    // value its form reads, so it is released here.
    client.reset();
}

TEST_F(FormBridgeTest, CaptionsPanelsAndNotebookPages)
{
    FixedValue<CQelString> title(CQelString(u"Inventory"));
    HUDForm* f = form(u"main", false);
    f->setText(&title);
    // Form and panel share one text source, yet only the form is expected to turn it into a
    // caption; the panel's stays empty.
    auto* panel = element<HUDPanel>(u"panel", f);
    panel->setText(&title);
    auto* book = element<HUDNotebook>(u"book", f);
    for (const char16_t* page : {u"Inventory", u"Character", u"Map", u"Help"})
        book->addPage(CQelString(page));
    element<HUDPanel>(u"page0", book);
    bind();

    EXPECT_EQ(toUtf8(formWidget()->getCaption()), "Inventory");
    auto* p = dynamic_cast<CEPanel*>(bridge(0)->getChild(0)->getWidget());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(toUtf8(p->getCaption()), "");
    // Children follow the order in which the elements were made: the panel is 0 and the notebook
    // 1.
    auto* n = dynamic_cast<CENotebook*>(bridge(0)->getChild(1)->getWidget());
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->getPageTitleCount(), 4);
    // Page titles count from zero, so 2 is the third page added.
    EXPECT_EQ(toUtf8(n->getPageTitle(2)), "Map");
    EXPECT_EQ(n->getChildCount() > 0, true);
}

// An HTML viewer that records the links it is told about and changes its
// page on each.
class RecordingViewer : public HUDHtmlViewer {
public:
    using HUDHtmlViewer::HUDHtmlViewer;
    // Does not pass events on to the base class. senders gets an entry for every event, links only
    // for those that carry a string, so the two lists may differ in length.
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override
    {
        if (auto* text = dynamic_cast<CQelString*>(object))
            links.push_back(std::to_string(type) + " " + toUtf8(*text));
        senders.push_back(sender);
        // Changing the text in the middle of the event lets the test see whether the view picks up
        // a page altered by its own click.
        if (page)
            page->value = CQelString(u"<p>Learned</p>");
        return 0;
    }
    std::vector<std::string> links;
    std::vector<CQelOB*> senders;
    // Borrowed from the test; while null, events are recorded and the page is left alone.
    FixedValue<CQelString>* page = nullptr;
};

TEST_F(FormBridgeTest, AClickedPageLinkReachesTheViewerAndThePageIsBuiltAgain)
{
    FixedValue<CQelString> page(CQelString(
        u"<callback id=\"3X1\" caption=\"Learn\" callbacktype=\"button\" width=\"80\" height=\"20\"></callback>"));
    HUDForm* f = form(u"main", true);
    f->setPosition(0, 0, 400, 300);
    f->setAnimatedLook(0);
    f->setShowsPointer(true);
    auto* viewer = element<RecordingViewer>(u"html", f);
    viewer->setPosition(0, 0, 300, 200);
    viewer->setText(&page);
    viewer->page = &page;
    bind();
    client->think(0.1);
    client->draw();
    auto* html = dynamic_cast<HtmlHUDBridge*>(bridge(0)->getChild(0));
    ASSERT_NE(html, nullptr);
    ASSERT_NE(html->getView(), nullptr);
    // The page holds one callback tag, so exactly one element with a button is expected.
    ASSERT_EQ(html->getView()->getElements().size(), 1u);
    CEButton* button = html->getView()->getElements().begin()->second->getButton();
    ASSERT_NE(button, nullptr);
    client->draw();
    // The mouse events take desktop coordinates, so the button's centre is converted from its own.
    const CIVector2 at = button->toGlobal(CIVector2(button->width() / 2, button->height() / 2));
    NetMouseEvent e;
    e.x = at.x;
    e.y = at.y;
    e.button = -1;
    client->mousePosition(e);
    client->mouseDown(e);
    client->mouseUp(e);
    // The entry is the event type followed by the id of the callback tag, as receiveEvent joins
    // them.
    ASSERT_EQ(viewer->links, (std::vector<std::string>{"1000 3X1"}));
    EXPECT_EQ(viewer->senders[0], static_cast<CQelOB*>(player));
    // The new text has no callback tag, so after this draw the view must have no elements left.
    client->draw();
    EXPECT_TRUE(html->getView()->getElements().empty()) << "the page was built again from the new caption";

    // Any message of its own element builds the page again.
    page.value = CQelString(u"<p>Other</p>");
    viewer->notifyDataChange(player);
    // A rebuilt tree leaves the old link handler unconnected.
    qel_refptr<HtmlHUDBridge::LandscapeData_class> handler(html->getLinkHandler());
    // The local reference keeps the handler alive while its bridge goes away with the player. A
    // late callback must then do nothing: the list still has its one link.
    client->removePlayer(player);
    EXPECT_EQ(handler->getBridge(), nullptr);
    handler->onCallback(CQelString(u"3X1"));
    EXPECT_EQ(viewer->links.size(), 1u);
}

} // namespace
