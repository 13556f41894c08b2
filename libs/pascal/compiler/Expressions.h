// Expressions: the three operator levels (relational CAusdruck, additive
// CEinfacherAusdruck, multiplicative CTerm), the factor CFaktor, and the
// designators (CDesignator with its COneDesignator and access steps) that
// name variables, enumeration values, string elements and dereferenced
// pointers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/BaseItem.h"
#include "compiler/QelList.h"
#include "compiler/Types.h"

class CFCall;
class CVariable;

// One operator level: a left-associative chain of operands.
class CExpressionLevel : public CBaseItem {
public:
    CExpressionLevel(CBaseItem* parent, CWorldItem* world);
    CBaseTyp* getResultType() const { return m_resultType; }

    CBaseTyp* m_resultType = nullptr;
    CQelList m_operands; // (operator code, operand), owning

protected:
    // The operand node of the next level down.
    virtual CBaseItem* makeOperand() = 0;
    virtual CBaseTyp* operandType(CBaseItem* operand) = 0;
    // The operator at the position (after skipping): its code and length,
    // or false.
    virtual bool matchOperator(int32_t& code, int32_t& length) = 0;
    virtual CBaseTyp* checkResult(CBaseTyp* left, int32_t code, CBaseTyp* right, int32_t index) = 0;
    virtual void prepare(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right) = 0;
    virtual CBaseTyp* emitOperator(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right,
                                   int32_t index) = 0;
    virtual void afterFirst(BaseCompiler* /*compiler*/, CBaseTyp* /*type*/) {}

    int32_t parseChain();
    int32_t compileChain(BaseCompiler* compiler, int32_t mode);
};

class CAusdruck : public CExpressionLevel {
public:
    void emitCpp() override;
    void emitLua() override;
    CAusdruck(CBaseItem* parent, CWorldItem* world) : CExpressionLevel(parent, world)
    {
        m_nodeKind = nodekind::Ausdruck;
    }
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override { return compileChain(compiler, mode); }

protected:
    // The operands in order, each operator spelt for the target (C++ or Lua).
    void emitChain(bool lua);
    CBaseItem* makeOperand() override;
    CBaseTyp* operandType(CBaseItem* operand) override;
    bool matchOperator(int32_t& code, int32_t& length) override;
    CBaseTyp* checkResult(CBaseTyp* left, int32_t code, CBaseTyp* right, int32_t index) override;
    void prepare(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right) override;
    CBaseTyp* emitOperator(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right,
                           int32_t index) override;
};

class CEinfacherAusdruck : public CExpressionLevel {
public:
    void emitCpp() override;
    void emitLua() override;
    CEinfacherAusdruck(CBaseItem* parent, CWorldItem* world) : CExpressionLevel(parent, world)
    {
        m_nodeKind = nodekind::EinfacherAusdruck;
    }
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override { return compileChain(compiler, mode); }

    uint8_t m_negate = 0;
    std::vector<int32_t> m_words;

protected:
    // The operands in order, each operator spelt for the target (C++ or Lua).
    void emitChain(bool lua);
    CBaseItem* makeOperand() override;
    CBaseTyp* operandType(CBaseItem* operand) override;
    bool matchOperator(int32_t& code, int32_t& length) override;
    CBaseTyp* checkResult(CBaseTyp* left, int32_t code, CBaseTyp* right, int32_t index) override;
    void prepare(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right) override;
    CBaseTyp* emitOperator(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right,
                           int32_t index) override;
    void afterFirst(BaseCompiler* compiler, CBaseTyp* type) override;
};

class CTerm : public CExpressionLevel {
public:
    void emitCpp() override;
    void emitLua() override;
    CTerm(CBaseItem* parent, CWorldItem* world) : CExpressionLevel(parent, world) { m_nodeKind = nodekind::Term; }
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override { return compileChain(compiler, mode); }

protected:
    // The operands in order, each operator spelt for the target (C++ or Lua).
    void emitChain(bool lua);
    CBaseItem* makeOperand() override;
    CBaseTyp* operandType(CBaseItem* operand) override;
    bool matchOperator(int32_t& code, int32_t& length) override;
    CBaseTyp* checkResult(CBaseTyp* left, int32_t code, CBaseTyp* right, int32_t index) override;
    void prepare(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right) override;
    CBaseTyp* emitOperator(BaseCompiler* compiler, CBaseTyp* left, int32_t code, CBaseTyp* right,
                           int32_t index) override;
};

// ---------------------------------------------------------------------------
// Designators

