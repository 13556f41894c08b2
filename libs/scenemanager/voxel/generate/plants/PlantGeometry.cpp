/*
 * Grows a plant by walking the element tree from CALPlant's root and turning each element into
 * placed pieces for a CGenerateTarget. An element enters its own frame on the matrix stack,
 * records pieces, lets its children grow inside that frame with parameters multiplied by its
 * factors, then emits its pieces and pops. Children finish before their parent emits, so the
 * target receives their pieces first. One TPlantRandom goes through the whole walk and carries the
 * work budget shared by all elements and pieces; reaching a limit cuts the plant short but keeps
 * what was recorded.
 */
#include "voxel/generate/plants/PlantGeometry.h"

#include <algorithm>
#include <string>

#include "core/Log.h"
#include "math/MatrixStack.h"
#include "math/Noise.h"
#include "voxel/generate/GeneratorMath.h"
#include "voxel/generate/plants/PlantModel.h"

namespace {

CVector3 times(const CVector3& a, const CVector3& b) { return CVector3(a.x * b.x, a.y * b.y, a.z * b.z); }

void rotate(MatrixStack* stack, const CVector3& angles) { stack->rotate(angles.x, angles.y, angles.z); }
void translate(MatrixStack* stack, const CVector3& v) { stack->translate(v.x, v.y, v.z); }
void scale(MatrixStack* stack, const CVector3& v) { stack->scale(v.x, v.y, v.z); }

// No piece is flat: a size component of exactly 0 becomes 0.0001.
CVector3 noFlatSize(CVector3 s)
{
    for (float* c : {&s.x, &s.y, &s.z})
        if (*c == 0.0f)
            *c = 0.0001f;
    return s;
}

// Logs the first limit a plant hits and stays silent about later ones; CALPlant::generate clears
// the flag for the next plant.
void logLimit(TPlantRandom& random, const char* what)
{
    if (random.limitLogged)
        return;
    random.limitLogged = true;
    qelLogLine(std::string("Plant model: ") + what);
}

// The segment or piece count: the element's count times the factor, rounded
// half away from zero, held within 0 .. kMaxPlantPieces.
int pieceCount(TPlantRandom& random, int itemsCount, float factor)
{
    // For example, 10 items with a factor of 0.25 give 2.5, rounded to 3; a negative product ends
    // as 0 pieces.
    const int n = generator_math::nearestInt(float(itemsCount) * factor);
    if (n > kMaxPlantPieces) {
        logLimit(random, "an element asks for more segments than one element may have; it is cut");
        return kMaxPlantPieces;
    }
    return std::max(n, 0);
}

// A child of an extrusion hangs on segment i of count.
bool hangsOn(const CALElement* child, int i, int count, int branchStep)
{
    // With -1 and a branch step of 3, the child hangs on segments 0, 3, 6 and 9 of 10; a step of 0
    // leaves only segment 0. A position beyond the count falls back to the last segment: 12 of 10
    // gives segment 9.
    const int at = child->getParentPosition();
    if (at == -1)
        return i == 0 || (branchStep > 0 && i % branchStep == 0);
    return at == i || (at > count && i == count - 1);
}

} // namespace

// Takes the matrix and its inverse from the same stack top, so call it while the piece's own turns
// are applied, before the matching pop.
void CALElementInfo::setFromStack(MatrixStack* stack)
{
    matrix = stack->top().matrix;
    inverseMatrix = stack->getInverse();
}

bool CBrushInfo::isShape(const char16_t* name) const { return shapeName && *shapeName == CQelString(name); }

// A plain element paints nothing and does not descend to its children; the subclasses do both.
void CALElement::generate(TPlantRandom&, MatrixStack*, CGenerateTarget*, const TPlantGenerateParams&) const {}

TPlantGenerateParams CALElement::makeChildParams(TPlantRandom& random, const TPlantGenerateParams& params,
                                                 float t) const
{
    // Starts from the inherited values, so factors multiply down the tree: a count factor of 2
    // here and 0.5 one level below give 1. A factor of 0 stays 0 for the whole subtree.
    TPlantGenerateParams p = params;
    p.countFactor *= evaluateOrZero(m_elementCount.get(), random, t);
    p.branchesFactor *= evaluateOrZero(m_elementBranches.get(), random, t);
    p.size = times(p.size, evaluateOrZero(m_elementSize.get(), random, t));
    p.translation = times(p.translation, evaluateOrZero(m_elementTranslation.get(), random, t));
    p.rotation = times(p.rotation, evaluateOrZero(m_elementRotation.get(), random, t));
    p.subRotation = times(p.subRotation, evaluateOrZero(m_elementSubRotation.get(), random, t));
    p.cSubRotation = times(p.cSubRotation, evaluateOrZero(m_elementCSubRotation.get(), random, t));
    return p;
}

