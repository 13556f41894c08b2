/*
 * Decides which operations the built-in Pascal types allow and emits the stack-machine code for
 * them. A caller first asks a Result method for the type of an expression, where null means the
 * operator does not fit the operands. A prepare method can then convert the left operand while it
 * is still on top of the stack, and the matching emit method runs once the right operand lies
 * above it. Loads and stores share the helpers at the top, which choose instructions by operand
 * size and by where the value lives. Reals travel on the stack in 8-byte form whatever their size
 * in memory. Debug descriptions are created on first request and remembered through m_typeIndex,
 * so a type is registered once.
 */
#include "compiler/Types.h"

#include "codegen/BaseCompiler.h"
#include "compiler/Declarations.h"
#include "compiler/World.h"
#include "unit/TypeInfo.h"

namespace {

// Equal is tested on its own because the check does not count on it lying in the run from Greater
// to NotEqual.
bool isRelational(int32_t op) { return (op >= relop::Greater && op <= relop::NotEqual) || op == relop::Equal; }

// Null gives -1, so callers can compare kinds without a null test of their own and may dereference
// the type once a kind has matched.
int32_t kindOf(const CBaseTyp* type) { return type ? type->getKind() : -1; }

bool isNumberKind(int32_t kind) { return kind == typekind::Integer || kind == typekind::Floating; }

// In indirect mode the address must already be on the stack and the operand is ignored. A size
// other than 1, 2, 4 or 8 emits nothing.
void emitLoadN(BaseCompiler* c, int32_t size, int32_t mode, int32_t operand)
{
    // mode 0: memory, 1: frame, 2: indirect
    switch (size) {
    case 1:
        mode == 0 ? c->emitLoad1Mem(operand) : mode == 1 ? c->emitLoad1Stack(operand) : c->emitInd1();
        break;
    case 2:
        mode == 0 ? c->emitLoad2Mem(operand) : mode == 1 ? c->emitLoad2Stack(operand) : c->emitInd2();
        break;
    case 4:
        mode == 0 ? c->emitLoad4Mem(operand) : mode == 1 ? c->emitLoad4Stack(operand) : c->emitInd4();
        break;
    case 8:
        mode == 0 ? c->emitLoad8Mem(operand) : mode == 1 ? c->emitLoad8Stack(operand) : c->emitInd8();
        break;
    default:
        break;
    }
}

// The load code of a scalar of the size; true when a value was loaded from
// memory (so that a single can be widened behind it).
bool emitScalarLoad(const SAccess& access, BaseCompiler* c, int32_t mode, int32_t size)
{
    // Other sizes are refused before any code goes out, so the stack stays as it was.
    if (size != 1 && size != 2 && size != 4 && size != 8)
        return false;
    if (mode == loadmode::Discard) {
        // Values of 1, 2 and 4 bytes are all dropped as 4 bytes; only an 8-byte value needs the
        // wider pop.
        c->emitPop(size == 8 ? 8 : 4);
        return false;
    }
    // An address request never touches the value itself and returns false. Otherwise
    // CDouble::emitLoad would widen the address as if it were a single.
    if (mode == loadmode::Address) {
        switch (access.mode) {
        case 0:
            // For plain memory the offset is the address itself, so it is pushed as a number.
            c->emitLoadInt4(access.offset);
            break;
        case 1:
            c->emitCalcStackAdr(access.offset);
            break;
        case 2:
            // The base address is already on the stack, so only the offset is added: base 1000
            // with offset 8 becomes 1008. With offset 0 the base is already the answer and no code
            // is needed.
            if (access.offset != 0) {
                c->emitLoadInt4(access.offset);
                c->emitInt4Add();
            }
            break;
        default:
            break;
        }
        return false;
    }
    switch (access.mode) {
    case 0:
        emitLoadN(c, size, 0, access.offset);
        return true;
    case 1:
        emitLoadN(c, size, 1, access.offset);
        return true;
    case 2:
        // The offset has to be added before the indirect load, because that load replaces the
        // address with the value found there.
        if (access.offset != 0) {
            c->emitLoadInt4(access.offset);
            c->emitInt4Add();
        }
        emitLoadN(c, size, 2, 0);
        return true;
    // For other access modes nothing is read and false is returned, so no widening follows.
    // CDouble::emitLoad treats mode 3 as a value that is already on the stack.
    default:
        return false;
    }
}

// Mode 2 selects the emitStof family and any other mode the emitSto family. The value must already
// have the form the size calls for, which is why CDouble::emitStore narrows a single first.
void emitScalarStore(BaseCompiler* c, int32_t mode, int32_t size)
{
    const bool keep = mode == 2;
    switch (size) {
    case 1:
        keep ? c->emitStof1() : c->emitSto1();
        break;
    case 2:
        keep ? c->emitStof2() : c->emitSto2();
        break;
    case 4:
        keep ? c->emitStof4() : c->emitSto4();
        break;
    case 8:
        keep ? c->emitStof8() : c->emitSto8();
        break;
    default:
        break;
    }
}

// Both operands must be 4-byte integers on the stack. Booleans and enumerations do not come
// through here, since they allow only two of these operators, while characters do.
void emitIntCompare(BaseCompiler* c, int32_t op)
{
    switch (op) {
    case relop::Greater: c->emitInt4Greater(); break;
    case relop::Less: c->emitInt4Less(); break;
    case relop::LessEqual: c->emitInt4ELess(); break;
    case relop::GreaterEqual: c->emitInt4EGreater(); break;
    case relop::NotEqual: c->emitInt4NotEqual(); break;
    case relop::Equal: c->emitInt4Equal(); break;
    default: break;
    }
}

// Both operands must be in 8-byte real form; the callers convert any integer operand beforehand.
void emitRealCompare(BaseCompiler* c, int32_t op)
{
    switch (op) {
    case relop::Greater: c->emitReal8Greater(); break;
    case relop::Less: c->emitReal8Less(); break;
    case relop::LessEqual: c->emitReal8ELess(); break;
    case relop::GreaterEqual: c->emitReal8EGreater(); break;
    case relop::NotEqual: c->emitReal8NotEqual(); break;
    case relop::Equal: c->emitReal8Equal(); break;
    default: break;
    }
}

} // namespace

