// The structured types of the Pascal dialect: arrays (static with up to six
// dimensions, or dynamic), records and classes, with their member objects,
// their layout in VirtualPC memory, their GC views and type descriptions,
// and the class tables that virtual calls and "is" read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/Types.h"

// A member of a record or class.
class CBaseField {
public:
    enum : int32_t { Private = 0, Protected = 1, Public = 2, Published = 3 };
    virtual ~CBaseField() = default;
    virtual int32_t getMemberKind() const { return 0; }
    virtual int32_t getSize() const { return 0; }
    virtual CBaseField* clone() const = 0;

    int32_t m_visibility = Private;
    CBaseTyp* m_owner = nullptr; // not owned
};

// A data field.
class CRecField : public CBaseField {
public:
    CRecField(int32_t nameId, CBaseTyp* type) : m_nameId(nameId), m_type(type) {}
    int32_t getMemberKind() const override { return 1; }
    int32_t getSize() const override { return m_type ? m_type->getSize() : 0; }
    CBaseField* clone() const override;

    int32_t m_nameId;
    CBaseTyp* m_type; // not owned
};

class CFunktion;

// A method of a class. The class that declares the method owns it; the
// copies a derived class inherits share it.
class CFuncField : public CBaseField {
public:
    CFuncField(CFunktion* method, bool owns) : m_method(method), m_owns(owns ? 1 : 0) {}
    ~CFuncField() override;
    int32_t getMemberKind() const override { return 2; }
    CBaseField* clone() const override;

    CFunktion* m_method;
    uint8_t m_owns;
};

// The largest structured value the compiler accepts: the machine's memory.
int64_t maxStructuredSize();

class CArrayTyp : public CBaseTyp {
public:
    void emitCppDeclaration(bool forward) override;
    void emitLuaDeclaration(bool forward) override;
    static constexpr int32_t MaxDimensions = 6;
    // The nominal element count of a dynamic array in descriptions.
    static constexpr int32_t DynamicNominalLength = 64;

    CArrayTyp(CBaseItem* parent, CWorldItem* world);
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    int32_t parse() override;
    int32_t getKind() const override { return typekind::Array; }
    int32_t getSize() const override;
    int32_t getDebugType() override;
    void addReferences(SGCRecord& record, int32_t offset) override;
    bool isAssignableTo(CBaseTyp* target) override;
    bool isIdenticalTo(CBaseTyp* target) override;
    void emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode) override;
    void emitConvert(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
    bool emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;

    int32_t getDimensionCount() const { return m_dimensions; }
    bool isStatic() const { return m_static != 0; }
    int32_t getLowerBound(int32_t i) const { return m_lower[i]; }
    int32_t getLength(int32_t i) const { return m_lengths[i]; }
    int32_t getStride(int32_t i) const;
    int32_t getIndexBias() const;
    // All elements of a static array (the product of the lengths); 1 for a
    // dynamic array.
    int32_t getElementCount() const;
    CBaseTyp* getElementType() const { return m_element; }

    // Host and test API: a dynamic array, or a static one of the bounds.
    void setDynamic(CBaseTyp* element);
    bool addDimension(int32_t lower, int32_t upper);
    void setElementType(CBaseTyp* element) { m_element = element; }

    int32_t m_dimensions = 0;
    int32_t m_lengths[MaxDimensions] = {1, 1, 1, 1, 1, 1};
    int32_t m_lower[MaxDimensions] = {0, 0, 0, 0, 0, 0};
    uint8_t m_static = 1;
    CBaseTyp* m_element = nullptr; // not owned
};

