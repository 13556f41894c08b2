// CBaseItem: the base of every node of the Pascal syntax tree, with the node
// kind codes, the parse protocol (0 or the code of the first error, reported
// already), the scanner operations that read at the world's position, the
// error report and the expectation operations, and the scope lookup.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "text/QelString.h"

class BaseCompiler;
class CDeklaration;
class CWorldItem;

namespace nodekind {
enum : int32_t {
    Default = 100,
    Command = 101,
    Bezeichner = 102,
    BezeichnerListe = 103,
    Uses = 104,
    Programmblock = 105,
    Term = 106,
    Block = 107,
    Faktor = 108,
    Ausdruck = 109,
    EinfacherAusdruck = 110,
    Deklaration = 111,
    Variable = 112,
    Zuweisung = 113,
    Verbundanweisung = 114,
    Anweisungsliste = 115,
    If = 116,
    For = 117,
    WriteOut = 118,
    ReadIn = 119,
    While = 120,
    Funktion = 121,
    Typ = 122,
    With = 126,
    OneDesignator = 127,
    Unit = 128,
};
} // namespace nodekind

namespace errcode {
enum : int32_t {
    Syntax = 1000,
    MissingSemicolon = 1001,
    FileEnd = 1002,
    SectionExpected = 1003,
    ColonMissing = 1004,
    Type = 1005,
    EmptyFactor = 1006,
    Literal = 1007,
    CodeCheck = 1008,
    RecordTwice = 1009,
    Routine = 1010,
    Unused = 1012,
};
} // namespace errcode

// The fixed header text of an error code (empty for codes without one).
CQelString errorHeaderText(int32_t code);
// Step 1 of every report: the header line; the world keeps the header text.
void printErrorHeader(CWorldItem* world, int32_t code, int32_t position);

// One recorded error.
class CError : public CQelOB {
public:
    CError(int32_t code, const CQelString& message, int32_t position)
        : m_code(code), m_message(message), m_position(position)
    {
    }
    int32_t m_code;
    CQelString m_message;
    int32_t m_position;
    CQelString m_second; // always empty
};

// Character classes of the scanner (UTF-16 code units).
inline bool isBlankChar(char16_t c) { return c <= 30 || c == 32; }
inline bool isLetterChar(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
inline bool isDigitChar(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool isIdentChar(char16_t c) { return isLetterChar(c) || isDigitChar(c) || c == u'_'; }
inline bool isIdentStart(char16_t c) { return isLetterChar(c) || c == u'_'; }

// A copy of the text without its first character.
CQelString stripFirstChar(const CQelString& text);

class CBaseItem : public CQelOB {
public:
    CBaseItem(CBaseItem* parent, CWorldItem* world);
    ~CBaseItem() override = default;
    CBaseItem(const CBaseItem&) = delete;
    CBaseItem& operator=(const CBaseItem&) = delete;

    // --- node operations
    using CQelOB::clone;
    virtual CBaseItem* clone(CBaseItem* parent, CWorldItem* world);
    // Sets the source position to the scanner position; 0.
    virtual int32_t parse();
    virtual void emitCpp() {}
    virtual void emitLua() {}
    virtual void reservedHookA(void* /*argument*/) {}
    virtual int32_t compile(BaseCompiler* compiler, int32_t flags) { return 0; }
    virtual void emitBinding() { emitCpp(); }
    virtual void reservedHookB() {}

    // The name id under which a scope finds this node (variables, types,
    // routines); -1 for nodes that carry no name.
    virtual int32_t declaredNameId() const { return -1; }
    // A routine's parameter of that name (routines override it).
    virtual CBaseItem* findParameter(int32_t /*id*/) { return nullptr; }
    // Loops (while, repeat, for) and statement slots answer true; break,
    // continue and exit find their way out through them.
    virtual bool isLoopStatement() const { return false; }
    virtual bool isStatementSlot() const { return false; }
    // The declaration section of a scope node (sections and blocks).
    virtual CDeklaration* getSection() { return nullptr; }

    int32_t getNodeKind() const { return m_nodeKind; }
    CBaseItem* getParentItem() const { return m_parent; }
    CWorldItem* getWorld() const { return m_world; }
    int32_t getSourcePos() const { return m_sourcePos; }
    void setSourcePos(int32_t position) { m_sourcePos = position; }

    // --- reports
    void reportError(int32_t code, const CQelString& message);
    void reportError(const CQelString& message);
    // Takes the next significant character (always advancing by one); 0 on
    // a match, else the report and 1000.
    int32_t expectChar(char16_t c);
    // Reads an identifier and compares its id with the keyword's.
    int32_t expectKeyword(int32_t& index, int32_t id);
    int32_t expectKeyword(int32_t id);
    // The same for up to five ids (0 = none); index = the position matched.
    int32_t expectOneOf(int32_t& index, int32_t id1, int32_t id2, int32_t id3 = 0, int32_t id4 = 0,
                        int32_t id5 = 0);

    // --- scanner (on the world's text and position)
    char16_t charAt(int32_t index) const;
    int32_t getPosition() const;
    void setPosition(int32_t position);
    int32_t findNextToken() const;
    int32_t findNextTokenFrom(int32_t index) const;
    int32_t skipBlanks();
    char16_t readChar();
    char16_t readRawChar();
    void advance(int32_t count);
    bool isCharAt(char16_t c) const;
    bool isOperatorCharAt(char16_t c) const;
    bool isIdentifierNext();
    bool readIdentifier(int32_t& id);
    bool tryReadIdentifier(int32_t& id);
    bool readTypeName(int32_t& id);
    bool isKeyword(int32_t id) const;
    // The buffer holds at most 255 characters and a terminating zero.
    bool readNumberText(char16_t buffer[256]);
    bool readIntegerText(char16_t buffer[256]);
    int32_t readInteger();
    // Moves to the next significant character (when there is one) and
    // answers it; 0 when none remains.
    char16_t peekSignificant();

    bool isGetMemKeyword() const;
    bool isSetLengthKeyword() const;
    bool isAssertKeyword() const;
    bool isWriteKeyword() const;
    bool isReadKeyword() const;

    // --- scopes
    // The declaration the id names, searched from this node outwards, down
    // to the built-in types; null when none.
    CBaseItem* lookup(int32_t id);
    // The nearest routine node (kind 121) on the parent chain, this node
    // included; null when there is none.
    CBaseItem* getEnclosingRoutine();

    // One constant declaration (name = value ;) into the section that this
    // node is (a CDeklaration).
    int32_t parseConstant();

protected:
    bool readNumberTextImpl(char16_t buffer[256], bool allowDots);

public:
    int32_t m_occurrence;
    int32_t m_nodeKind = nodekind::Default;
    CBaseItem* m_parent;
    CWorldItem* m_world;
    int32_t m_sourcePos = 0;
};

class CBaseCommand : public CBaseItem {
public:
    CBaseCommand(CBaseItem* parent, CWorldItem* world) : CBaseItem(parent, world) { m_nodeKind = nodekind::Command; }
};

// Counts one level of nesting of the parse while it lives. A parse that
// goes deeper than the world allows reports "Nesting too deep" and stops,
// so that no text can exhaust the host's stack.
class CNestingGuard {
public:
    explicit CNestingGuard(CBaseItem* node);
    ~CNestingGuard();
    CNestingGuard(const CNestingGuard&) = delete;
    CNestingGuard& operator=(const CNestingGuard&) = delete;
    // 0, or 1000 after the report.
    int32_t check();

private:
    CBaseItem* m_node;
};
