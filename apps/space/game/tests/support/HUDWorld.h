// A game entity class whose HUD manager holds the HUD elements under test,
// on the game's server with its recording net system and map
// group.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "entity/GameEntityEditor.h"
#include "hud/HUDManager.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/PropertyWorld.h"
#include "text/TextConvert.h"

namespace gametest {

struct HUDWorld : GamePropertyWorld {
    HUDWorld() : cls(f.makeSlotClass(u"Player")), root(new QelGame::HUDManager(cls))
    {
        root->setName(CQelString(u"hud"));
        cls->registerModul(root);
    }
    // A new element of the kind under the root, named.
    template <class W>
    W* widget(const char16_t* name)
    {
        auto* w = new W(cls, root);
        w->setName(CQelString(name));
        return w;
    }
    // Compiles the class (once) and makes a created entity of it.
    entitytest::TestEntity* place(bool fromGroup = false) { return PropertyWorld::place(cls, fromGroup); }
    std::string declarations() const { return toUtf8(cls->editor->getDeclarations()); }

    struct Kind {
        QelGame::BaseHUD* element;
        const char* className;
    };
    // The root holds exactly these elements, each reporting its class name
    // and finding the root as its HUD manager.
    void expectKinds(std::initializer_list<Kind> kinds) const
    {
        EXPECT_EQ(root->getModulCount(), static_cast<int>(kinds.size()));
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(toUtf8(kind.element->getName()));
            EXPECT_EQ(toUtf8(kind.element->getClassName()), kind.className);
            EXPECT_EQ(kind.element->getHUDParent(), root);
            EXPECT_EQ(kind.element->getHUDManager(), root);
        }
    }

    entitytest::SlotClass* cls;
    QelGame::HUDManager* root;
    FiringLog log;
};

} // namespace gametest
