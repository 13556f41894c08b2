// Per-entity scratch variables that the states of one monster class share:
// "<name>Time0" (the idle, action and wait states' one timer), "<name>Time1",
// "<name>Float0" and "<name>Int0" (the index of the current idle state). The
// module has no logic; the states read and write the items through it.
#pragma once

#include "modul/EntityModulContainer.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class GlobalAIVars : public EntityModulContainer {
public:
    explicit GlobalAIVars(EntityClass* owner) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"GlobalAIVars"); }
    // The container's registration, then the four items once.
    void doRegister(CNodeDescription* stateDescription) override;

    // Null until the class registers.
    CDefaultItem<double>* getTime0Item() const { return m_time0; }
    CDefaultItem<double>* getTime1Item() const { return m_time1; }
    CDefaultItem<float>* getFloat0Item() const { return m_float0; }
    CDefaultItem<int>* getInt0Item() const { return m_int0; }

    // The entity's values; a block without room for the items reads 0 and
    // keeps what is written.
    double getTime0(Entity* entity);
    void setTime0(Entity* entity, double value);
    double getTime1(Entity* entity);
    void setTime1(Entity* entity, double value);
    float getFloat0(Entity* entity);
    void setFloat0(Entity* entity, float value);
    int getInt0(Entity* entity);
    void setInt0(Entity* entity, int value);

private:
    CDefaultItem<double>* m_time0 = nullptr; // owned by the state description
    CDefaultItem<double>* m_time1 = nullptr;
    CDefaultItem<float>* m_float0 = nullptr;
    CDefaultItem<int>* m_int0 = nullptr;
};

} // namespace QelGame
