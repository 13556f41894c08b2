// Declaration sections (var, const and type sections in any order), the
// variable node that also stands for constants and enumeration values, and
// the identifier nodes of defining places, using places and lists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/BaseItem.h"
#include "compiler/QelList.h"

class CBaseTyp;

class CVariable : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    enum : int32_t { NoConstant = 0, IntegerConstant = 1, RealConstant = 2, BooleanConstant = 3 };

    CVariable(CBaseItem* parent, CWorldItem* world);

    int32_t declaredNameId() const override { return m_nameId; }
    int32_t compile(BaseCompiler* /*compiler*/, int32_t /*flags*/) override { return 0; }

    // Looks the type name up from the variable; a type found becomes the
    // variable's type (state 7).
    void resolveType(int32_t typeNameId);
    int32_t getLowBound() const { return 0; }
    int32_t getHighBound() const { return 0; }
    int32_t getTypeKind() const;
    int32_t getStackPos() const { return m_offset; }
    bool isConstant() const { return m_constKind != NoConstant; }

    int32_t m_offset = -1;
    int32_t m_routineMarker = 0;
    bool m_readOnly = false;
    bool m_byReference = false;
    int32_t m_constKind = NoConstant;
    int32_t m_constValue = 0;   // integer or boolean constant
    float m_constReal = 0.0f;   // real constant (single precision)
    int32_t m_nameId = 0;
    CBaseTyp* m_type;
    int32_t m_typeState = 0;
};

class CDeklaration : public CBaseItem {
public:
    void emitBinding() override;
    void emitCpp() override;
    void emitLua() override;
    CDeklaration(CBaseItem* parent, CWorldItem* world);
    ~CDeklaration() override;

    int32_t parse() override;
    // Compiles the section's routines and class types.
    int32_t compile(BaseCompiler* compiler, int32_t flags) override;
    CDeklaration* getSection() override { return this; }

    // The declaration of the id in this section alone (variables and
    // constants, then types and enumeration values, then routines).
    CBaseItem* findLocal(int32_t id);

    int32_t parseConstantEntry();
    int32_t parseVariableEntry();
    int32_t parseTypeDeclaration();
    // A procedure, function, constructor or destructor and its ";".
    int32_t parseRoutineEntry();
    // A type denoter (name, ^name, enumeration); null after an error or when
    // nothing denotes a type (nothing reported then).
    CBaseTyp* parseTypeDenoter(int32_t declaredId, int32_t* error);

    // The index of the frame's description in the unit's type information
    // (made on first request); 0 when the world has no type information.
    int32_t frameTypeIndex();

    // Declaration API for hosts and tests: a variable of the type at the
    // next frame offset; a type owned by the section.
    CVariable* addVariable(int32_t nameId, CBaseTyp* type);
    void addType(CBaseTyp* type);

    // Bytes of stack kept free above the main program's variables.
    static constexpr int32_t MainStackRoom = 32768;
    // The largest frame the section's variables may fill.
    int32_t maxFrameSize() const;

    int32_t getNextOffset() const { return m_nextOffset; }
    void setNextOffset(int32_t offset) { m_nextOffset = offset; }
    int getVariableCount() const { return static_cast<int>(m_variables.size()); }
    CVariable* getVariable(int index) const { return m_variables.at(static_cast<size_t>(index)).get(); }
    int getTypeCount() const { return static_cast<int>(m_types.size()); }
    CBaseTyp* getType(int index) const { return m_types.at(static_cast<size_t>(index)); }

    std::vector<CBaseItem*> m_order;      // not owning
    // The leading entries of m_order that the host declared before the
    // program was parsed (the program's global section only).
    size_t m_hostEntries = 0;
    int32_t m_frameTypeIndex = -1;
    int32_t m_nextOffset = 0;
    int32_t m_startOffset = 0;
    int32_t m_routineMarker = 0;
    std::vector<std::unique_ptr<CVariable>> m_variables;
    std::vector<std::unique_ptr<CBaseItem>> m_routines;
    std::vector<CBaseTyp*> m_types;       // owning (cleared before deletion)
    bool m_interface = false;

private:
    bool atSectionEnd(bool withRoutineWords, bool withConstructors);
};

// A name at a defining place.
class CBezeichner : public CBaseItem {
public:
    CBezeichner(CBaseItem* parent, CWorldItem* world) : CBaseItem(parent, world)
    {
        m_nodeKind = nodekind::Bezeichner;
    }
    int32_t parse() override;
    int32_t m_nameId = 0;
};

// A name at a using place, resolved through the scopes.
class CQBezeichner : public CBaseItem {
public:
    CQBezeichner(CBaseItem* parent, CWorldItem* world) : CBaseItem(parent, world) {}
    int32_t parse() override;
    CBaseItem* m_entity = nullptr;
};

// name { "," name }
class CBezeichnerListe : public CBaseItem {
public:
    CBezeichnerListe(CBaseItem* parent, CWorldItem* world);
    int32_t parse() override;
    int getCount() const { return m_list.getCount(); }
    CBezeichner* at(int index) const { return static_cast<CBezeichner*>(m_list.itemAt(index)); }
    CQelList m_list;
};
