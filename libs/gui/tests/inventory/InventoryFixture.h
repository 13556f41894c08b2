// Inventory controls on the black test desktop (BlackFixture.h): one plain
// black form at the desktop's origin whose client area is its whole
// rectangle, so a control's local point plus its position is the desktop
// point, and whose content is fully shown after the first one-second frame.
// Entries are made with entry(name, count); records(kind) gives what the
// code under test drew in the last frame.
#pragma once

#include <string>
#include <vector>

#include "../support/BlackFixture.h"
#include "../support/GuiEventLog.h"
#include "inventory/InventoryElement.h"
#include "text/TextConvert.h"

namespace guitest {

// A new entry (count 0 until a list takes it).
inline CEInventoryBoxString* entry(const char* name, int count = 1)
{
    auto* e = new CEInventoryBoxString();
    e->itemName = fromUtf8(name);
    e->count = count;
    return e;
}

// The texts drawn, in order.
inline std::vector<std::string> texts(const std::vector<testsupport::Record>& records)
{
    std::vector<std::string> out;
    for (const testsupport::Record& r : records)
        if (r.kind == testsupport::Record::Text)
            out.push_back(r.text);
    return out;
}

inline void expectNear(const CRect& got, const CRect& want)
{
    EXPECT_NEAR(got.m_min.x, want.m_min.x, 1e-4);
    EXPECT_NEAR(got.m_min.y, want.m_min.y, 1e-4);
    EXPECT_NEAR(got.m_max.x, want.m_max.x, 1e-4);
    EXPECT_NEAR(got.m_max.y, want.m_max.y, 1e-4);
}

class InventoryDesktop : public BlackDesktop {
protected:
    void SetUp() override
    {
        BlackDesktop::SetUp();
        form = plainForm(0, 0, 600, 400);
        frame(1.0);
    }
    std::vector<testsupport::Record> drawn(testsupport::Record::Kind kind) const { return outer(kind); }

    CEForm* form = nullptr;
    GuiEventLog log;
};

} // namespace guitest