// Accepts null, so an error text can be built even when a type could not be determined.
CQelString typeNameText(const CBaseTyp* type) { return type ? type->getName() : CQelString(u"<type>"); }

// ---------------------------------------------------------------------------

CBaseTyp::CBaseTyp(CBaseItem* parent, CWorldItem* world) : CBaseItem(parent, world)
{
    m_nodeKind = nodekind::Typ;
}

// Takes ownership of the description: it goes to the type information, or is deleted when there is
// none. In the second case -1 is returned and m_typeIndex is left alone, so a later getDebugType
// tries again.
int32_t CBaseTyp::registerDescription(CDebugBase* description, int32_t count, int32_t stride)
{
    CTypeInfo* info = m_world ? m_world->getTypeInfo() : nullptr;
    if (!info) {
        delete description;
        return -1;
    }
    const int32_t index = info->addDebugType(description);
    // Set before addReferences runs, so that a reference leading back to this type already finds
    // its index.
    m_typeIndex = index;
    SGCRecord record;
    record.count = count;
    record.stride = stride;
    // Offsets in the record count from the start of the type, hence 0. Types that hold references,
    // such as strings and pointers, override this to add their entries.
    addReferences(record, 0);
    info->getGCRecord(index) = record;
    return index;
}

// --- CBaseOrd

void CBaseOrd::emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode)
{
    emitScalarLoad(access, compiler, mode, m_size);
}

void CBaseOrd::emitStore(BaseCompiler* compiler, int32_t mode) { emitScalarStore(compiler, mode, m_size); }

void CBaseOrd::emitLoadIndirect(BaseCompiler* compiler) { emitLoadN(compiler, m_size, 2, 0); }

// --- CInteger

CBaseItem* CInteger::clone(CBaseItem* parent, CWorldItem* world)
{
    // The copy keeps width and signedness and points back to its source through m_aliased, without
    // owning it.
    CInteger* copy = new CInteger(parent, world, m_size, m_signed != 0);
    copy->m_aliased = this;
    return copy;
}

int32_t CInteger::getDebugType()
{
    if (m_typeIndex != -1)
        return m_typeIndex;
    return registerDescription(new CDebugType(CDebugType::Integer, m_size, m_signed != 0), 1, m_size);
}

