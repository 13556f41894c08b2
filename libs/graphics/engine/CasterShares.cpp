#include "engine/CasterShares.h"

#include <algorithm>
#include <numeric>

namespace {
bool g_weighed = true;
} // namespace

void CasterShares::setWeighed(bool on) { g_weighed = on; }

bool CasterShares::isWeighed() { return g_weighed; }

int32_t CasterShares::shareByAddress(const void* caster, int32_t shares)
{
    if (shares <= 1)
        return 0;
    uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(caster));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<int32_t>(h % static_cast<uint64_t>(shares));
}

void CasterShares::beginPass(int32_t share, int32_t shares)
{
    shares = std::max(shares, 1);
    share = std::clamp(share, 0, shares - 1);
    if (shares == 1 || share == 0 || shares != m_shares)
        cancel();
    m_share = share;
    m_shares = shares;
    m_inPass = true;
}

void CasterShares::planShares(const std::vector<const void*>& casters)
{
    m_planned = true;
    if (!g_weighed)
        return; // draws asks the address
    // The casters' weights: what each drew last time; one not drawn then
    // weighs what the known ones weigh on average.
    uint64_t known = 0, knownSum = 0;
    std::vector<uint64_t> weight(casters.size(), 0);
    std::vector<bool> isKnown(casters.size(), false);
    for (size_t i = 0; i < casters.size(); ++i) {
        const auto it = m_lastDrawn.find(casters[i]);
        if (it == m_lastDrawn.end())
            continue;
        weight[i] = it->second;
        isKnown[i] = true;
        ++known;
        knownSum += it->second;
    }
    const uint64_t unknownWeight = known ? knownSum / known : 1;
    for (size_t i = 0; i < casters.size(); ++i)
        if (!isKnown[i])
            weight[i] = unknownWeight;
    // Heaviest first, each into the share that holds the least so far (the
    // one with fewer casters among equals): no share ends more than one
    // caster above an even part.
    std::vector<size_t> order(casters.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return weight[a] > weight[b]; });
    // Planned only now, after shares of the spread went by unplanned (a
    // pass that drew nothing): the casters go to the shares still to come.
    const size_t first = size_t(m_share);
    std::vector<uint64_t> load(size_t(m_shares), 0);
    std::vector<uint32_t> count(size_t(m_shares), 0);
    for (size_t i : order) {
        if (m_plan.count(casters[i]))
            continue; // collected twice: one share
        size_t best = first;
        for (size_t s = first + 1; s < load.size(); ++s)
            if (load[s] < load[best] || (load[s] == load[best] && count[s] < count[best]))
                best = s;
        load[best] += weight[i];
        ++count[best];
        m_plan.emplace(casters[i], int32_t(best));
    }
}

bool CasterShares::draws(const void* caster)
{
    if (m_shares <= 1)
        return true;
    if (!g_weighed)
        return shareByAddress(caster, m_shares) == m_share;
    // A caster first met after the plan (it came into the view, or was
    // made, meanwhile) is drawn now, in this share.
    const auto [it, added] = m_plan.emplace(caster, m_share);
    return it->second == m_share;
}

void CasterShares::noteDrawn(const void* caster, uint64_t elements)
{
    if (m_inPass)
        m_drawing[caster] += elements;
}

void CasterShares::endPass()
{
    if (!m_inPass)
        return;
    m_inPass = false;
    if (m_share + 1 < m_shares)
        return;
    m_lastDrawn.swap(m_drawing);
    m_drawing.clear();
    m_plan.clear();
    m_planned = false;
    m_share = 0;
    m_shares = 1;
}

void CasterShares::cancel()
{
    m_drawing.clear();
    m_plan.clear();
    m_planned = false;
    m_inPass = false;
    m_share = 0;
    m_shares = 1;
}

int32_t CasterShares::plannedShare(const void* caster) const
{
    const auto it = m_plan.find(caster);
    return it == m_plan.end() ? -1 : it->second;
}

uint64_t CasterShares::lastDrawn(const void* caster) const
{
    const auto it = m_lastDrawn.find(caster);
    return it == m_lastDrawn.end() ? 0 : it->second;
}
