// Helpers that the C++ and Lua source emitters share (EmitCpp.cpp).
#pragma once

#include <cstdint>

#include "text/QelString.h"

class CBaseItem;
class CBaseTyp;
class CDeklaration;
class CFCall;
class CObjectTyp;
class COneDesignator;
class CAnweisung;
class CWorldItem;

namespace emit {

// How tightly the loosest operator outside parentheses in a text binds, in
// the target's own ranking (higher binds tighter). Every expression node
// leaves the strength of the text it wrote in the world, so that the node
// around it can put that text in parentheses where the target would read
// it otherwise than Pascal does.
namespace strength {
constexpr int32_t Primary = 100; // a name, literal, call, parenthesis or unary form
// C++
constexpr int32_t CppMul = 13, CppAdd = 12, CppShift = 11, CppRelational = 9, CppEquality = 8, CppBitAnd = 7,
                  CppBitXor = 6, CppBitOr = 5, CppAnd = 4, CppOr = 3;
// Lua 5.4
constexpr int32_t LuaMul = 10, LuaAdd = 9, LuaConcat = 8, LuaCompare = 3, LuaAnd = 2, LuaOr = 1;
} // namespace strength

void put(CWorldItem* world, const CQelString& text);
void put(CWorldItem* world, const char16_t* text);
void putName(CWorldItem* world, int32_t id);
void putInt(CWorldItem* world, int32_t value);
// The node's Lua or C++ form; nothing for a null node.
void child(CBaseItem* node, bool lua);
// In double quotes, with double quote and backslash escaped.
// Puts the text from the position to the end in parentheses.
void wrapFrom(CWorldItem* world, int at);
void putStringLiteral(CWorldItem* world, const CQelString& text);
// The declarations in order; a node that stands more than once writes its
// forward form first and its full form at its last place.
void walkDeclarations(CDeklaration* section, bool lua);
bool isBlockBody(const CBaseItem* compound);
bool isCompoundBranch(const CAnweisung* branch);
CBaseTyp* operandType(const CBaseItem* operand);
bool isKind(const CBaseTyp* type, int32_t kind);
// The note of an is operator, which neither form can express.
void noteIs(CWorldItem* world);
void emitCall(CFCall* call, bool lua);
void emitDesignator(COneDesignator* designator, bool lua);
// The typedef line of an alias; false when the type is no alias.
bool writeAliasTypedef(CBaseTyp* type, bool lua = false);
void writeClassDeclaration(CObjectTyp* type, bool forward, bool lua);

} // namespace emit