void CALElement::emitPieces(CGenerateTarget* target, const CReferenceList<CALElementInfo>& pieces) const
{
    if (!target)
        return;
    qel_refptr<CBrushInfo> brush(new CBrushInfo());
    brush->resX = m_resX;
    brush->resY = m_resY;
    brush->bottomRadius = m_bottomRadius;
    // The brush points to this element's name and holds no copy, so it must not be used after the
    // element is gone.
    brush->shapeName = &m_shapeName;
    target->emit(pieces, m_primPosition, m_primRotation, m_primScal, brush.get(), m_material);
}

// True leaves one frame pushed, which the caller must pop; false leaves the stack untouched, so
// the caller must return without a pop. The frames argument is the most the caller itself will
// hold: at depth 29 of 32, asking for 3 is refused.
bool CALElement::enterFrame(TPlantRandom& random, MatrixStack* stack, int frames) const
{
    if (random.workLeft <= 0) {
        logLimit(random, "the model needs more work than one plant may take; generation stops");
        return false;
    }
    // push does nothing on a full stack: never paint with the parent's frame.
    if (stack->getDepth() + frames >= stack->getCapacity()) {
        logLimit(random, "the model is nested deeper than the matrix stack holds; generation stops descending");
        return false;
    }
    --random.workLeft;
    stack->push();
    translate(stack, m_sysPosition);
    rotate(stack, m_sysRotation);
    scale(stack, m_sysScal);
    return true;
}

// The list keeps the piece and the caller fills it through the returned pointer. Null means the
// budget is spent, and callers then stop adding pieces.
CALElementInfo* CALElement::recordPiece(TPlantRandom& random, CReferenceList<CALElementInfo>& pieces) const
{
    if (random.workLeft <= 0) {
        logLimit(random, "the model needs more work than one plant may take; generation stops");
        return nullptr;
    }
    --random.workLeft;
    return pieces.pushBack(new CALElementInfo());
}

void CALElement::generateChildren(TPlantRandom& random, MatrixStack* stack, CGenerateTarget* target,
                                  const TPlantGenerateParams& params, float t, int segment, int count) const
{
    for (const CALElement* child : m_items) {
        // A negative segment turns the placement test off, so every child grows. The branch step
        // comes from this element's parameters, not from those made for the child.
        if (!child || (segment >= 0 && !hangsOn(child, segment, count, params.branchStep())))
            continue;
        child->generate(random, stack, target, makeChildParams(random, params, t));
    }
}

void CALSegmentedElement::sizePiece(CALElementInfo* piece, TPlantRandom& random, float t,
                                    const TPlantGenerateParams& params) const
{
    // The guard against 0 covers the element's own size, before the inherited factor. A size of 2
    // with a factor of 0.5 gives 1, and a standard size of 0.25 makes the scaled size 0.25.
    const CVector3 s = times(noFlatSize(evaluateOrZero(m_size.get(), random, t)), params.size);
    piece->size = s;
    piece->scaledSize = s * m_stdSize;
}

void CALSingleElement::generate(TPlantRandom& random, MatrixStack* stack, CGenerateTarget* target,
                                const TPlantGenerateParams& params) const
{
    if (!enterFrame(random, stack, 1))
        return;
    CReferenceList<CALElementInfo> pieces;
    // Without a piece no children grow either, but the emit and the pop still run, so the stack
    // stays balanced.
    if (CALElementInfo* piece = recordPiece(random, pieces)) {
        piece->setFromStack(stack);
        piece->scaledSize = times(m_size, params.size);
        piece->size = CVector3(1.0f, 1.0f, 1.0f);
        generateChildren(random, stack, target, params, 0.0f, -1, 0);
    }
    emitPieces(target, pieces);
    stack->pop();
}