// Works on a 4-byte integer on top of the stack. A single is reached in two steps, through the
// 8-byte real. A 4-byte integer target needs no code.
void CInteger::emitConvert(BaseCompiler* compiler, int32_t mode, CBaseTyp* target)
{
    if (kindOf(target) == typekind::Floating) {
        compiler->emitConInt4ToReal8();
        if (target->getSize() == 4)
            compiler->emitConReal8ToReal4();
    } else if (kindOf(target) == typekind::Integer) {
        if (target->getSize() == 2)
            compiler->emitConInt4ToInt2();
        else if (target->getSize() == 1)
            compiler->emitConInt4ToInt1();
    }
}

// An integer may go into any integer or real. The reverse is not allowed: CDouble accepts only
// real targets.
bool CInteger::isAssignableTo(CBaseTyp* target) { return isNumberKind(kindOf(target)); }

// Signedness plays no part: a signed and an unsigned integer of 4 bytes count as identical.
bool CInteger::isIdenticalTo(CBaseTyp* target)
{
    return kindOf(target) == typekind::Integer && target->getSize() == m_size;
}

CBaseTyp* CInteger::relationResult(int32_t op, CBaseTyp* right)
{
    if (isRelational(op) && isNumberKind(kindOf(right)))
        return m_world->getBooleanType();
    return nullptr;
}

CBaseTyp* CInteger::additiveResult(int32_t op, CBaseTyp* right, int32_t& /*word*/)
{
    // The right operand decides the type, so integer plus real is typed as that real. This agrees
    // with emitAdditive, which also returns the right type.
    if ((op == addop::Plus || op == addop::Minus) && isNumberKind(kindOf(right)))
        return right;
    if ((op == addop::Or || op == addop::Xor) && kindOf(right) == typekind::Integer)
        return m_world->getIntegerType();
    return nullptr;
}

CBaseTyp* CInteger::multiplicativeResult(int32_t op, CBaseTyp* right)
{
    const int32_t k = kindOf(right);
    if (op == mulop::Star && isNumberKind(k))
        return right;
    // The slash is real division even between two integers, so 7 / 2 is typed as double and yields
    // 3.5. Whole-number division is Div.
    if (op == mulop::Slash && isNumberKind(k))
        return m_world->getDoubleType();
    // Relies on the constants from Div to Shr being consecutive and matching the cases in
    // emitMultiplicative. An operator inserted between them would be accepted here and then
    // refused there.
    if (op >= mulop::Div && op <= mulop::Shr && k == typekind::Integer)
        return m_world->getIntegerType();
    return nullptr;
}

// Must run before the right operand is pushed, because the conversion reaches only the top of the
// stack. emitRelation then assumes the left side is already real when the right one is.
void CInteger::prepareRelation(BaseCompiler* compiler, int32_t /*op*/, CBaseTyp* right)
{
    if (kindOf(right) == typekind::Floating)
        compiler->emitConInt4ToReal8();
}

void CInteger::prepareAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    // Or and Xor are left out because they work on integers only.
    if ((op == addop::Plus || op == addop::Minus) && kindOf(right) == typekind::Floating)
        compiler->emitConInt4ToReal8();
}

void CInteger::prepareMultiplicative(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    if ((op == mulop::Star && kindOf(right) == typekind::Floating) || op == mulop::Slash)
        compiler->emitConInt4ToReal8();
}

CBaseTyp* CInteger::emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    // No conversion happens here: the left operand is now below the right one and out of reach, so
    // prepareRelation must have done it.
    const int32_t k = kindOf(right);
    if (k == typekind::Floating)
        emitRealCompare(compiler, op);
    else if (k == typekind::Integer)
        emitIntCompare(compiler, op);
    else
        return nullptr;
    return m_world->getBooleanType();
}

CBaseTyp* CInteger::emitAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right, int32_t /*word*/)
{
    const int32_t k = kindOf(right);
    if (op == addop::Plus || op == addop::Minus) {
        // With a real on the right, both operands are 8-byte reals by now, the left one thanks to
        // prepareAdditive.
        if (k == typekind::Floating)
            op == addop::Plus ? compiler->emitReal8Add() : compiler->emitReal8Sub();
        else if (k == typekind::Integer)
            op == addop::Plus ? compiler->emitInt4Add() : compiler->emitInt4Sub();
        else
            return nullptr;
        return right;
    }
    if ((op == addop::Or || op == addop::Xor) && k == typekind::Integer) {
        op == addop::Or ? compiler->emitInt4Or() : compiler->emitInt4Xor();
        return m_world->getIntegerType();
    }
    return nullptr;
}

