// Descriptions of what a class offers to the entity model: its name, its
// parent class, its type code, for module classes the category and the
// module classes accepted as children, and the ordered member descriptions
// (plain properties, inputs, value sources, pointers, lists, events and
// methods). A description is data about a class, built once from a
// prototype's describeProperties; its fields and lists are plain (no undo).
#pragma once

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "store/PropertyTypes.h"
#include "text/QelString.h"

class CStrings;

namespace QelGame {

// One named value of an int property.
class EntityModulEnumValueDesc : public ReferenceQelOB {
public:
    EntityModulEnumValueDesc() = default;
    EntityModulEnumValueDesc(int value, const CQelString& name) : m_name(name), m_value(value) {}

    SCode GetTypeCode() override { return SCode(16478); }
    CQelString getClassName() override { return CQelString(u"EntityModulEnumValueDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }
    int getValue() const { return m_value; }
    void setValue(int value) { m_value = value; }

private:
    CQelString m_name;
    int32_t m_value = 0;
};

// One allowed element class of a list property, by class name.
class EntityModulListPropertyDescType : public ReferenceQelOB {
public:
    SCode GetTypeCode() override { return SCode(16504); }
    CQelString getClassName() override { return CQelString(u"EntityModulListPropertyDescType"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    const CQelString& getType() const { return m_type; }
    void setType(const CQelString& type) { m_type = type; }

private:
    CQelString m_type;
};

// The base of the member descriptions: the member's name.
class EntityModulNameDesc : public ReferenceQelOB {
public:
    SCode GetTypeCode() override { return SCode(16400); }
    CQelString getClassName() override { return CQelString(u"EntityModulNameDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;
    // Appends the declaration lines of the member (none for a bare name,
    // a property or a parameter).
    virtual void writeDeclaration(CStrings& /*lines*/) {}

    const CQelString& getName() const { return m_name; }
    void setName(const CQelString& name) { m_name = name; }

private:
    CQelString m_name;
};

class EntityModulPropertyDesc : public EntityModulNameDesc {
public:
    SCode GetTypeCode() override { return SCode(16401); }
    CQelString getClassName() override { return CQelString(u"EntityModulPropertyDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    const CQelString& getDefault() const { return m_default; }
    void setDefault(const CQelString& text) { m_default = text; }

private:
    CQelString m_default;
};

// A plain property, an input or a value source.
class EntityModulNormalPropertyDesc : public EntityModulPropertyDesc {
public:
    SCode GetTypeCode() override { return SCode(16402); }
    CQelString getClassName() override { return CQelString(u"EntityModulNormalPropertyDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;
    void writeDeclaration(CStrings& lines) override;

    const CQelString& getMin() const { return m_min; }
    void setMin(const CQelString& text) { m_min = text; }
    const CQelString& getMax() const { return m_max; }
    void setMax(const CQelString& text) { m_max = text; }
    int getType() const { return m_type; }
    void setType(int type) { m_type = type; }
    int getMode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    CReferenceList<EntityModulEnumValueDesc>& getEnum() { return m_enum; }

private:
    CQelString m_min;
    CQelString m_max;
    int32_t m_type = ptInt;
    int32_t m_mode = pmProperty;
    CReferenceList<EntityModulEnumValueDesc> m_enum;
};

// A pointer to another module; Type names the class it must be of.
class EntityModulPointerPropertyDesc : public EntityModulNameDesc {
public:
    SCode GetTypeCode() override { return SCode(16403); }
    CQelString getClassName() override { return CQelString(u"EntityModulPointerPropertyDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;
    void writeDeclaration(CStrings& lines) override;

    const CQelString& getType() const { return m_type; }
    void setType(const CQelString& type) { m_type = type; }

private:
    CQelString m_type;
};

// A list of child objects of the allowed element classes.
class EntityModulListPropertyDesc : public EntityModulPropertyDesc {
public:
    SCode GetTypeCode() override { return SCode(16404); }
    CQelString getClassName() override { return CQelString(u"EntityModulListPropertyDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;
    void writeDeclaration(CStrings& lines) override;

    CReferenceList<EntityModulListPropertyDescType>& getTypes() { return m_types; }

private:
    CReferenceList<EntityModulListPropertyDescType> m_types;
};

// One parameter of an event or method: its own name and value type (the
// inherited name and default stay empty).
class EntityModulEventParameterDesc : public EntityModulPropertyDesc {
public:
    SCode GetTypeCode() override { return SCode(16405); }
    CQelString getClassName() override { return CQelString(u"EntityModulEventParameterDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;

    const CQelString& getParameterName() const { return m_parameterName; }
    void setParameterName(const CQelString& name) { m_parameterName = name; }
    int getParameterType() const { return m_parameterType; }
    void setParameterType(int type) { m_parameterType = type; }

private:
    CQelString m_parameterName;
    int32_t m_parameterType = ptInt;
};

// An event output and, below, a method: the parameters in order.
class EntityModulEventDesc : public EntityModulNameDesc {
public:
    SCode GetTypeCode() override { return SCode(16406); }
    CQelString getClassName() override { return CQelString(u"EntityModulEventDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;
    void writeDeclaration(CStrings& lines) override;

    CReferenceList<EntityModulEventParameterDesc>& getParameters() { return m_parameters; }

private:
    CReferenceList<EntityModulEventParameterDesc> m_parameters;
};

class EntityModulMethodDesc : public EntityModulNameDesc {
public:
    SCode GetTypeCode() override { return SCode(16407); }
    CQelString getClassName() override { return CQelString(u"EntityModulMethodDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;
    void writeDeclaration(CStrings& lines) override;

    CReferenceList<EntityModulEventParameterDesc>& getParameters() { return m_parameters; }

private:
    CReferenceList<EntityModulEventParameterDesc> m_parameters;
};

// The description of a class. Its name is kept in the store's name table
// by setName and the destructor; a description read from an archive enters
// no table.
class EntityClassDesc : public ReferenceQelOB {
public:
    EntityClassDesc() = default;
    ~EntityClassDesc() override;
    EntityClassDesc(const EntityClassDesc&) = delete;
    EntityClassDesc& operator=(const EntityClassDesc&) = delete;

    SCode GetTypeCode() override { return SCode(16408); }
    CQelString getClassName() override { return CQelString(u"EntityClassDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;
    // The class as declaration text: the header with the parent, the lines
    // of every member in order, the closing brace.
    virtual void writeDeclaration(CStrings& lines);
    // Writes the lines of writeDeclaration to the program's log, in order.
    virtual void printDeclaration();

    const CQelString& getName() const { return m_name; }
    // Leaves the store's name table under the old name (only this
    // description's own entry) and enters it under the new one.
    void setName(const CQelString& name);
    void registerName();
    void unregisterName();
    // The creation context of the class registry is not kept.
    using CQelOB::setParent;
    const CQelString& getParent() const { return m_parent; }
    void setParent(const CQelString& parent) { m_parent = parent; }
    const SCode& getClassTypeCode() const { return m_classTypeCode; }
    void setClassTypeCode(const SCode& code) { m_classTypeCode = code; }
    int getChildMode() const { return m_childMode; }
    void setChildMode(int mode) { m_childMode = mode; }
    CReferenceList<EntityModulNameDesc>& getProperties() { return m_properties; }
    // The first member of the name (exact comparison), null when none.
    EntityModulNameDesc* findProperty(const CQelString& name);

private:
    CQelString m_name;
    CQelString m_parent;
    SCode m_classTypeCode;
    CReferenceList<EntityModulNameDesc> m_properties;
    int32_t m_childMode = 0;
};

// The description of a module class.
class EntityModulDesc : public EntityClassDesc {
public:
    SCode GetTypeCode() override { return SCode(16409); }
    CQelString getClassName() override { return CQelString(u"EntityModulDesc"); }
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void createGUI(CGUICreator* creator, int a, int b) override;
    // The category and type code as two comment lines, then the class.
    void writeDeclaration(CStrings& lines) override;

    // Descriptions accepted as children; an entry read from a file may be
    // null when the description it names was not stored.
    CReferenceList<EntityModulDesc>& getAllowChildTypes() { return m_allowChildTypes; }
    const CQelString& getCategory() const { return m_category; }
    void setCategory(const CQelString& category) { m_category = category; }

private:
    CReferenceList<EntityModulDesc> m_allowChildTypes;
    CQelString m_category;
};

} // namespace QelGame
