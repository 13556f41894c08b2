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

void put(CWorldItem* world, const CQelString& text);
void put(CWorldItem* world, const char16_t* text);
void putName(CWorldItem* world, int32_t id);
void putInt(CWorldItem* world, int32_t value);
// The node's Lua or C++ form; nothing for a null node.
void child(CBaseItem* node, bool lua);
// In double quotes, with double quote and backslash escaped.
void putStringLiteral(CWorldItem* world, const CQelString& text);
// The declarations in order; a node that stands more than once writes its
// forward form first and its full form at its last place.
void walkDeclarations(CDeklaration* section, bool lua);
bool isBlockBody(const CBaseItem* compound);
bool isCompoundBranch(const CAnweisung* branch);
CBaseTyp* operandType(const CBaseItem* operand);
bool isKind(const CBaseTyp* type, int32_t kind);
void printIsMessage();
void emitCall(CFCall* call, bool lua);
void emitDesignator(COneDesignator* designator, bool lua);
// The typedef line of an alias; false when the type is no alias.
bool writeAliasTypedef(CBaseTyp* type);
void writeClassDeclaration(CObjectTyp* type, bool forward, bool lua);

} // namespace emit
