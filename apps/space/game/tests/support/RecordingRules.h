// First-person game rules that record the damage they are dealt (and deal
// none) and have a maximum health of 100.
#pragma once

#include <vector>

#include "rules/FirstPersonGameRules.h"

namespace gametest {

// None of the damage overrides calls its base method, so damage ends in the lists here. Damage
// from hurt and hurtSource shares one list and cannot be told apart there.
class RecordingRules : public QelGame::FirstPersonGameRules {
public:
    explicit RecordingRules(QelGame::EntityClass* owner) : FirstPersonGameRules(owner) {}
    struct Hurt {
        float amount;
        int type;
        QelGame::EntityInterface* entity = nullptr;
    };
    void hurt(QelGame::EntityInterface* e, QelGame::Entity*, float amount, int type) override
    {
        hurts.push_back({amount, type, e});
    }
    void hurtSource(QelGame::EntityInterface* e, QelGame::Entity*, float amount, int type) override
    {
        hurts.push_back({amount, type, e});
    }
    void hurtNoSource(QelGame::EntityInterface* e, float amount, int type) override
    {
        // Kept in its own list, so a test can tell damage without a source from the rest.
        noSource.push_back({amount, type, e});
    }
    void hurtOverTime(QelGame::EntityInterface*, double seconds, float amount) override
    {
        // Stores the product, not the rate: 0.5 seconds at 10 gives 5. The entity is not kept.
        overTime.push_back(static_cast<float>(seconds) * amount);
    }
    float getCalcedMaxHealth(QelGame::EntityInterface*) override { return 100; }
    std::vector<Hurt> hurts;
    std::vector<Hurt> noSource;
    std::vector<float> overTime;
};

} // namespace gametest
