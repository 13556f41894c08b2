// Routines of the Pascal dialect: CFunktion (procedures and functions with
// their headers, parameters, directives, result variable, frame and code),
// CParam, and CFCall, the call of a routine with its argument matching and
// calling sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "compiler/BaseItem.h"
#include "text/QelString.h"

class CBaseTyp;
class CBlock;
class CObjectTyp;
class COneDesignator;
class CVariable;

class CParam : public CBaseCommand {
public:
    CParam(CBaseItem* parent, CWorldItem* world) : CBaseCommand(parent, world) {}
    bool m_var = false;
    bool m_const = false;
    CVariable* m_variable = nullptr; // owned by the routine's section
};

class CFunktion : public CBaseItem {
public:
    // The exported C routine of a method in the binding texts.
    void emitBindingFunction();
    void emitCpp() override;
    void emitLua() override;
    // The C++ and Lua forms of the routine; with prototype set only its
    // heading (C++) or a line break (Lua).
    virtual void emitCppFunction(bool prototype);
    virtual void emitLuaFunction(bool prototype);
    enum : int32_t { KindRoutine = 0, KindConstructor = 1, KindDestructor = 2 };

    CFunktion(CBaseItem* parent, CWorldItem* world);
    ~CFunktion() override;

    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t flags) override;
    int32_t declaredNameId() const override { return m_nameId; }
    CBaseItem* findParameter(int32_t id) override;

    int32_t getResultSize() const;
    CBaseTyp* getResultType() const;
    // Bytes the caller pushes: self and the parameters.
    int32_t getParameterBlockSize() const;
    int getParameterCount() const { return static_cast<int>(m_params.size()); }
    CParam* getParameter(int index) const { return m_params.at(static_cast<size_t>(index)).get(); }
    bool hasResult() const { return m_hasResult; }
    bool isCompiled() const { return m_compiled; }
    int32_t getEntry() const { return m_entry; }
    void addPendingCall(int32_t index) { m_pendingCalls.push_back(index); }
    // A class table built before this method was compiled; the entry goes
    // into the table's slot when the method is compiled.
    void addPendingClassTable(CObjectTyp* owner) { m_pendingTables.push_back(owner); }
    CObjectTyp* getClass() const;
    bool isMethod() const { return m_class && !m_classMethod; }
    CDeklaration* getRoutineSection() const;
    // Built-in and host routines answer themselves.
    virtual class CLibFunktion* asLibrary() { return nullptr; }

    bool m_virtual = false;
    bool m_override = false;
    bool m_abstract = false;
    bool m_hasResult = false;
    bool m_classMethod = false;
    bool m_bodyParsed = false;
    bool m_compiled = false;
    int32_t m_entry = 0;
    std::vector<int32_t> m_pendingCalls;
    std::vector<CObjectTyp*> m_pendingTables;
    int32_t m_routineKind = KindRoutine;
    bool m_declarationOnly = false;
    bool m_firstDeclaration = true;
    CBaseTyp* m_class = nullptr;
    int32_t m_nameId = 0;
    CVariable* m_result = nullptr; // owned by the section
    CVariable* m_self = nullptr;   // owned by the section
    std::unique_ptr<CBlock> m_block;
    std::vector<std::unique_ptr<CParam>> m_params;
    // The designator of self that the body's with-list holds.
    std::vector<std::unique_ptr<COneDesignator>> m_designators;
    int32_t m_tableIndex = -1;

private:
    int32_t parseProcedureHeader();
    int32_t parseFunctionHeader();
    int32_t parseName();
    int32_t parseParameterList();
    int32_t parseParameterGroup(bool isVar, bool isConst);
    int32_t parseDirectives();
    void createSelf();
    void prepareConstructor();
    int32_t bindOverride();
    int32_t bindVirtualSlot();
    // A type name of a parameter or result; inside its own class the class
    // name stands for the class's reference type.
    CBaseTyp* resolveOwnClass(int32_t typeId) const;
    void bindEntry(BaseCompiler* compiler);
};

// A routine made from a heading text: a built-in of the machine (run by
// interncall with its id) or a host native (run by foreigncall with its
// number in the foreign function table). It has no code of its own.
class CLibFunktion : public CFunktion {
public:
    void emitCppFunction(bool /*prototype*/) override {}
    void emitLuaFunction(bool /*prototype*/) override {}
    // Parses the heading; error() tells whether it failed.
    CLibFunktion(CDeklaration* section, CWorldItem* world, const CQelString& heading);
    CLibFunktion(CDeklaration* section, CWorldItem* world, int32_t id, const CQelString& heading);
    int32_t compile(BaseCompiler* /*compiler*/, int32_t /*flags*/) override { return 0; }
    CLibFunktion* asLibrary() override { return this; }
    int32_t error() const { return m_error; }

    int32_t m_id = 0;
    uint8_t m_internal = 0;

private:
    int32_t m_error = 0;
};

// Runs the parse on the text as the world's source, then restores the
// world's own text and position; 0 or the parse's error code.
int32_t parseDeclarationText(CWorldItem* world, const CQelString& text, const std::function<int32_t()>& parse);

// The 29 routines of the machine's library and the constant pi, into the
// section.
void registerBuiltinLibrary(CDeklaration* section);
// Host declarations into the section: a constant ("name = value;"), a type
// ("name = type;"), a native routine under its table number. Each returns
// 0 or the error code of the failed text; a failed routine is not added.
int32_t declareConstant(CDeklaration* section, const CQelString& text);
int32_t declareType(CDeklaration* section, const CQelString& text);
int32_t declareForeignRoutine(CDeklaration* section, int32_t number, const CQelString& heading);

// A call of a routine.
class CFCall : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CFCall(CBaseItem* parent, CWorldItem* world, CFunktion* callee = nullptr);
    ~CFCall() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;

    CFunktion* m_callee;
    uint8_t m_nonVirtual = 0;
    std::vector<std::unique_ptr<CBaseItem>> m_arguments;
    int32_t m_tempOffset = -1; // the temporary of a structured result
    bool m_tempGlobal = false;
};