CBaseTyp* CInteger::emitMultiplicative(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    const int32_t k = kindOf(right);
    if (op == mulop::Star) {
        if (k == typekind::Floating)
            compiler->emitReal8Mul();
        else if (k == typekind::Integer)
            compiler->emitInt4Mul();
        else
            return nullptr;
        return right;
    }
    if (op == mulop::Slash) {
        // Only the right operand is still an integer at this point; prepareMultiplicative has
        // already converted the left one.
        if (k == typekind::Integer)
            compiler->emitConInt4ToReal8();
        else if (k != typekind::Floating)
            return nullptr;
        compiler->emitReal8Div();
        return m_world->getDoubleType();
    }
    if (k != typekind::Integer)
        return nullptr;
    switch (op) {
    case mulop::Div: compiler->emitInt4Div(); break;
    case mulop::Mod: compiler->emitInt4Mod(); break;
    case mulop::And: compiler->emitInt4And(); break;
    case mulop::Shl: compiler->emitInt4Shl(); break;
    case mulop::Shr: compiler->emitInt4Shr(); break;
    default: return nullptr;
    }
    return m_world->getIntegerType();
}

// Acts on the integer value itself, unlike CBool::emitNot, which compares with 0.
void CInteger::emitNot(BaseCompiler* compiler) { compiler->emitInt4Not(); }

bool CInteger::emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target)
{
    const int32_t k = kindOf(target);
    if (k == typekind::Floating) {
        // The value must become an 8-byte real even for a single, because CDouble::emitStore
        // expects that form and does the narrowing itself.
        compiler->emitConInt4ToReal8();
        target->emitStore(compiler, mode);
        return true;
    }
    if (k == typekind::Integer) {
        // The width comes from the target, so storing a 4-byte value into a 1-byte integer uses
        // the 1-byte store.
        target->emitStore(compiler, mode);
        return true;
    }
    return false;
}

// --- CDouble

CBaseItem* CDouble::clone(CBaseItem* parent, CWorldItem* world)
{
    CDouble* copy = new CDouble(parent, world, m_size);
    copy->m_aliased = this;
    return copy;
}

int32_t CDouble::getDebugType()
{
    if (m_typeIndex != -1)
        return m_typeIndex;
    return registerDescription(new CDebugType(CDebugType::Real, m_size, false), 1, m_size);
}

void CDouble::emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode)
{
    // A value on the stack is always in its 8-byte form, a single too.
    if (mode == loadmode::Discard && access.mode == 3) {
        compiler->emitPop(8);
        return;
    }
    // Widening follows only when a value was really read. After an address request or a discard
    // the helper returns false and nothing is converted.
    if (emitScalarLoad(access, compiler, mode, m_size) && m_size == 4)
        compiler->emitConReal4ToReal8();
}

// The mirror image of emitLoad: a single is narrowed from its 8-byte stack form just before the
// 4-byte store.
void CDouble::emitStore(BaseCompiler* compiler, int32_t mode)
{
    if (m_size == 4)
        compiler->emitConReal8ToReal4();
    emitScalarStore(compiler, mode, m_size);
}

void CDouble::emitLoadIndirect(BaseCompiler* compiler)
{
    // The address must be on the stack; a single is widened at once so that later code finds the
    // usual 8-byte form.
    emitLoadN(compiler, m_size, 2, 0);
    if (m_size == 4)
        compiler->emitConReal4ToReal8();
}

void CDouble::emitConvert(BaseCompiler* compiler, int32_t /*mode*/, CBaseTyp* target)
{
    // A double target needs nothing, as the stack value already has its form.
    if (kindOf(target) == typekind::Floating && target->getSize() == 4)
        compiler->emitConReal8ToReal4();
}

bool CDouble::isAssignableTo(CBaseTyp* target) { return kindOf(target) == typekind::Floating; }

// Single and double differ in size, so they are assignable to each other but not identical.
bool CDouble::isIdenticalTo(CBaseTyp* target)
{
    return kindOf(target) == typekind::Floating && target->getSize() == m_size;
}

CBaseTyp* CDouble::relationResult(int32_t op, CBaseTyp* right)
{
    return isRelational(op) && isNumberKind(kindOf(right)) ? m_world->getBooleanType() : nullptr;
}

CBaseTyp* CDouble::additiveResult(int32_t op, CBaseTyp* right, int32_t& /*word*/)
{
    // The result is always double, even for two singles, which matches the 8-byte arithmetic in
    // emitAdditive.
    return (op == addop::Plus || op == addop::Minus) && isNumberKind(kindOf(right)) ? m_world->getDoubleType()
                                                                                     : nullptr;
}

