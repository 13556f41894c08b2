// Property windows: the small forms of values an entity offers the player to
// edit (the text of a sign). The game entity class files its window into its
// property window slot; the player's property modifier stores the entity
// the player uses in the player's foreign window, whose form shows one row
// per property and on OK writes the values back.
//
// A property is described by a small counted object (name, caption, kind
// by class, limits) whose target is the module that keeps the per-entity
// value. Indices count from 0; an index outside the list, or a typed call
// on a property of another kind, answers the default (false, 0, empty),
// writes nothing, and leaves a log line.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"
#include "terminal/TerminalSupport.h"

namespace QelGame {

class BoolInstanceProperty;
class EventSource;
template <class T>
class PropertyInstance;

class CPropertyWindowModul_BaseProperty : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CPropertyWindowModul_BaseProperty"); }

    // The module that keeps the value per entity; not owned (a child module
    // of the window).
    EntityModul* getTarget() const { return m_target; }
    void setTarget(EntityModul* target) { m_target = target; }
    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    // The text the form shows in front of the control.
    const CQelString& getCaption() const { return m_caption; }
    void setCaption(const CQelString& caption) { m_caption = caption; }

private:
    EntityModul* m_target = nullptr;
    CQelString m_name;
    CQelString m_caption;
};

// The value is the one given when the property was added; the entity's own
// lives in the target.
class CPropertyWindowModul_BoolProperty : public CPropertyWindowModul_BaseProperty {
public:
    CQelString getClassName() override { return CQelString(u"CPropertyWindowModul_BoolProperty"); }
    bool getValue() const { return m_value; }
    void setValue(bool value) { m_value = value; }

private:
    bool m_value = false;
};

class CPropertyWindowModul_IntProperty : public CPropertyWindowModul_BaseProperty {
public:
    CQelString getClassName() override { return CQelString(u"CPropertyWindowModul_IntProperty"); }
    int32_t getValue() const { return m_value; }
    void setValue(int32_t value) { m_value = value; }
    int32_t getMin() const { return m_min; }
    void setMin(int32_t value) { m_min = value; }
    int32_t getMax() const { return m_max; }
    void setMax(int32_t value) { m_max = value; }

private:
    int32_t m_value = 0;
    int32_t m_min = 0;
    int32_t m_max = 100;
};

class CPropertyWindowModul_FloatProperty : public CPropertyWindowModul_BaseProperty {
public:
    CQelString getClassName() override { return CQelString(u"CPropertyWindowModul_FloatProperty"); }
    float getValue() const { return m_value; }
    void setValue(float value) { m_value = value; }
    float getMin() const { return m_min; }
    void setMin(float value) { m_min = value; }
    float getMax() const { return m_max; }
    void setMax(float value) { m_max = value; }

private:
    float m_value = 0;
    float m_min = 0;
    float m_max = 100;
};

class CPropertyWindowModul_StringProperty : public CPropertyWindowModul_BaseProperty {
public:
    CQelString getClassName() override { return CQelString(u"CPropertyWindowModul_StringProperty"); }
    const CQelString& getValue() const { return m_value; }
    void setValue(const CQelString& value) { m_value = value; }

private:
    CQelString m_value;
};

class PropertyWindowModul : public EntityModulContainer {
public:
    explicit PropertyWindowModul(EntityClass* owner) : EntityModulContainer(owner) {}
    CQelString getClassName() override { return CQelString(u"PropertyWindowModul"); }

    virtual int getPropertyCount(Entity* entity) = 0;
    // Null outside the list.
    virtual CPropertyWindowModul_BaseProperty* getProperty(Entity* entity, int index) = 0;
    virtual void setBoolValue(EntityInterface* entity, int index, bool value) = 0;
    virtual bool getBoolValue(Entity* entity, int index) = 0;
    virtual void setIntValue(EntityInterface* entity, int index, int value) = 0;
    virtual int getIntValue(Entity* entity, int index) = 0;
    virtual void setFloatValue(EntityInterface* entity, int index, float value) = 0;
    virtual float getFloatValue(Entity* entity, int index) = 0;
    virtual void setStringValue(EntityInterface* entity, int index, const CQelString& value) = 0;
    virtual CQelString getStringValue(Entity* entity, int index) = 0;
    // The player closed the form with OK (true) or Cancel; nothing here.
    virtual void close(EntityInterface* /*entity*/, bool /*ok*/) {}
};

// A window with its own properties, each kept per entity by a child module
// of the window: a BoolInstanceProperty (whose true and false outputs fire on
// a change) or a PropertyInstance of int, float or text, starting at the
// value given when the property was added.
class SimplePropertyWindowModul : public PropertyWindowModul {
public:
    // Makes the OK and the cancel output as children.
    explicit SimplePropertyWindowModul(EntityClass* owner);
    CQelString getClassName() override { return CQelString(u"SimplePropertyWindowModul"); }

