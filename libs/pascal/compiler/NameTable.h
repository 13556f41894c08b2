// CNameTable: the process-wide table that maps the dialect's keywords, type
// names and every identifier met in any compilation to integer ids. The
// compiler compares words by id only. Names are compared exactly (case
// matters); ids of keywords are fixed, new names get 1000 + the number of
// entries at the moment they are first seen.
#pragma once

#include <cstdint>
#include <map>

#include "text/QelString.h"

// The keyword ids.
namespace kw {
enum : int32_t {
    Single = 1,
    Double = 2,
    String = 3,
    Char = 4,
    Byte = 5,
    Int64 = 6,
    Word = 7,
    Smallint = 8,
    Shortint = 9,
    Boolean = 10,
    Pointer = 11,
    Longword = 12,
    Self = 13,
    This = 14,
    Result = 15,
    InvisibleResult = 16,
    UnnamedType = 17,
    Begin = 18,
    End = 19,
    Type = 20,
    Var = 21,
    Const = 22,
    While = 23,
    Repeat = 24,
    Until = 25,
    If = 26,
    Uses = 27,
    Class = 28,
    Destructor = 29,
    Constructor = 30,
    Procedure = 31,
    Function = 32,
    Published = 33,
    Public = 34,
    Protected = 35,
    Private = 36,
    Else = 37,
    In = 38,
    Is = 39,
    As = 40,
    Equal = 41,
    NotEqual = 42,
    Less = 43,
    Greater = 44,
    LessEqual = 45,
    GreaterEqual = 46,
    Override = 47,
    Abstract = 48,
    Reintroduce = 49,
    Dynamic = 50,
    Virtual = 51,
    Stdcall = 52,
    Forward = 53,
    Read = 54,
    Readln = 55,
    Write = 56,
    Writeln = 57,
    Halt = 58,
    Exit = 59,
    Continue = 60,
    Break = 61,
    With = 62,
    For = 63,
    Case = 64,
    Not = 65,
    Low = 66,
    High = 67,
    Sizeof = 68,
    False = 69,
    True = 70,
    Nil = 71,
    Shr = 72,
    Shl = 73,
    And = 74,
    Mod = 75,
    Div = 76,
    Xor = 77,
    Or = 78,
    Inherited = 79,
    Implementation = 80,
    Integer = 81,
    Interface = 82,
    Then = 83,
    SpecialVarType = 84,
    Program = 85,
    Array = 86,
    Record = 87,
    Unit = 88,
    Do = 89,
    To = 90,
    Downto = 91,
    VariableName = 92,
    TypeName = 93,
    Plus = 94,
    Minus = 95,
    Star = 96,
    Slash = 97,
    IdentifierWord = 98,
    Of = 99,
    Getmem = 100,
    Setlength = 101,
    Assert = 102,
    TClass = 103,
};
constexpr int32_t Count = 103;
} // namespace kw

class CNameTable {
public:
    // The table of the process, created with its keywords on first use.
    static CNameTable* getInstance();

    // Enters the pair in both maps.
    void addKeyword(const CQelString& name, int32_t id);
    // The id of a known name; an unknown name gets 1000 + the number of
    // entries and is entered.
    int32_t intern(const CQelString& name);
    // A zero-terminated narrow (UTF-8) text, interned.
    int32_t internNarrow(const char* text);
    // The name of the id followed by the suffix, interned.
    int32_t internComposed(int32_t id, const CQelString& suffix);
    // The text stored for the id; "<id n>" for an id never handed out.
    CQelString getName(int32_t id) const;
    // The id of a name, -1 when it was never entered (nothing is entered).
    int32_t find(const CQelString& name) const;
    int32_t getCount() const { return static_cast<int32_t>(m_byId.size()); }

private:
    CNameTable();

    std::map<int32_t, CQelString> m_byId;
    std::map<CQelString, int32_t> m_byName;
};

// Shortcut: the name of an id.
CQelString nameOf(int32_t id);
