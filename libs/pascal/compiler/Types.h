// The type nodes of the Pascal dialect: CBaseTyp with the whole type algebra
// (sizes, kinds, compatibility, operator results) and the VirtualPC code for
// loads, stores, conversions and operators, and the scalar types: integers,
// floating types, boolean, char, string, pointer, enumeration and the class
// reference.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/BaseItem.h"
#include "compiler/NameTable.h"

class CDebugBase;
class CVariable;
struct SGCRecord;

// Type kind codes (getKind).
namespace typekind {
// The numbers have gaps (4, 8, 9 and 13 stand for nothing here), so a table indexed by kind needs
// 15 entries and code that switches on a kind needs a default.
enum : int32_t {
    Integer = 0,
    Floating = 1,
    Boolean = 2,
    String = 3,
    Array = 5,
    Record = 6,
    Char = 7,
    Pointer = 10,
    Object = 11,
    Enumeration = 12,
    ClassRef = 14,
};
} // namespace typekind

// Operator codes handed to the type algebra.
namespace relop {
// Is and As share this range with the comparisons, so a relationResult has to tell them apart
// before it treats op as an ordering. Code 5 is left out.
enum : int32_t { Greater = 0, Less = 1, LessEqual = 2, GreaterEqual = 3, NotEqual = 4, Is = 6, As = 7, Equal = 8 };
}
namespace addop {
// The operator families overlap: 0 is Greater, Plus or Star depending on the method it is handed
// to. All of them travel as int32_t, so the compiler does not notice a code passed to the wrong
// family.
enum : int32_t { Plus = 0, Minus = 1, Or = 2, Xor = 3 };
}
namespace mulop {
enum : int32_t { Star = 0, Slash = 1, Div = 2, Mod = 3, And = 4, Shl = 5, Shr = 6 };
}

class CBaseTyp;

// Where a variable lies, handed from a designator to its type.
struct SAccess {
    // 0 global address, 1 frame offset, 2 base address on the stack plus
    // offset, 3 the value itself on the stack.
    int32_t mode = 0;
    int32_t offset = 0;
    BaseCompiler* compiler = nullptr;
    CBaseTyp* type = nullptr;
};

// emitLoad modes.
namespace loadmode {
// Separate from SAccess::mode, which also runs from 0 to 3: that one tells where the variable
// lies, this one what the load has to leave behind. Both reach emitLoad in the same call.
enum : int32_t { Value = 0, Address = 1, ValueToo = 2, Discard = 3 };
}

// The defaults describe a type that supports nothing: size 0, empty emitters, not assignable, null
// operator results. A derived type overrides what it supports, so a missing override shows up as a
// refused operation or as no code at all, not as a compile error.
class CBaseTyp : public CBaseItem {
public:
    CBaseTyp(CBaseItem* parent, CWorldItem* world);

    int32_t declaredNameId() const override { return m_nameId; }