CBaseTyp* CDouble::multiplicativeResult(int32_t op, CBaseTyp* right)
{
    return (op == mulop::Star || op == mulop::Slash) && isNumberKind(kindOf(right)) ? m_world->getDoubleType()
                                                                                     : nullptr;
}

CBaseTyp* CDouble::emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    const int32_t k = kindOf(right);
    if (!isNumberKind(k))
        return nullptr;
    // The left real is already in stack form and an integer on the right is on top, so it can be
    // converted here, with no preparation before the right operand is evaluated.
    if (k == typekind::Integer)
        compiler->emitConInt4ToReal8();
    emitRealCompare(compiler, op);
    return m_world->getBooleanType();
}

CBaseTyp* CDouble::emitAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right, int32_t /*word*/)
{
    const int32_t k = kindOf(right);
    if (!isNumberKind(k) || (op != addop::Plus && op != addop::Minus))
        return nullptr;
    if (k == typekind::Integer)
        compiler->emitConInt4ToReal8();
    op == addop::Plus ? compiler->emitReal8Add() : compiler->emitReal8Sub();
    return m_world->getDoubleType();
}

CBaseTyp* CDouble::emitMultiplicative(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    const int32_t k = kindOf(right);
    // Refused before any conversion is emitted, so a null result leaves no stray code behind.
    if (!isNumberKind(k) || (op != mulop::Star && op != mulop::Slash))
        return nullptr;
    if (k == typekind::Integer)
        compiler->emitConInt4ToReal8();
    op == mulop::Star ? compiler->emitReal8Mul() : compiler->emitReal8Div();
    return m_world->getDoubleType();
}

bool CDouble::emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target)
{
    if (kindOf(target) != typekind::Floating)
        return false;
    // No conversion is needed between single and double, since the target's own store brings the
    // value to its size.
    target->emitStore(compiler, mode);
    return true;
}

// --- CBool

CBaseItem* CBool::clone(CBaseItem* parent, CWorldItem* world)
{
    CBool* copy = new CBool(parent, world);
    // The constructor takes no size, so the width has to be carried over by hand.
    copy->m_size = m_size;
    copy->m_aliased = this;
    return copy;
}

int32_t CBool::getDebugType()
{
    if (m_typeIndex != -1)
        return m_typeIndex;
    return registerDescription(new CDebugType(CDebugType::Boolean, m_size, false), 1, m_size);
}

// Turns every form of true into 1 by comparing with 0: 0 stays 0, while 1 and 255 both become 1.
void CBool::emitNormalise(BaseCompiler* compiler)
{
    compiler->emitLoadInt4(0);
    compiler->emitInt4NotEqual();
}

void CBool::emitConvert(BaseCompiler* compiler, int32_t /*mode*/, CBaseTyp* /*target*/)
{
    // Normalising has to come before the cut to one byte. A value such as 256 has a low byte of 0
    // and would otherwise turn from true into false.
    emitNormalise(compiler);
    compiler->emitConInt4ToInt1();
}

bool CBool::isAssignableTo(CBaseTyp* target) { return kindOf(target) == typekind::Boolean; }

bool CBool::isIdenticalTo(CBaseTyp* target) { return kindOf(target) == typekind::Boolean; }

CBaseTyp* CBool::relationResult(int32_t op, CBaseTyp* right)
{
    return (op == relop::NotEqual || op == relop::Equal) && kindOf(right) == typekind::Boolean
               ? m_world->getBooleanType()
               : nullptr;
}

CBaseTyp* CBool::additiveResult(int32_t op, CBaseTyp* right, int32_t& /*word*/)
{
    return (op == addop::Or || op == addop::Xor) && kindOf(right) == typekind::Boolean ? m_world->getBooleanType()
                                                                                       : nullptr;
}

CBaseTyp* CBool::multiplicativeResult(int32_t op, CBaseTyp* right)
{
    return op == mulop::And && kindOf(right) == typekind::Boolean ? m_world->getBooleanType() : nullptr;
}

// The right type is not looked at here; relationResult is the place that insists on a boolean, so
// it has to be asked first. The other emit methods of this type depend on their Result methods in
// the same way.
CBaseTyp* CBool::emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    if (op == relop::NotEqual)
        compiler->emitInt4NotEqual();
    else if (op == relop::Equal)
        compiler->emitInt4Equal();
    else
        return nullptr;
    return m_world->getBooleanType();
}