// Base of the access steps of a designator.
class CTypeInfoQelOB : public CQelOB {
public:
    explicit CTypeInfoQelOB(int32_t tag) : m_tag(tag) {}
    int32_t m_tag;
};

// "[" index "]" on a string (element size 1).
class CArrayAccess : public CTypeInfoQelOB {
public:
    CArrayAccess() : CTypeInfoQelOB(u'{'), m_indices(true, false) {}
    int32_t m_elementSize = 1;
    CBaseTyp* m_indexedType = nullptr;
    CQelList m_indices; // owned CAusdruck
};

// "^" on a pointer.
class CPointerAccess : public CTypeInfoQelOB {
public:
    CPointerAccess() : CTypeInfoQelOB(u'}') {}
    CBaseTyp* m_pointerType = nullptr;
};

class CBaseField;

// "." member on a record or class instance (also the implicit member step
// of a with-member).
class CRecordAccess : public CTypeInfoQelOB {
public:
    CRecordAccess();
    ~CRecordAccess() override;
    CBaseTyp* m_structure = nullptr;
    CBaseField* m_member = nullptr;
    int32_t m_offset = 0;
    std::unique_ptr<CFCall> m_call; // the call of a method member
};

class COneDesignator : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    enum : int32_t { HeadCast = 1, HeadVariable = 2, HeadCall = 3, HeadClassCall = 4, HeadWith = 5, HeadClass = 6 };

    COneDesignator(CBaseItem* parent, CWorldItem* world);
    ~COneDesignator() override;
    int32_t parse() override;
    // The code that locates the designator; its access (null when there is
    // none).
    std::unique_ptr<SAccess> compileAccess(BaseCompiler* compiler, int32_t mode);
    // Whether a with statement over this designator makes the name visible.
    bool hasMember(int32_t id) const;

    CBaseTyp* getType() const { return m_currentType; }
    CVariable* getVariable() const;

    int32_t m_headKind = 0;
    uint8_t m_isCall = 0;
    uint8_t m_inherited = 0;
    CBaseItem* m_entity = nullptr;
    CBaseTyp* m_currentType = nullptr;
    std::vector<std::unique_ptr<CTypeInfoQelOB>> m_steps;
    // The inner designator of a cast; the with-designator of a with-member;
    // the class of a class name.
    std::unique_ptr<COneDesignator> m_inner;
    std::unique_ptr<CFCall> m_call;
    COneDesignator* m_withSource = nullptr;
    CBaseTyp* m_class = nullptr;

private:
    int32_t parseSteps(bool implicitMember);
    int32_t parseArrayStep();
    int32_t parseMemberStep(bool implicit);
    int32_t parseMethodCall(CRecordAccess* step, class CFunktion* method);
    int32_t parseClassCall(CBaseTyp* object);
    // The member name after the dot (with dot false, a name without one); a
    // syntax error when no identifier follows.
    int32_t readMemberName(bool dot, int32_t& name);
};

class CDesignator : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CDesignator(CBaseItem* parent, CWorldItem* world);
    int32_t parse() override;
    // Mode 1 pushes the address, 3 discards, anything else pushes the value.
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;

    CBaseTyp* getType() const { return m_one->getType(); }
    bool isCall() const { return m_one->m_isCall != 0; }
    COneDesignator* getOne() const { return m_one.get(); }

    std::unique_ptr<COneDesignator> m_one;
};

// ---------------------------------------------------------------------------

class CFaktor : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    enum : int32_t {
        IntegerValue = 1,
        RealValue = 3,
        StringValue = 4,
        NilValue = 5,
        Parenthesis = 6,
        NotFactor = 7,
        DesignatorValue = 8,
        TrueValue = 9,
        FalseValue = 10,
        AddressOf = 12,
        HighValue = 14,
        LowValue = 15,
        CharValue = 19,
    };

    CFaktor(CBaseItem* parent, CWorldItem* world) : CBaseItem(parent, world) { m_nodeKind = nodekind::Faktor; }
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;

    CBaseTyp* getResultType() const { return m_resultType; }

    CBaseTyp* m_resultType = nullptr;
    int32_t m_factorKind = 0;
    std::unique_ptr<CQelOB> m_child;
    int32_t m_bound = 0; // the value of high and low

private:
    int32_t parseForms();
    int32_t parseStringLiteral();
    int32_t parseCharLiteral();
    // Reads up to the closing quote and steps over it; false at the end of
    // the text (the position is left there).
    bool readLiteralText(char16_t quote, CQelString& text);
    int32_t parseBracketed(int32_t kind);
    int32_t parseBound(int32_t kind);
};