    // Adds nothing by default, which fits types that hold no reference. CString and CPointer
    // override it.
    virtual void addReferences(SGCRecord& record, int32_t offset) {}
    // Answers with the stored index, which stays -1 until a description has been registered.
    virtual int32_t getDebugType() { return m_typeIndex; }
    // The Lua value a variable of the type starts with.
    virtual CQelString getDefaultValueText();
    // The C++ and Lua declarations of the type: a typedef line for an alias
    // of a named type, nothing for the other scalars.
    virtual void emitCppDeclaration(bool forward);
    virtual void emitLuaDeclaration(bool forward);
    // Falls back to the C++ declaration through the virtual call, so a type with its own
    // emitCppDeclaration, such as CEnumTyp, gets that text here too.
    virtual void emitBindingDeclaration(bool flag) { emitCppDeclaration(flag); }
    // Integer is the default answer, so a new derived type that forgets this override is taken for
    // an integer wherever kinds are compared.
    virtual int32_t getKind() const { return typekind::Integer; }
    virtual CBaseTyp* getClassType() { return nullptr; }
    virtual void clearMembers() {}
    virtual void setNameId(int32_t id) { m_nameId = id; }
    virtual bool hasNameId(int32_t id) { return id == m_nameId; }
    virtual int32_t getSize() const { return 0; }
    virtual void emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode) {}
    virtual void emitStore(BaseCompiler* compiler, int32_t mode) {}
    virtual void emitLoadIndirect(BaseCompiler* compiler) {}
    virtual void emitConvert(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) {}
    // The question has a direction: whether a value of this type may go into a target, not the
    // reverse.
    virtual bool isAssignableTo(CBaseTyp* target) { return false; }
    // By default identity means the same node. CString and CEnumTyp keep this rule, so two
    // separate enumeration types stay different even when their value names match.
    virtual bool isIdenticalTo(CBaseTyp* target) { return target == this; }
    // A null result type is the answer for an operator that the pair of operands does not support;
    // this type is the left operand.
    virtual CBaseTyp* relationResult(int32_t op, CBaseTyp* right) { return nullptr; }
    // word goes out by reference here and comes into emitAdditive by value, so what was decided
    // while typing the expression can be handed on to the code emission.
    virtual CBaseTyp* additiveResult(int32_t op, CBaseTyp* right, int32_t& word) { return nullptr; }
    virtual CBaseTyp* multiplicativeResult(int32_t op, CBaseTyp* right) { return nullptr; }
    virtual CBaseTyp* emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right) { return nullptr; }
    virtual CBaseTyp* emitAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right, int32_t word)
    {
        return nullptr;
    }
    virtual CBaseTyp* emitMultiplicative(BaseCompiler* compiler, int32_t op, CBaseTyp* right) { return nullptr; }
    // The three prepare hooks do nothing unless a type overrides them; among the types of this
    // header CInteger does.
    virtual void prepareRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right) {}
    virtual void prepareAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right) {}
    virtual void prepareMultiplicative(BaseCompiler* compiler, int32_t op, CBaseTyp* right) {}
    virtual void emitNot(BaseCompiler* compiler) {}
    // False is the answer of a type without assignment code of its own; CClassType keeps it.
    virtual bool emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) { return false; }

    // The name table's text for the name id.
    CQelString getName() const { return nameOf(m_nameId); }
    int32_t getNameId() const { return m_nameId; }
    CBaseTyp* getAliasedType() const { return m_aliased; }
    void setAliasedType(CBaseTyp* type) { m_aliased = type; }

    // -1 means that no description is registered; registerDescription replaces it with the index
    // it obtained.
    int32_t m_typeIndex = -1;
    // A type starts unnamed and gets its id through setNameId, as the built-in types do right
    // after construction.
    int32_t m_nameId = kw::UnnamedType;
    // Null unless setAliasedType was called. The pointer is not owned: this class declares no
    // destructor that would delete it.
    CBaseTyp* m_aliased = nullptr;

protected:
    // Registers the description with the world's type information, stores
    // the index and fills the GC record (count, stride, own references).
    // -1 (nothing stored) when the world has no type information.
    int32_t registerDescription(CDebugBase* description, int32_t count, int32_t stride);
};

// A scalar with a byte size.
class CBaseOrd : public CBaseTyp {
public:
    CBaseOrd(CBaseItem* parent, CWorldItem* world, int32_t size) : CBaseTyp(parent, world), m_size(size) {}
    int32_t getSize() const override { return m_size; }
    // Changes the width alone: the name id and a type index that is already registered keep their
    // old values, so set the size before the type is described.
    void setSize(int32_t size) { m_size = size; }
    void emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode) override;
    void emitStore(BaseCompiler* compiler, int32_t mode) override;
    void emitLoadIndirect(BaseCompiler* compiler) override;

    int32_t m_size;
};

