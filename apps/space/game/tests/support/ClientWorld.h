// A game client on a recording canvas (1024 x 768) and client system, with
// a player class whose HUD manager holds the elements under test, on the
// game's server of the game fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "canvas/RecordingCanvas.h"
#include "client/Client.h"
#include "hud/HUDForm.h"
#include "hud/HUDManager.h"
#include "hudbridge/BaseHUDBridge.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingClientSystem.h"

namespace gametest {

struct ClientWorld : GameFixture {
    ClientWorld() : cls(makeGameClass(u"Player")), hud(new QelGame::HUDManager(cls))
    {
        hud->setName(CQelString(u"hud"));
        cls->setHUDManager(hud);
        client = std::make_unique<QelGame::Client>(net.get(), &system);
    }
    ~ClientWorld() { client.reset(); }

    // A new element of the kind under the parent (the HUD manager by
    // default), named.
    template <class W>
    W* element(const char16_t* name, QelGame::BaseHUD* parent = nullptr)
    {
        auto* w = new W(cls, parent ? parent : hud);
        w->setName(CQelString(name));
        return w;
    }
    // A form with a visible source the test switches.
    QelGame::HUDForm* form(const char16_t* name, bool interactive, FixedValue<bool>* visible = nullptr)
    {
        auto* f = element<QelGame::HUDForm>(name);
        f->setInteractive(interactive);
        if (visible)
            f->setVisible(visible);
        return f;
    }
    // The player entity, bound to the client.
    QelGame::EntityInstance* bind()
    {
        if (!player)
            player = spawnInWorld(cls);
        client->setPlayer(player);
        return player;
    }
    QelGame::MainHUDBridge* root() const { return client->getRootBridge(); }
    // The bridge of the root's n-th child, and the n-th child below that.
    QelGame::BaseHUDBridge* bridge(int n) const { return root()->getChild(n); }

    testsupport::RecordingCanvas canvas{1024, 768};
    RecordingClientSystem system{&canvas};
    QelGame::GameEntity* cls;
    QelGame::HUDManager* hud;
    QelGame::EntityInstance* player = nullptr;
    std::unique_ptr<QelGame::Client> client;
};

} // namespace gametest
