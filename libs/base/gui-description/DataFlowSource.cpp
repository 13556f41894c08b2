/*
 * Binds rows to single attributes of a data-flow node, reading through a calculation and writing
 * inside an undo step. Both directions attach the source's undo document, then let
 * accessibleProperty decide whether the container's value may be used at all.
 */
#include "gui-description/DataFlowSource.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "undo/PropertyValue.h"
#include "undo/UndoControl.h"
#include "viewer/DataContainer.h"
#include "viewer/Viewer.h"

namespace {

// The rows of a node register under its viewer, which is what gets deleted.
CQelOB* ownerObjectOf(DataContainer* container)
{
    if (!container)
        return nullptr;
    if (BaseViewer* viewer = container->getOwner())
        return viewer;
    return container;
}

} // namespace

// 1e39 becomes FLT_MAX and -1e39 becomes -FLT_MAX. Infinities and NaN skip the clamp and keep
// their kind in the cast.
float TDAGConversion<double, float>::toAttribute(double value)
{
    // A finite double beyond the float range has no nearest float in the
    // conversion's sense; the largest float of its sign is the nearest.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX))
        return value > 0 ? FLT_MAX : -FLT_MAX;
    return static_cast<float>(value);
}

// ---------------------------------------------------------------------------

template <class Base>
CDAGBoundSource<Base>::CDAGBoundSource(DataContainer* container, int index, int tag, CUndoDocument* undoDocument)
    : Base(undoDocument, ownerObjectOf(container)), m_container(container), m_index(index)
{
    this->m_tag = tag;
}

template <class Base>
BaseProperty* CDAGBoundSource<Base>::boundProperty() const
{
    // Checked on each call, not once at construction, so the bound follows the container's current
    // property count.
    if (!m_container || m_index < 0 || m_index >= m_container->getPropertyCount())
        return nullptr;
    return m_container->getProperty(m_index);
}

template <class Base>
bool CDAGBoundSource<Base>::isAttributeMarked()
{
    BaseProperty* p = boundProperty();
    return p && p->testFlag0x100();
}

template <class Base>
void CDAGBoundSource<Base>::setAttributeMarked(bool on)
{
    if (boundProperty())
        m_container->setSwitch(m_index, on);
}

// ---------------------------------------------------------------------------

template <class Base, class A>
BaseProperty* CDAGValueSource<Base, A>::accessibleProperty(bool write) const
{
    // The type test comes first because the flag tests below dereference p.
    BaseProperty* p = this->boundProperty();
    if (!Property<A>::of(p))
        return nullptr;
    // Flag 0x20 closes the attribute to both directions, 0x08 to writes only: a fed attribute
    // passes with write false and gives null with write true.
    if (p->testFlag0x20() || (write && p->testFlag0x08()))
        return nullptr;
    return p;
}

template <class Base, class A>
typename CDAGValueSource<Base, A>::Value CDAGValueSource<Base, A>::getValue(const TSourceAccess& /*access*/)
{
    CUndoDocumentGuard attach(this->getUndoDocument());
    if (!accessibleProperty(false))
        return Conversion::toRow(A());
    CalcContext* context = CalcContext::getGlobal();
    context->beginCalculation();
    // The attribute's own type was checked above, but a feeder is evaluated only inside this call.
    // Exceptions other than invalid_argument pass through to the caller.
    try {
        return Conversion::toRow(this->m_container->template getValue<A>(this->m_index, context));
    } catch (const std::invalid_argument&) {
        // A feeder of another value type: nothing sensible to show.
        return Conversion::toRow(A());
    }
}

template <class Base, class A>
void CDAGValueSource<Base, A>::setValue(const TSourceAccess& /*access*/, typename Base::ArgType value)
{
    CUndoDocumentGuard attach(this->getUndoDocument());
    // Declared after attach on purpose: locals go in reverse order, so the step ends while the
    // document is still attached.
    CUndoTimedSnapshot step;
    if (!accessibleProperty(true))
        return;
    this->m_container->template setValue<A>(this->m_index, Conversion::toAttribute(value));
}

// The member templates are defined in this file only, so each base and value type in use needs its
// line here; a new pairing without one fails to link.
template class CDAGBoundSource<CSource>;
template class CDAGBoundSource<CStringSource>;
template class CDAGBoundSource<CBoolSource>;
template class CDAGBoundSource<CIntSource>;
template class CDAGBoundSource<CFloatSource>;
template class CDAGBoundSource<CVectorSource>;
template class CDAGValueSource<CStringSource, CQelString>;
template class CDAGValueSource<CBoolSource, bool>;
template class CDAGValueSource<CIntSource, int>;
template class CDAGValueSource<CFloatSource, float>;
template class CDAGValueSource<CFloatSource, double>;
template class CDAGValueSource<CVectorSource, CVector2>;
template class CDAGValueSource<CVectorSource, CVector3>;
template class CDAGValueSource<CVectorSource, CVector4>;