// One class covers the whole integer family through size and sign: 1 unsigned is Byte, 2 signed
// Smallint, 2 unsigned Word, 4 unsigned Longword and 4 signed Integer. Code that tells these apart
// has to look at both fields, since getKind is the same for all five.
class CInteger : public CBaseOrd {
public:
    // The default arguments give the dialect's plain Integer, 4 bytes and signed.
    CInteger(CBaseItem* parent, CWorldItem* world, int32_t size = 4, bool isSigned = true)
        : CBaseOrd(parent, world, size), m_signed(isSigned ? 1 : 0)
    {
    }
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    int32_t getKind() const override { return typekind::Integer; }
    int32_t getDebugType() override;
    void emitConvert(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
    bool isAssignableTo(CBaseTyp* target) override;
    // Overridden because separate nodes can stand for the same integer type, which the node
    // comparison of the base would reject.
    bool isIdenticalTo(CBaseTyp* target) override;
    CBaseTyp* relationResult(int32_t op, CBaseTyp* right) override;
    CBaseTyp* additiveResult(int32_t op, CBaseTyp* right, int32_t& word) override;
    CBaseTyp* multiplicativeResult(int32_t op, CBaseTyp* right) override;
    void prepareRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    void prepareAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    void prepareMultiplicative(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    CBaseTyp* emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    CBaseTyp* emitAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right, int32_t word) override;
    CBaseTyp* emitMultiplicative(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    void emitNot(BaseCompiler* compiler) override;
    bool emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;

    bool isSigned() const { return m_signed != 0; }
    // Holds 0 or 1; read it through isSigned.
    uint8_t m_signed;
};

// Covers both floating types by size: 8 bytes for Double and 4 for Single. It has no emitNot and
// no prepare hooks, so those calls reach the empty base versions.
class CDouble : public CBaseOrd {
public:
    CDouble(CBaseItem* parent, CWorldItem* world, int32_t size = 8) : CBaseOrd(parent, world, size) {}
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    int32_t getKind() const override { return typekind::Floating; }
    int32_t getDebugType() override;
    void emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode) override;
    void emitStore(BaseCompiler* compiler, int32_t mode) override;
    void emitLoadIndirect(BaseCompiler* compiler) override;
    void emitConvert(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
    bool isAssignableTo(CBaseTyp* target) override;
    bool isIdenticalTo(CBaseTyp* target) override;
    CBaseTyp* relationResult(int32_t op, CBaseTyp* right) override;
    CBaseTyp* additiveResult(int32_t op, CBaseTyp* right, int32_t& word) override;
    CBaseTyp* multiplicativeResult(int32_t op, CBaseTyp* right) override;
    CBaseTyp* emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    CBaseTyp* emitAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right, int32_t word) override;
    CBaseTyp* emitMultiplicative(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    bool emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
};

// Or and Xor arrive as addop codes and And as a mulop code, which is why a boolean takes part in
// the additive and multiplicative families.
class CBool : public CBaseOrd {
public:
    CBool(CBaseItem* parent, CWorldItem* world) : CBaseOrd(parent, world, 1) {}
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    int32_t getKind() const override { return typekind::Boolean; }
    int32_t getDebugType() override;
    void emitConvert(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
    bool isAssignableTo(CBaseTyp* target) override;
    bool isIdenticalTo(CBaseTyp* target) override;
    CBaseTyp* relationResult(int32_t op, CBaseTyp* right) override;
    CBaseTyp* additiveResult(int32_t op, CBaseTyp* right, int32_t& word) override;
    CBaseTyp* multiplicativeResult(int32_t op, CBaseTyp* right) override;
    CBaseTyp* emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    CBaseTyp* emitAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right, int32_t word) override;
    CBaseTyp* emitMultiplicative(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    // CInteger and CBool are the two types here with code for not; for the others the call emits
    // nothing.
    void emitNot(BaseCompiler* compiler) override;
    bool emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
    // Turns every form of true on top of the stack into 1 (false stays 0).
    static void emitNormalise(BaseCompiler* compiler);
};

// There is no additiveResult here, so a char as the left operand of plus gets null from its own
// type.
class CChar : public CBaseOrd {
public:
    CChar(CBaseItem* parent, CWorldItem* world) : CBaseOrd(parent, world, 1) {}
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    int32_t getKind() const override { return typekind::Char; }
    int32_t getDebugType() override;
    void emitConvert(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
    bool isAssignableTo(CBaseTyp* target) override;
    bool isIdenticalTo(CBaseTyp* target) override;
    CBaseTyp* relationResult(int32_t op, CBaseTyp* right) override;
    CBaseTyp* emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    bool emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
};

// A string variable is a 4 byte value whatever the length of its text, so the loads and stores of
// CBaseOrd fit it unchanged. It has no multiplicative operators.
class CString : public CBaseOrd {
public:
    CString(CBaseItem* parent, CWorldItem* world) : CBaseOrd(parent, world, 4) {}
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    int32_t getKind() const override { return typekind::String; }
    int32_t getDebugType() override;
    // offset places the string within the enclosing value, so that a record or array can collect
    // the references of its parts into one GC record.
    void addReferences(SGCRecord& record, int32_t offset) override;
    bool isAssignableTo(CBaseTyp* target) override;
    CBaseTyp* relationResult(int32_t op, CBaseTyp* right) override;
    CBaseTyp* additiveResult(int32_t op, CBaseTyp* right, int32_t& word) override;
    CBaseTyp* emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    CBaseTyp* emitAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right, int32_t word) override;
    bool emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;
};

// A null target makes the untyped Pointer, which is how the world builds its built-in one. Code
// that follows getTarget has to test for null first.
class CPointer : public CBaseOrd {
public:
    CPointer(CBaseItem* parent, CWorldItem* world, CBaseTyp* target = nullptr)
        : CBaseOrd(parent, world, 4), m_target(target)
    {
    }
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    int32_t getKind() const override { return typekind::Pointer; }
    int32_t getDebugType() override;
    void addReferences(SGCRecord& record, int32_t offset) override;
    // The base answers null; CPointer is the type in this header that can answer with a class.
    CBaseTyp* getClassType() override;
    bool isAssignableTo(CBaseTyp* target) override;
    bool isIdenticalTo(CBaseTyp* target) override;
    CBaseTyp* relationResult(int32_t op, CBaseTyp* right) override;
    CBaseTyp* emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    bool emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;

    CBaseTyp* getTarget() const { return m_target; }
    // Not owned: this class declares no destructor, and the target may be null.
    CBaseTyp* m_target;
};

// The ordinal of a value is its position in m_identifiers. For (Red, Green, Blue) findValue gives
// 1 for Green, and getValueConstant with index 1 gives its constant.
class CEnumTyp : public CBaseOrd {
public:
    void emitCppDeclaration(bool forward) override;
    void emitLuaDeclaration(bool forward) override;
    CEnumTyp(CBaseItem* parent, CWorldItem* world);
    // Defined outside the header because CVariable is just a forward declaration here, and
    // destroying m_constants needs the complete type.
    ~CEnumTyp() override;
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    // The denoter "(" name { "," name } ")".
    int32_t parse() override;
    int32_t getKind() const override { return typekind::Enumeration; }
    int32_t getDebugType() override;
    bool isAssignableTo(CBaseTyp* target) override;
    CBaseTyp* relationResult(int32_t op, CBaseTyp* right) override;
    CBaseTyp* emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right) override;
    bool emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target) override;

    // The position of the value name, -1 when the type has none.
    int32_t findValue(int32_t id) const;
    // The constant node of the value, made on first request (parent: the
    // given node); null for an index outside the list.
    CVariable* getValueConstant(int32_t index, CBaseItem* parent);
    // The ordinal of a value constant of this type, -1 when it is none.
    int32_t ordinalOf(const CVariable* constant) const;
    // Counts the names and not the constants, since constants come into being on request and may
    // be fewer.
    int32_t getValueCount() const { return static_cast<int32_t>(m_identifiers.size()); }

    // The order is the meaning: inserting or sorting would change the ordinals of the values
    // behind.
    std::vector<int32_t> m_identifiers;
    // Owns the constant nodes, so a pointer handed out by getValueConstant is valid no longer than
    // this type.
    std::vector<std::unique_ptr<CVariable>> m_constants;
};

// Derives from CBaseTyp and not from CBaseOrd, so its size is fixed at 4 and it brings its own
// load and store. Assignability, relations and emitAssign stay at the refusing defaults.
class CClassType : public CBaseTyp {
public:
    CClassType(CBaseItem* parent, CWorldItem* world) : CBaseTyp(parent, world) {}
    CBaseItem* clone(CBaseItem* parent, CWorldItem* world) override;
    int32_t getKind() const override { return typekind::ClassRef; }
    int32_t getSize() const override { return 4; }
    // Always -1, the same answer as for a type without a description.
    int32_t getDebugType() override { return -1; }
    void emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode) override;
    void emitStore(BaseCompiler* compiler, int32_t mode) override;
    void emitLoadIndirect(BaseCompiler* compiler) override;
};

// The C text of a type as the C++ emitter writes it.
CQelString cTypeName(const CBaseTyp* type);

// The text of a type for messages (its name).
CQelString typeNameText(const CBaseTyp* type);