CBaseTyp* CBool::emitAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right, int32_t /*word*/)
{
    // Both operands are already evaluated and on the stack, so the code emitted here does not
    // short-circuit.
    if (op == addop::Or)
        compiler->emitInt4Or();
    else if (op == addop::Xor)
        compiler->emitInt4Xor();
    else
        return nullptr;
    return m_world->getBooleanType();
}

CBaseTyp* CBool::emitMultiplicative(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    if (op != mulop::And)
        return nullptr;
    compiler->emitInt4And();
    return m_world->getBooleanType();
}

void CBool::emitNot(BaseCompiler* compiler)
{
    // Logical negation of every form of true: 0 becomes 1, anything else 0.
    compiler->emitLoadInt4(0);
    compiler->emitInt4Equal();
}

bool CBool::emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target)
{
    if (kindOf(target) != typekind::Boolean)
        return false;
    // What reaches memory through this path is therefore 0 or 1, whatever form of true the
    // expression produced.
    emitNormalise(compiler);
    target->emitStore(compiler, mode);
    return true;
}

// --- CChar

CBaseItem* CChar::clone(CBaseItem* parent, CWorldItem* world)
{
    CChar* copy = new CChar(parent, world);
    copy->m_size = m_size;
    copy->m_aliased = this;
    return copy;
}

int32_t CChar::getDebugType()
{
    if (m_typeIndex != -1)
        return m_typeIndex;
    return registerDescription(new CDebugType(CDebugType::Char, m_size, false), 1, m_size);
}

void CChar::emitConvert(BaseCompiler* compiler, int32_t /*mode*/, CBaseTyp* /*target*/)
{
    compiler->emitConInt4ToInt1();
}

bool CChar::isAssignableTo(CBaseTyp* target) { return kindOf(target) == typekind::Char; }

bool CChar::isIdenticalTo(CBaseTyp* target) { return kindOf(target) == typekind::Char; }

CBaseTyp* CChar::relationResult(int32_t op, CBaseTyp* right)
{
    return isRelational(op) && kindOf(right) == typekind::Char ? m_world->getBooleanType() : nullptr;
}

CBaseTyp* CChar::emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    if (!isRelational(op))
        return nullptr;
    // Characters are ordered by their numeric code, so the integer comparison serves; the check
    // above ensures that one is emitted.
    emitIntCompare(compiler, op);
    return m_world->getBooleanType();
}

bool CChar::emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target)
{
    if (kindOf(target) != typekind::Char)
        return false;
    target->emitStore(compiler, mode);
    return true;
}

// --- CString

CBaseItem* CString::clone(CBaseItem* parent, CWorldItem* world)
{
    CString* copy = new CString(parent, world);
    copy->m_aliased = this;
    return copy;
}

int32_t CString::getDebugType()
{
    if (m_typeIndex != -1)
        return m_typeIndex;
    return registerDescription(new CDebugType(CDebugType::String, -1, false), 1, m_size);
}

// Marks the string's place as a reference. The -1 is the same value CPointer enters when it has no
// described target.
void CString::addReferences(SGCRecord& record, int32_t offset) { record.add(offset, -1); }

bool CString::isAssignableTo(CBaseTyp* target) { return kindOf(target) == typekind::String; }

CBaseTyp* CString::relationResult(int32_t op, CBaseTyp* right)
{
    return isRelational(op) && kindOf(right) == typekind::String ? m_world->getBooleanType() : nullptr;
}

CBaseTyp* CString::additiveResult(int32_t op, CBaseTyp* right, int32_t& /*word*/)
{
    return op == addop::Plus && kindOf(right) == typekind::String ? m_world->getStringType() : nullptr;
}

// The string instructions do the comparison by themselves, so no preparation step is involved. Any
// other operator returns null without emitting code.
CBaseTyp* CString::emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    switch (op) {
    case relop::Greater: compiler->emitStrGreater(); break;
    case relop::Less: compiler->emitStrLess(); break;
    case relop::LessEqual: compiler->emitStrELess(); break;
    case relop::GreaterEqual: compiler->emitStrEGreater(); break;
    case relop::NotEqual: compiler->emitStrNotEqual(); break;
    case relop::Equal: compiler->emitStrEqual(); break;
    default: return nullptr;
    }
    return m_world->getBooleanType();
}

