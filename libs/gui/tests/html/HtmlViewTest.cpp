#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/EditFixture.h"
#include "control/Button.h"
#include "control/ScrollBar.h"
#include "core/RefPtr.h"
#include "form/Form.h"
#include "html/HtmlView.h"
#include "text/TextConvert.h"
#include "window/Window.h"

namespace {

class RecordingPageCallback : public CLandscapePaintCallback {
public:
    void paint(CEBaseWindow*, CQelCanvas*, const CVector2&, const CVector2& offset, const CVector2& scale) override
    {
        log.push_back("paint " + std::to_string(int(offset.y)) + " " + std::to_string(int(scale.y)));
    }
    void onCallback(const CQelString& id) override { log.push_back("callback " + toUtf8(id)); }
    std::vector<std::string> log;
};

class HtmlViewControl : public guitest::FormOnDesktop {
protected:
    void SetUp() override
    {
        FormOnDesktop::SetUp();
        view = new CHtmlView(desktop.get(), form, 300, 200, CQelString());
        view->getWindow()->setVisible(true);
        view->setCallback(callback.get());
    }
    void TearDown() override
    {
        view = nullptr;
        FormOnDesktop::TearDown();
    }
    void paint() { desktop->paint(0.0); }

    qel_refptr<RecordingPageCallback> callback = new RecordingPageCallback();
    qel_refptr<CHtmlView> view;
};

TEST_F(HtmlViewControl, LayoutGivesTheScrollRangeOfThePage)
{
    EXPECT_EQ(view->getPageList(), nullptr);
    EXPECT_EQ(view->getPaintBox()->getClientRect().m_min.x, 0);
    const int boxHeight = view->getPaintBox()->getHeight();
    EXPECT_EQ(view->getScrollBar()->getMin(), 0.0f);
    EXPECT_EQ(view->getScrollBar()->getMax(), std::max(1.0f, 100.0f - boxHeight));

    view->setHtml(CQelString(u"short"));
    view->getWindow()->fireChanged();
    EXPECT_EQ(view->getScrollBar()->getMax(), 1.0f);

    std::string longPage;
    for (int k = 0; k < 100; ++k)
        longPage += "line<br>";
    view->setHtml(fromUtf8(longPage));
    view->getWindow()->fireChanged();
    EXPECT_GT(view->getScrollBar()->getMax(), 500.0f);
    view->receiveEvent(view->getPaintBox(), GuiEventMouseWheel, 1, nullptr, nullptr);
    EXPECT_EQ(view->getScrollBar()->getPosition(), 128.0f);
    CEMouseEventData down(10, 50, GuiButtonLeft), moved(10, 40, GuiButtonLeft);
    view->receiveEvent(view->getPaintBox(), GuiEventMouseDown, 0, &down, nullptr);
    view->receiveEvent(view->getPaintBox(), GuiEventMouseMove, 0, &moved, nullptr);
    EXPECT_EQ(view->getScrollBar()->getPosition(), 138.0f);
    callback->log.clear();
    paint();
    EXPECT_EQ(callback->log, (std::vector<std::string>{"paint -138 -1"}));
}

TEST_F(HtmlViewControl, CallbackTagsBecomeButtonsThatReportTheirId)
{
    view->setHtml(CQelString(u"<callback id=\"Start\" callbacktype=\"button\" caption=\"Go\" width=\"60\" height=\"20\">"
                             u"</callback><callback id=\"other\" callbacktype=\"Button\"></callback>"));
    paint();
    const auto& elements = view->getElements();
    ASSERT_EQ(elements.size(), 2u);
    CEButton* button = elements.at(CQelString(u"Start"))->getButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(elements.at(CQelString(u"other"))->getButton(), nullptr);
    EXPECT_EQ(toUtf8(button->getCaption()), "Go");
    EXPECT_EQ(button->getWidth(), 60);
    elements.at(CQelString(u"Start"))->receiveEvent(button, GuiEventAction, GuiButtonLeft, nullptr, nullptr);
    EXPECT_EQ(callback->log.back(), "callback Start");

    const int children = view->getWindow()->getChildCount();
    view->setHtml(CQelString(u"no buttons"));
    EXPECT_EQ(view->getWindow()->getChildCount(), children); // not before the next paint
    paint();
    EXPECT_TRUE(view->getElements().empty());
    EXPECT_EQ(view->getWindow()->getChildCount(), children - 1);
}

} // namespace