    // Names each unnamed target "<name>_property<index>", so that the
    // targets' items differ in a saved entity; then the children's items.
    void doRegister(CNodeDescription* stateDescription) override;

    int getPropertyCount(Entity* entity) override;
    CPropertyWindowModul_BaseProperty* getProperty(Entity* entity, int index) override;
    void setBoolValue(EntityInterface* entity, int index, bool value) override;
    bool getBoolValue(Entity* entity, int index) override;
    void setIntValue(EntityInterface* entity, int index, int value) override;
    int getIntValue(Entity* entity, int index) override;
    void setFloatValue(EntityInterface* entity, int index, float value) override;
    float getFloatValue(Entity* entity, int index) override;
    void setStringValue(EntityInterface* entity, int index, const CQelString& value) override;
    CQelString getStringValue(Entity* entity, int index) override;
    // OK fires the OK output for the entity, Cancel the cancel output.
    void close(EntityInterface* entity, bool ok) override;

    // Done while the class is built; each returns the new property, whose
    // target is made for the window's class.
    virtual CPropertyWindowModul_BoolProperty* addBoolProperty(const CQelString& name, const CQelString& caption,
                                                               bool value);
    virtual CPropertyWindowModul_IntProperty* addIntProperty(const CQelString& name, const CQelString& caption,
                                                             int value, int minimum, int maximum);
    virtual CPropertyWindowModul_FloatProperty* addFloatProperty(const CQelString& name, const CQelString& caption,
                                                                 float value, float minimum, float maximum);
    virtual CPropertyWindowModul_StringProperty* addStringProperty(const CQelString& name,
                                                                   const CQelString& caption,
                                                                   const CQelString& value);

    EventSource* getOKSource() const { return m_okSource; }
    EventSource* getCancelSource() const { return m_cancelSource; }

private:
    // The target of property index as module T; null (logged) outside the
    // list or for a property of another kind.
    template <class T>
    T* targetOf(int index, const char* operation);
    void append(CPropertyWindowModul_BaseProperty* property, EntityModul* target);

    EventSource* m_okSource; // children: the container holds them
    EventSource* m_cancelSource;
    std::vector<qel_refptr<CPropertyWindowModul_BaseProperty>> m_properties;
};

// The window of another entity: the one the player uses. Per entity it keeps
// that entity ("<name>ForeignCommand") until the form is closed.
class ForeignPropertyWindowModul : public PropertyWindowModul {
public:
    // Makes the OK and the cancel output as children.
    explicit ForeignPropertyWindowModul(EntityClass* owner);
    CQelString getClassName() override { return CQelString(u"ForeignPropertyWindowModul"); }

    // The children's items, then "<name>ForeignCommand".
    void doRegister(CNodeDescription* stateDescription) override;

    // The foreign entity's window, asked for the foreign entity; 0 and the
    // defaults without a foreign entity or when its class has no window.
    int getPropertyCount(Entity* entity) override;
    CPropertyWindowModul_BaseProperty* getProperty(Entity* entity, int index) override;
    void setBoolValue(EntityInterface* entity, int index, bool value) override;
    bool getBoolValue(Entity* entity, int index) override;
    void setIntValue(EntityInterface* entity, int index, int value) override;
    int getIntValue(Entity* entity, int index) override;
    void setFloatValue(EntityInterface* entity, int index, float value) override;
    float getFloatValue(Entity* entity, int index) override;
    void setStringValue(EntityInterface* entity, int index, const CQelString& value) override;
    CQelString getStringValue(Entity* entity, int index) override;
    // The foreign window closes for the foreign entity first, then this
    // window's own output fires for the entity, then the foreign entity is
    // cleared.
    void close(EntityInterface* entity, bool ok) override;

    void setForeignEntity(Entity* entity, Entity* foreign);
    Entity* getForeignEntity(Entity* entity);
    EventSource* getOKSource() const { return m_okSource; }
    EventSource* getCancelSource() const { return m_cancelSource; }

private:
    // Calls f(window, foreign entity) when the entity has a foreign entity
    // whose class has a window (and the chain of foreign windows ends);
    // otherwise logs and answers fallback.
    // The foreign entity's window (null when there is none).
    PropertyWindowModul* foreignWindow(Entity* foreign);
    template <class R, class F>
    R forward(Entity* entity, const char* operation, int index, R fallback, F f);

    terminal_detail::ForeignEntityItem m_foreign;
    EventSource* m_okSource;          // children: the container holds them
    EventSource* m_cancelSource;
};

} // namespace QelGame
