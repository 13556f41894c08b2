/*
 * Turns the eye position into two claims on the controller: a square of columns around the
 * player's block and a rectangle of big segments for the far view. A position update compares the
 * new block, range and rectangle with those stored at the last claim and swaps a claim when they
 * differ. The stored values are what a later release hands back, so they are overwritten after the
 * old claim has been returned.
 */
#include "voxel/world/OstrelPlayer.h"

#include <algorithm>
#include <cmath>

#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"


COstrelPlayer::COstrelPlayer(COstrelController* controller) : m_controller(controller)
{
    if (m_controller)
        m_registeredRange = m_controller->getAreaOfInterest();
}

COstrelPlayer::~COstrelPlayer()
{
    // All three releases call into the controller, so it has to outlive its players.
    unregister();
    if (m_controller && m_tracksFarView && m_farRect.width() > 0 && m_farRect.height() > 0)
        m_controller->changeFarInterest(m_farRect, -1);
    if (m_controller && m_inList)
        m_controller->unlinkPlayer(this);
    m_inList = false;
}

void COstrelPlayer::setPosition(const CVector3& position, const CVector3& viewDirection)
{
    // The direction is taken even when the move is too small to count. The distance is measured
    // from the last accepted position, so slow steps add up: three steps of 0.04 pass the limit on
    // the third.
    m_viewDirection = viewDirection;
    if (!m_controller)
        return;
    // The first position registers the player wherever it lies.
    if (m_registered && (position - m_position).length() < 0.1f)
        return;
    m_position = position;
    m_voxel = m_controller->positionToVoxel(position);
    const CIVector3 block = m_controller->voxelToBlock(m_voxel);
    const int32_t range = m_controller->getAreaOfInterest();
    if (m_registered) {
        if (!(block == m_block) || range != m_registeredRange) {
            m_controller->addViewer(block, range, this);
            // Removal must walk the square that was registered, hence the old block and range
            // here; both are replaced just below.
            m_controller->removeViewer(m_block, m_registeredRange, this);
            m_block = block;
            m_registeredRange = range;
        }
    } else {
        m_block = block;
        m_registeredRange = range;
        m_controller->addViewer(block, range, this);
        m_registered = true;
    }
    if (m_tracksFarView)
        updateFarView();
}

void COstrelPlayer::unregister()
{
    // A second call does nothing. The next setPosition registers again even without a move, as the
    // distance test applies to registered players.
    if (!m_registered)
        return;
    if (m_controller)
        m_controller->removeViewer(m_block, m_registeredRange, this);
    m_registered = false;
}

CVector2 COstrelPlayer::getHorizontalDirection() const
{
    // The result's second component is z: a view of (3, 7, 4) has the horizontal length 5 and
    // gives (0.6, 0.8).
    const float length = std::sqrt(m_viewDirection.x * m_viewDirection.x + m_viewDirection.z * m_viewDirection.z);
    if (length < 0.001f)
        return CVector2(1.0f, 0.0f);
    return CVector2(m_viewDirection.x / length, m_viewDirection.z / length);
}

CIntBox COstrelPlayer::getNearbyVoxelBox() const
{
    return CIntBox(m_voxel.x - 3, m_voxel.y - 5, m_voxel.z - 3, m_voxel.x + 3, m_voxel.y + 5, m_voxel.z + 3);
}

CIntRect COstrelPlayer::computeFarRect() const
{
    CVoxelStorage* storage = m_controller ? m_controller->getStorage() : nullptr;
    if (!storage)
        return CIntRect();
    const CIVector2 b = storage->positionToBigSegment(m_position);
    // With level 3 and big segment 10 the rectangle runs from 6 to 15, the maximum exclusive, so 6
    // to 14 are covered before clipping.
    const int d = std::clamp(m_controller->getViewRangeLevel(), 1, 6);
    const SBigSegmentRange range = storage->getBigSegmentRange();
    // d + 1 big segments on every side: a rectangle that reached only d - 1
    // towards positive x and z left the far view out there, and beyond the
    // loaded blocks the player looked into the sky below the horizon.
    return CIntRect(std::max(range.x0, b.x - d - 1), std::max(range.z0, b.y - d - 1),
                    std::min(range.x1, b.x + d + 2), std::min(range.z1, b.y + d + 2));
}

void COstrelPlayer::updateFarView()
{
    const CIntRect rect = computeFarRect();
    if (rect == m_farRect)
        return;
    // The new interest is counted before the old one is given up, so big segments in both
    // rectangles are not without this player's interest in between.
    m_controller->changeFarInterest(rect, 1);
    m_controller->changeFarInterest(m_farRect, -1);
    m_farRect = rect;
}