void CALExtrusion::generate(TPlantRandom& random, MatrixStack* stack, CGenerateTarget* target,
                            const TPlantGenerateParams& params) const
{
    const int count = pieceCount(random, m_itemsCount, params.countFactor);
    // Its own frame, and two more while a segment is recorded.
    if (!enterFrame(random, stack, 3))
        return;
    CVector3 subSum(0.0f, 0.0f, 0.0f), childSum(0.0f, 0.0f, 0.0f);
    bool side = true;
    CReferenceList<CALElementInfo> pieces;
    for (int i = 0; i < count; ++i) {
        // Runs from 0 to 1 inclusive: 5 segments give 0, 0.25, 0.5, 0.75 and 1. A single segment
        // would divide by zero, so it takes 0.
        const float t = count == 1 ? 0.0f : float(i) / float(count - 1);
        CALElementInfo* piece = recordPiece(random, pieces);
        if (!piece)
            break;
        // Flips before use, so with ChangeSides it is segment 0 that gets the half turn, then 2, 4
        // and so on.
        if (m_changeSides)
            side = !side;
        // The turns add up along the extrusion: a constant 10 gives 10, 20, 30 for the first three
        // segments.
        subSum = subSum + times(evaluateOrZero(m_subRotation.get(), random, t), params.subRotation);
        childSum = childSum + times(evaluateOrZero(m_cSubRotation.get(), random, t), params.cSubRotation);
        // The noise is given only the segment index, so the definition and the inherited factor
        // decide how many segments branch.
        const bool branch = noise1D(i) < evaluateOrZero(m_branches.get(), random, t) * params.branchesFactor;

        stack->push();
        // The inner frame is for the piece alone and the outer one for its children; the pop after
        // setFromStack keeps the piece's turns from reaching them.
        stack->push();
        rotate(stack, subSum);
        if (branch)
            stack->translate(0.0f, evaluateOrZero(m_branchMove.get(), random, t) * params.size.y, 0.0f);
        stack->rotate(-90.0f, 0.0f, 0.0f);
        piece->setFromStack(stack);
        stack->pop();

        rotate(stack, childSum);
        if (branch)
            stack->translate(0.0f, evaluateOrZero(m_branchMove.get(), random, t) * params.size.y, 0.0f);
        scale(stack, evaluateOrZero(m_scale.get(), random, t));
        stack->rotate(90.0f, 0.0f, 0.0f);
        if (!side)
            stack->rotate(0.0f, 0.0f, 180.0f);
        if (branch)
            generateChildren(random, stack, target, params, t, i, count);
        if (m_pairs) {
            // The second child of each pair grows on the opposite side.
            stack->rotate(0.0f, 0.0f, 180.0f);
            if (branch)
                generateChildren(random, stack, target, params, t, i, count);
        }
        stack->pop();

        sizePiece(piece, random, t, params);
        // Both frames are popped by now, so this moves the element's own frame on, and the change
        // carries over to every later segment. Segment 0 therefore sits at the element's origin.
        rotate(stack, times(evaluateOrZero(m_rotation.get(), random, t), params.rotation));
        translate(stack, times(evaluateOrZero(m_translation.get(), random, t), params.translation));
    }
    emitPieces(target, pieces);
    stack->pop();
}

void CALRingElement::generate(TPlantRandom& random, MatrixStack* stack, CGenerateTarget* target,
                              const TPlantGenerateParams& params) const
{
    // Its own frame, and two more while a piece is recorded.
    if (!enterFrame(random, stack, 3))
        return;
    const int count = pieceCount(random, m_itemsCount, params.countFactor);
    rotate(stack, m_startAngle);
    CVector3 step(0.0f, 0.0f, 0.0f);
    // Without pieces there is no step to divide; 0 to 360 with 8 pieces gives 45.
    if (count > 0)
        step = (m_stopAngle - m_startAngle) / float(count);
    CVector3 subSum(0.0f, 0.0f, 0.0f), childSum(0.0f, 0.0f, 0.0f);
    CReferenceList<CALElementInfo> pieces;
    for (int i = 0; i < count; ++i) {
        // Stops short of 1, as the pieces stop one step before the stop angle: 4 pieces give 0,
        // 0.25, 0.5 and 0.75, and a full ring does not place its last piece on its first.
        const float t = float(i) * (1.0f / float(count));
        CALElementInfo* piece = recordPiece(random, pieces);
        if (!piece)
            break;
        subSum = subSum + times(evaluateOrZero(m_subRotation.get(), random, t), params.subRotation);
        childSum = childSum + times(evaluateOrZero(m_cSubRotation.get(), random, t), params.cSubRotation);

        stack->push();
        translate(stack, times(evaluateOrZero(m_radius.get(), random, t), params.translation));
        stack->push();
        rotate(stack, subSum);
        stack->rotate(0.0f, 90.0f, 0.0f);
        piece->setFromStack(stack);
        stack->pop();
        rotate(stack, childSum);
        scale(stack, evaluateOrZero(m_scale.get(), random, t));
        // The -1 grows every child on every piece, whatever its parent position.
        generateChildren(random, stack, target, params, t, -1, count);
        stack->pop();

        sizePiece(piece, random, t, params);
        rotate(stack, step);
    }
    emitPieces(target, pieces);
    stack->pop();
}

void CALPlant::generate(TPlantRandom& random, const CVector3& position, const CVector3& rotation,
                        CGenerateTarget* target) const
{
    CMatrix frame;
    frame.Translation(position + m_movement);
    frame.Rotate(rotation);
    generate(random, frame, target);
}

void CALPlant::generate(TPlantRandom& random, const CMatrix& frame, CGenerateTarget* target) const
{
    // The budget is refilled for each plant, so one TPlantRandom can serve several in turn. The
    // other overload ends here too and needs no reset of its own.
    random.workLeft = kPlantWorkBudget;
    random.limitLogged = false;
    MatrixStack stack;
    stack.loadIdentity();
    stack.loadMatrix(frame);
    if (m_element)
        m_element->generate(random, &stack, target, TPlantGenerateParams());
}