// Common part of records and classes: an owning member list.
class CStructureTyp : public CBaseTyp {
public:
    using CBaseTyp::CBaseTyp;
    void emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode) override;
    void emitConvert(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
    bool emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
    void clearMembers() override { m_members.clear(); }

    int getMemberCount() const { return static_cast<int>(m_members.size()); }
    CBaseField* getMember(int index) const { return m_members.at(static_cast<size_t>(index)).get(); }
    // The data fields' sizes summed, 0 when they exceed the machine.
    int64_t dataSize() const;

    uint8_t m_forward = 0;
    std::vector<std::unique_ptr<CBaseField>> m_members;
    // Set while the fields' types are described: a field that refers back
    // to this type (a class with a field of its own class) ends the cycle.
    bool m_describing = false;

protected:
    // Reads "names : type ;" and appends a field per name; 0 or the error.
    int32_t parseFieldEntry(int32_t visibility, CBaseTyp* owner);
    // Fills the description and GC view of the data fields from the base
    // offset; returns the type index.
    int32_t describeFields(int32_t base, int32_t size);
    void addFieldReferences(SGCRecord& record, int32_t offset, int32_t base);
};

class CRecordTyp : public CStructureTyp {
public:
    void emitCppDeclaration(bool forward) override;
    void emitLuaDeclaration(bool forward) override;
    CRecordTyp(CBaseItem* parent, CWorldItem* world) : CStructureTyp(parent, world) {}
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    int32_t parse() override;
    int32_t getKind() const override { return typekind::Record; }
    int32_t getSize() const override { return static_cast<int32_t>(dataSize()); }
    int32_t getDebugType() override;
    void addReferences(SGCRecord& record, int32_t offset) override { addFieldReferences(record, offset, 0); }
    bool isAssignableTo(CBaseTyp* target) override { return target == this; }

    // The field of the name and its offset, or null.
    CRecField* findField(int32_t nameId, int32_t* offset) const;
    CRecField* addField(int32_t nameId, CBaseTyp* type);
};

class CObjectTyp : public CStructureTyp {
public:
    void emitBindingDeclaration(bool forward) override;
    void emitCppDeclaration(bool forward) override;
    void emitLuaDeclaration(bool forward) override;
    CObjectTyp(CBaseItem* parent, CWorldItem* world);
    ~CObjectTyp() override;
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    int32_t parse() override;
    int32_t getKind() const override { return typekind::Object; }
    int32_t getSize() const override { return static_cast<int32_t>(4 + dataSize()); }
    int32_t getDebugType() override;
    void addReferences(SGCRecord& record, int32_t offset) override { addFieldReferences(record, offset, 4); }
    bool isAssignableTo(CBaseTyp* target) override;
    bool isIdenticalTo(CBaseTyp* target) override { return isAssignableTo(target); }
    void setNameId(int32_t id) override;
    bool hasNameId(int32_t id) override;
    // Compiles the methods this class declares.
    int32_t compile(BaseCompiler* compiler, int32_t flags) override;

    // The n-th member of the name counted from the last one backwards, with
    // a data field's offset; null when there is none.
    CBaseField* findMember(int32_t nameId, int32_t occurrence, int32_t* offset) const;
    // The routine of the n-th member of the name when it is a method.
    CFunktion* findMethod(int32_t nameId, int32_t occurrence) const;
    // Stores the method in its virtual slot, growing the table as needed.
    void setVirtualMethod(int32_t slot, CFunktion* method);
    // The class table's VM address, placed in the unit's data on first
    // demand; -1 when the world has no generator to place it with.
    int32_t getClassTable(BaseCompiler* compiler);
    CRecField* addField(int32_t nameId, CBaseTyp* type, int32_t visibility = CBaseField::Published);

    CPointer* getReferenceType() const { return m_reference; }
    // Hands the reference type to the declaration section that will own
    // it; until then the class owns it.
    CPointer* releaseReferenceType() { return m_ownedReference.release(); }
    CObjectTyp* getParentClass() const { return m_parentClass; }
    int32_t getDeclaredNameId() const { return m_declaredNameId; }

    uint8_t m_forwardWritten = 0;
    int32_t m_classTable = -1;
    int32_t m_declaredNameId = kw::UnnamedType;
    int32_t m_virtualCount = 0;
    CPointer* m_reference = nullptr;
    std::unique_ptr<CPointer> m_ownedReference;
    CObjectTyp* m_parentClass = nullptr;
    std::vector<CFunktion*> m_virtualMethods; // per slot, not owning
};
