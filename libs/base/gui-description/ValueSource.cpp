/*
 * Holds the single compiled copy of each watched source template that the header declares extern.
 * A new value type needs its traits and extern line there and a matching line here, or users of
 * the template fail to link.
 */
#include "gui-description/ValueSource.h"

template class CWatchedValueSource<CIntSource, int>;
template class CWatchedValueSource<CBoolSource, bool>;
template class CWatchedValueSource<CFloatSource, double>;
template class CWatchedValueSource<CFloatSource, float>;
template class CWatchedValueSource<CVectorSource, CVector2>;
template class CWatchedValueSource<CVectorSource, CVector3>;
template class CWatchedValueSource<CVectorSource, CVector4>;
// Rectangles share the vector source because a row edits one corner: (3, 4) travels as (3, 4, 0,
// 0).
template class CWatchedValueSource<CVectorSource, CRect>;
template class CWatchedValueSource<CVectorSource, CBox>;
template class CWatchedValueSource<CIVectorSource, CIVector2>;
template class CWatchedValueSource<CIVectorSource, CIVector3>;
template class CWatchedValueSource<CIVectorSource, CIVector4>;
template class CWatchedValueSource<CIVectorSource, CIntRect>;
template class CWatchedValueSource<CIVectorSource, CIntBox>;
template class CWatchedValueSource<CStringSource, CQelString, true>;
template class CWatchedValueSource<CStringSource, CQelString, false>;
