// Programs and blocks: the root CProgramm (program name ; block .), the
// program block with its ignored uses clause, the block (declaration section
// and compound statement) and the process-wide area of statement
// temporaries.
#pragma once

#include <cstdint>
#include <memory>

#include "compiler/BaseItem.h"

class CBezeichner;
class CBezeichnerListe;
class CVerbundanweisung;

class CTempArea {
public:
    static CTempArea* getInstance();
    void beginBlock(int32_t base)
    {
        m_current = 0;
        m_maximum = 0;
        m_base = base;
    }
    void resetStatement() { m_current = 0; }
    // base + current, then current grows by size (and the maximum with it).
    int32_t reserve(int32_t size);
    int32_t getMaximum() const { return m_maximum; }
    int32_t getCurrent() const { return m_current; }
    int32_t getBase() const { return m_base; }
    bool isMainBlock() const { return m_mainBlock; }
    void setMainBlock(bool flag) { m_mainBlock = flag; }

private:
    int32_t m_current = 0;
    int32_t m_maximum = 0;
    int32_t m_base = 0;
    bool m_mainBlock = true;
};

class CUses : public CBaseItem {
public:
    void emitCpp() override;
    void emitLua() override;
    CUses(CBaseItem* parent, CWorldItem* world);
    ~CUses() override;
    int32_t parse() override;
    std::unique_ptr<CBezeichnerListe> m_names;
};

class CBlock : public CBaseCommand {
public:
    void emitBinding() override;
    void emitCpp() override;
    void emitLua() override;
    CBlock(CBaseItem* parent, CWorldItem* world);
    ~CBlock() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t flags) override;
    CDeklaration* getSection() override { return m_section.get(); }
    CVerbundanweisung* getStatements() const { return m_statements.get(); }

    std::unique_ptr<CDeklaration> m_section;
    std::unique_ptr<CVerbundanweisung> m_statements;
    int32_t m_frameAfterDeclarations = 0;
};

class CProgrammblock : public CBaseCommand {
public:
    void emitBinding() override;
    void emitCpp() override;
    void emitLua() override;
    CProgrammblock(CBaseItem* parent, CWorldItem* world);
    ~CProgrammblock() override;
    int32_t parse() override;
    int32_t compile(BaseCompiler* compiler, int32_t flags) override;
    std::unique_ptr<CUses> m_uses;
    std::unique_ptr<CBlock> m_block;
};

class CProgramm : public CBaseCommand {
public:
    void emitBinding() override;
    void emitCpp() override;
    void emitLua() override;
    // Becomes the world's program; the main section places its variables
    // from offset 16 on.
    explicit CProgramm(CWorldItem* world);
    ~CProgramm() override;
    int32_t parse() override;
    // The program block, the resolution of exits, stp.
    int32_t compile(BaseCompiler* compiler, int32_t flags) override;

    // The main program's declaration section (the global scope).
    CDeklaration* getGlobalScope() const;
    CBlock* getMainBlock() const { return m_block->m_block.get(); }

    std::unique_ptr<CBezeichner> m_name;
    std::unique_ptr<CProgrammblock> m_block;
};
