/*
 * Finds the object under a point for any model through its virtual hit test, and implements the
 * model that shows a single bitmap.
 */
#include "model/DataModel.h"

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "model/GameCanvas.h"

namespace QelEditor {

SModelObject CDataModel::objectAt(const CVector2& point)
{
    // A rectangle without extent lets the rectangle test answer for a point.
    const CRect at(point.x, point.y, point.x, point.y);
    // Searching backwards gives overlaps to the highest index: if objects 0 and 2 both hold the
    // point, 2 is returned.
    for (int index = getObjectCount() - 1; index >= 0; --index) {
        SModelObject object = getObject(index);
        if (objectIntersects(object, at))
            return object;
    }
    return SModelObject();
}

CImageDataModel::CImageDataModel(CQelBitmap* bitmap) : m_bitmap(bitmap) {}

CImageDataModel::~CImageDataModel() = default;

CQelBitmap* CImageDataModel::getBitmap() const { return m_bitmap.get(); }

CRect CImageDataModel::getDocumentRect()
{
    if (!m_bitmap)
        return CRect(0, 0, 0, 0);
    return CRect(0, 0, static_cast<float>(m_bitmap->getWidth()), static_cast<float>(m_bitmap->getHeight()));
}

void CImageDataModel::paint(CGameCanvas* canvas, CQelOB* /*unused*/)
{
    if (!m_bitmap || !canvas || !canvas->getCanvas())
        return;
    // One rectangle serves as both bitmap source and model area, so a bitmap pixel is one model
    // unit.
    const CRect source = getDocumentRect();
    canvas->getCanvas()->DrawStretch(canvas->mapRect(source), source, m_bitmap.get(), di_normal());
}

} // namespace QelEditor