CBaseTyp* CString::emitAdditive(BaseCompiler* compiler, int32_t op, CBaseTyp* right, int32_t /*word*/)
{
    if (op != addop::Plus)
        return nullptr;
    compiler->emitStrAdd();
    return right;
}

bool CString::emitAssign(BaseCompiler* compiler, int32_t /*mode*/, CBaseTyp* target)
{
    if (kindOf(target) != typekind::String)
        return false;
    // A string is copied rather than stored, with the size taken from the target and not from this
    // type. The mode has no influence.
    compiler->emitStrCpy(target->getSize());
    return true;
}

// --- CPointer

CBaseItem* CPointer::clone(CBaseItem* parent, CWorldItem* world)
{
    // The target type is shared, not cloned, so the copy points to the very same type object.
    CPointer* copy = new CPointer(parent, world, m_target);
    copy->m_size = m_size;
    copy->m_aliased = this;
    return copy;
}

int32_t CPointer::getDebugType()
{
    if (m_typeIndex != -1)
        return m_typeIndex;
    // The target is described first because addReferences reads its m_typeIndex directly and does
    // not request a description itself.
    const int32_t target = m_target ? m_target->getDebugType() : -1;
    // Without this second test, a pointer reached again through its own target would be registered
    // twice, and the index already handed out would be replaced.
    if (m_typeIndex != -1) // described while the target was (a cycle)
        return m_typeIndex;
    return registerDescription(new CDebugType(CDebugType::Pointer, target, false), 1, m_size);
}

void CPointer::addReferences(SGCRecord& record, int32_t offset)
{
    record.add(offset, m_target ? m_target->m_typeIndex : -1);
}

// Gives the class only for a pointer to an object type; a missing target yields null as well.
// relationResult uses this to allow Is and As.
CBaseTyp* CPointer::getClassType()
{
    return kindOf(m_target) == typekind::Object ? m_target : nullptr;
}

// What the two pointers point to plays no part, here or in isIdenticalTo.
bool CPointer::isAssignableTo(CBaseTyp* target) { return kindOf(target) == typekind::Pointer; }

bool CPointer::isIdenticalTo(CBaseTyp* target) { return kindOf(target) == typekind::Pointer; }

CBaseTyp* CPointer::relationResult(int32_t op, CBaseTyp* right)
{
    const int32_t k = kindOf(right);
    if ((op == relop::NotEqual || op == relop::Equal) && k == typekind::Pointer)
        return m_world->getBooleanType();
    // Is and As need an object pointer on the left and a class reference on the right. Is answers
    // with a boolean, whereas As takes on the type named on the right.
    if (op == relop::Is && getClassType() && k == typekind::ClassRef)
        return m_world->getBooleanType();
    if (op == relop::As && getClassType() && k == typekind::ClassRef)
        return right;
    return nullptr;
}

CBaseTyp* CPointer::emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    if (op == relop::Equal)
        compiler->emitInt4Equal();
    else if (op == relop::NotEqual)
        compiler->emitInt4NotEqual();
    else if (op == relop::Is)
        compiler->emitIsOperator();
    else
        return nullptr;
    return m_world->getBooleanType();
}

bool CPointer::emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target)
{
    if (kindOf(target) != typekind::Pointer)
        return false;
    target->emitStore(compiler, mode);
    return true;
}

// --- CEnumTyp

CEnumTyp::CEnumTyp(CBaseItem* parent, CWorldItem* world) : CBaseOrd(parent, world, 4) {}

// Kept in the source file because m_constants owns CVariable objects, and destroying them requires
// the complete type.
CEnumTyp::~CEnumTyp() = default;

CBaseItem* CEnumTyp::clone(CBaseItem* parent, CWorldItem* world)
{
    CEnumTyp* copy = new CEnumTyp(parent, world);
    copy->m_identifiers = m_identifiers;
    // Only empty slots are made. The constants have a single owner and their m_type names the
    // original enumeration, so getValueConstant builds new ones for the copy.
    copy->m_constants.resize(m_identifiers.size());
    copy->m_aliased = this;
    return copy;
}

