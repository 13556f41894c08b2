#include <gtest/gtest.h>

#include "desktop/Desktop.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "painter/Painter.h"
#include "painter/StdPainters.h"
#include "window/Window.h"

namespace {

TEST(WindowDefaults, NewWindowAndControl)
{
    qel_refptr<CEBaseWindow> window = new CEBaseWindow(nullptr, nullptr, nullptr);
    EXPECT_EQ(window->getWindowRect(), CIntRect(0, 0, 100, 100));
    EXPECT_EQ(window->getClientRect(), CIntRect(0, 0, 100, 100));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->getText().isEmpty());
    qel_refptr<CEBaseControl> control = new CEBaseControl(nullptr, nullptr, nullptr);
    EXPECT_TRUE(control->getCaption() == CQelString(u"Caption"));
}

} // namespace
