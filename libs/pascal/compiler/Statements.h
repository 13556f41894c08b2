// Statements: the statement slot that recognises what begins at the scanner
// position, statement lists, compound statements, assignments, if, while,
// repeat, for, with, the control statements break, continue, exit and halt,
// and the built-in statements write, writeln, read, readln and assert.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/BaseItem.h"
#include "compiler/QelList.h"

// These forward declarations keep the expression and designator headers out of this one. A class
// below that holds a unique_ptr to one of them needs its constructor and destructor defined where
// that type is complete, so they are only declared here.
class CAusdruck;
class CBaseTyp;
class CDesignator;
class COneDesignator;

// Wraps exactly one statement of whatever kind, so that an if, a loop or a list can hold a slot
// without knowing the concrete node class.
class CAnweisung : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CAnweisung(CBaseItem* parent, CWorldItem* world) : CBaseItem(parent, world) {}
    int32_t parse() override;
    // DebugPushSP, the statement, DebugPopSP.
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    // Lets code that holds only a CBaseItem tell the wrapper from the statement inside it.
    bool isStatementSlot() const override { return true; }
    // Borrowed pointer: the slot keeps ownership, and the result is null as long as nothing has
    // been stored in m_inner.
    CBaseItem* getInner() const { return m_inner.get(); }

    std::unique_ptr<CBaseItem> m_inner;

private:
    int32_t parseInner();
    int32_t adopt(CBaseItem* node);
};

class CAnweisungsliste : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CAnweisungsliste(CBaseItem* parent, CWorldItem* world) : CBaseItem(parent, world)
    {
        m_nodeKind = nodekind::Anweisungsliste;
    }
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    int getCount() const { return static_cast<int>(m_statements.size()); }
    // The index is checked by vector::at. A negative index turns into a huge size_t and throws
    // std::out_of_range like one past the end.
    CAnweisung* at(int index) const { return m_statements.at(static_cast<size_t>(index)).get(); }

    // Owned slots. Because the vector holds pointers, a slot obtained from at() stays where it is
    // when the list grows.
    std::vector<std::unique_ptr<CAnweisung>> m_statements;
};

class CVerbundanweisung : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CVerbundanweisung(CBaseItem* parent, CWorldItem* world);
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    // The list type is complete at this point, which is why this class needs no destructor
    // declaration, unlike the nodes that hold expressions.
    std::unique_ptr<CAnweisungsliste> m_body;
};

class CZuweisung : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CZuweisung(CBaseItem* parent, CWorldItem* world);
    ~CZuweisung() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    // The left side is a designator, something with a storage location, while the right side may
    // be any expression.
    std::unique_ptr<CDesignator> m_target;
    std::unique_ptr<CAusdruck> m_value;
};

class CIf : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CIf(CBaseItem* parent, CWorldItem* world);
    ~CIf() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    // Zero in a new node, matching the null m_else; the two belong together and have to be changed
    // together.
    uint8_t m_hasElse = 0;
    std::unique_ptr<CAusdruck> m_condition;
    std::unique_ptr<CAnweisung> m_then;
    std::unique_ptr<CAnweisung> m_else;
};

class CWhile : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CWhile(CBaseItem* parent, CWorldItem* world);
    ~CWhile() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    // CWhile, CRepeat and CFor answer true here. CIf, CWith and CVerbundanweisung do not override
    // it, so a search outwards for the enclosing loop can pass over them.
    bool isLoopStatement() const override { return true; }
    std::unique_ptr<CAusdruck> m_condition;
    std::unique_ptr<CAnweisung> m_body;
};

class CRepeat : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CRepeat(CBaseItem* parent, CWorldItem* world);
    ~CRepeat() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    bool isLoopStatement() const override { return true; }
    std::unique_ptr<CAusdruck> m_condition;
    // A whole list instead of a single slot, since repeat and until already bracket their
    // statements and need no begin and end.
    std::unique_ptr<CAnweisungsliste> m_body;
};

class CFor : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CFor(CBaseItem* parent, CWorldItem* world);
    ~CFor() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    bool isLoopStatement() const override { return true; }
    // The counter is a designator because the loop has to write to it as well as read it.
    std::unique_ptr<CDesignator> m_counter;
    std::unique_ptr<CAusdruck> m_start;
    std::unique_ptr<CAusdruck> m_end;
    std::unique_ptr<CAnweisung> m_body;
    // Zero, the ascending direction, is the default; one node class serves both directions.
    uint8_t m_downward = 0;
};

class CWith : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CWith(CBaseItem* parent, CWorldItem* world);
    ~CWith() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    std::unique_ptr<CAnweisung> m_body;
    // One with statement can name several designators, and all of them share the single m_body.
    std::vector<std::unique_ptr<COneDesignator>> m_designators;
};

// break, continue, exit, halt.
class CSystemFunc : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    // The codes start at 1, so zero names none of the four statements.
    enum : int32_t { Break = 1, Continue = 2, Exit = 3, Halt = 4 };
    CSystemFunc(CBaseItem* parent, CWorldItem* world) : CBaseItem(parent, world) {}
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    // This class declares no parse of its own, so the code that creates the node has to set this;
    // left untouched, the node means Halt.
    int32_t m_code = Halt;

private:
    // Balances the evaluation stack and the check stack of the statements
    // that the jump leaves.
    void emitLeave(BaseCompiler* compiler);
};

// ---------------------------------------------------------------------------

class CAssert : public CBaseCommand {
public:
    void emitCpp() override;
    void emitLua() override;
    CAssert(CBaseItem* parent, CWorldItem* world);
    ~CAssert() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    std::unique_ptr<CAusdruck> m_condition;
};

// getmem(p): a heap block of the size of p's target type.
class CGetMem : public CBaseCommand {
public:
    void emitCpp() override;
    void emitLua() override;
    CGetMem(CBaseItem* parent, CWorldItem* world);
    ~CGetMem() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    // A designator and not a general expression, because the address of the new block has to be
    // stored in it.
    std::unique_ptr<CDesignator> m_pointer;
};

// setlength(a, n): a new block of n elements for a dynamic array.
class CSetLength : public CBaseCommand {
public:
    void emitCpp() override;
    void emitLua() override;
    CSetLength(CBaseItem* parent, CWorldItem* world);
    ~CSetLength() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    std::unique_ptr<CDesignator> m_array;
    // An ordinary expression, so the length may be known only at run time. It counts elements, not
    // bytes.
    std::unique_ptr<CAusdruck> m_length;
};

class CWriteOut : public CBaseCommand {
public:
    void emitCpp() override;
    void emitLua() override;
    CWriteOut(CBaseItem* parent, CWorldItem* world) : CBaseCommand(parent, world), m_arguments(true, false)
    {
        m_nodeKind = nodekind::WriteOut;
    }
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    // Tells write from writeln, which share this class; zero, the default, is the form without a
    // line break.
    uint8_t m_lineBreak = 0;
    CQelList m_arguments; // CAusdruck
};

class CReadIn : public CBaseCommand {
public:
    void emitCpp() override;
    void emitLua() override;
    CReadIn(CBaseItem* parent, CWorldItem* world) : CBaseCommand(parent, world), m_arguments(true, false)
    {
        m_nodeKind = nodekind::ReadIn;
    }
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t mode) override;
    // Tells read from readln in the same way, with zero for plain read.
    uint8_t m_line = 0;
    // The elements are designators, as each value read needs a place to be stored. The list type
    // does not show this, so whoever takes an element out must know it.
    CQelList m_arguments; // CDesignator
};