// Reads a parenthesised list of names, at least one. A name's position is its value, so in (Red,
// Green, Blue) Blue is 2. Returns 0 on success; after an error the names read so far remain.
int32_t CEnumTyp::parse()
{
    m_sourcePos = getPosition();
    if (int32_t error = expectChar(u'('))
        return error;
    for (;;) {
        int32_t id = 0;
        // An empty list and a comma right before the closing bracket both end here, since a name
        // must follow each time.
        if (!tryReadIdentifier(id)) {
            reportError(errcode::Type, CQelString(u"Identifier expected"));
            return errcode::Type;
        }
        m_identifiers.push_back(id);
        m_constants.emplace_back();
        // Anything but a comma has to be the closing bracket, so expectChar both ends the list and
        // reports a wrong character.
        if (!isCharAt(u','))
            return expectChar(u')');
        if (int32_t error = expectChar(u','))
            return error;
    }
}

int32_t CEnumTyp::getDebugType()
{
    if (m_typeIndex != -1)
        return m_typeIndex;
    // Described as a 4-byte integer without sign; the value names do not enter the description.
    return registerDescription(new CDebugType(CDebugType::Integer, 4, false), 1, m_size);
}

// Compares the objects themselves, so two enumerations with the same names remain separate types.
bool CEnumTyp::isAssignableTo(CBaseTyp* target) { return target == this; }

CBaseTyp* CEnumTyp::relationResult(int32_t op, CBaseTyp* right)
{
    return (op == relop::NotEqual || op == relop::Equal) && kindOf(right) == typekind::Enumeration
               ? m_world->getBooleanType()
               : nullptr;
}

CBaseTyp* CEnumTyp::emitRelation(BaseCompiler* compiler, int32_t op, CBaseTyp* right)
{
    if (op == relop::NotEqual)
        compiler->emitInt4NotEqual();
    else if (op == relop::Equal)
        compiler->emitInt4Equal();
    else
        return nullptr;
    return m_world->getBooleanType();
}

bool CEnumTyp::emitAssign(BaseCompiler* compiler, int32_t mode, CBaseTyp* target)
{
    // Only the kind is tested at this point; the test for the same enumeration is in
    // isAssignableTo.
    if (kindOf(target) != typekind::Enumeration)
        return false;
    target->emitStore(compiler, mode);
    return true;
}

// Returns the position, which is also the value, or -1 for an unknown name. The first match wins.
int32_t CEnumTyp::findValue(int32_t id) const
{
    for (size_t i = 0; i < m_identifiers.size(); ++i)
        if (m_identifiers[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Creates the constant on first request and returns the same object afterwards, so the parent
// matters only in the first call. The enumeration keeps ownership. An index outside the list gives
// null.
CVariable* CEnumTyp::getValueConstant(int32_t index, CBaseItem* parent)
{
    if (index < 0 || index >= static_cast<int32_t>(m_identifiers.size()))
        return nullptr;
    // Resizing does not invalidate pointers handed out earlier, because the slots move while the
    // constants they own stay in place.
    if (m_constants.size() < m_identifiers.size())
        m_constants.resize(m_identifiers.size());
    std::unique_ptr<CVariable>& slot = m_constants[static_cast<size_t>(index)];
    if (!slot) {
        // None of the fields set below holds the value; ordinalOf recovers it from the slot's
        // position.
        slot = std::make_unique<CVariable>(parent, m_world);
        slot->m_offset = -1;
        slot->m_routineMarker = 0;
        slot->m_readOnly = true;
        slot->m_constKind = 0;
        slot->m_nameId = m_identifiers[static_cast<size_t>(index)];
        slot->m_type = this;
    }
    return slot.get();
}

// Compares addresses, so the constant must come from getValueConstant of this same enumeration;
// another one gives -1. Pass a non-null pointer, as slots not yet requested hold null too.
int32_t CEnumTyp::ordinalOf(const CVariable* constant) const
{
    for (size_t i = 0; i < m_constants.size(); ++i)
        if (m_constants[i].get() == constant)
            return static_cast<int32_t>(i);
    return -1;
}

// --- CClassType

CBaseItem* CClassType::clone(CBaseItem* parent, CWorldItem* world)
{
    CClassType* copy = new CClassType(parent, world);
    copy->m_aliased = this;
    return copy;
}

void CClassType::emitLoad(const SAccess& access, BaseCompiler* compiler, int32_t mode)
{
    // The width is fixed at 4 bytes instead of coming from m_size, and the store and the indirect
    // load below must keep to the same width.
    emitScalarLoad(access, compiler, mode, 4);
}

void CClassType::emitStore(BaseCompiler* compiler, int32_t mode) { emitScalarStore(compiler, mode, 4); }

void CClassType::emitLoadIndirect(BaseCompiler* compiler) { compiler->emitInd4(); }
