// The engine settings GUI on the recording desktop: a form covering the
// desktop (FormOnDesktop, 960 x 720), a root group to fill with rows over
// plain pointer sources, and a builder that shows it in the form.
#pragma once

#include <gtest/gtest.h>

#include "EditFixture.h"
#include "engine-gui/EngineGUI.h"
#include "engine-gui/EngineGUIRows.h"
#include "gui-description/Description.h"
#include "gui-description/DescriptionRows.h"
#include "gui-description/Enumeration.h"
#include "gui-description/PointerSource.h"
#include "text/TextConvert.h"

namespace guitest {

class EngineGUIForm : public FormOnDesktop {
protected:
    void SetUp() override
    {
        FormOnDesktop::SetUp();
        form->setBounds(CIntRect(0, 0, 960, 720));
        root = new CGroupDesc(nullptr);
    }
    void TearDown() override
    {
        builder = nullptr;
        root = nullptr;
        FormOnDesktop::TearDown();
    }

    // A new builder over the root in the form, built and placed.
    CEngineGUIBuilder* build(int width = 800, int height = 600, bool black = true, bool presets = false)
    {
        builder = new CEngineGUIBuilder(form, root.get());
        builder->setBlackLook(black);
        builder->setShowPresets(presets);
        builder->build();
        builder->setBounds(0, 0, width, height);
        return builder.get();
    }
    // The element of the root's i-th child (the root shown as a panel).
    CEngineGUIElement* row(int i) const { return builder->getRootElement()->getChild(i); }
    template <class R>
    R* rowAs(int i) const
    {
        return dynamic_cast<R*>(row(i));
    }

    static CBasicEnumeration* numbered(int count)
    {
        auto* e = new CBasicEnumeration();
        for (int i = 0; i < count; ++i)
            e->addItem(10 * i, fromUtf8("item" + std::to_string(i)));
        return e;
    }

    qel_refptr<CGroupDesc> root;
    qel_refptr<CEngineGUIBuilder> builder;
};

} // namespace guitest
