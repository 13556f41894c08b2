// The shares of one shadow map's redraw spread over frames, and what each of
// the map's casters drew into it.
//
// A map due whole may be drawn a share of its casters a frame. Each pass of
// the map (whole, or one share) tells the table what every caster it drew
// handed to the canvas; the first share of a spread plans the shares from
// what the casters drew the last time the map was drawn complete, so that
// each share draws about the same. A caster stays in its share until the
// spread ends, and one first met in a later share is drawn in that share:
// every caster of the map is drawn once in a spread. A caster larger than a
// share stays one draw in a share of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CasterShares {
public:
    // On (the default), shares are planned by what the casters drew; off,
    // a caster's share is a mix of its address (how many it drew does not
    // count), to compare with. For every map of the process.
    static void setWeighed(bool on);
    static bool isWeighed();
    // The share of a caster by its address alone.
    static int32_t shareByAddress(const void* caster, int32_t shares);

    // A pass of the map begins: share of shares, (0, 1) the whole map.
    // Share 0 of more begins a spread (one left unfinished is dropped).
    void beginPass(int32_t share, int32_t shares);
    // True when the pass needs the casters it collected (planShares) before
    // asking draws.
    bool needsPlan() const { return m_shares > 1 && !m_planned; }
    // Plans the spread's shares over the casters the first share collected.
    void planShares(const std::vector<const void*>& casters);
    // Whether this pass draws the caster.
    bool draws(const void* caster);
    // What the pass's draw of the caster handed to the canvas (vertices or
    // indices).
    void noteDrawn(const void* caster, uint64_t elements);
    // The pass ends. After a whole pass or a spread's last share, what the
    // casters drew is what the next spread plans with.
    void endPass();
    // Drops a spread left unfinished.
    void cancel();

    int32_t share() const { return m_share; }
    int32_t shares() const { return m_shares; }
    // The share planned for a caster in the spread that runs, -1 if none.
    int32_t plannedShare(const void* caster) const;
    // What the caster drew in the map's last complete draw (0 if unknown).
    uint64_t lastDrawn(const void* caster) const;

private:
    std::unordered_map<const void*, uint64_t> m_lastDrawn;
    std::unordered_map<const void*, uint64_t> m_drawing;
    std::unordered_map<const void*, int32_t> m_plan;
    int32_t m_share = 0;
    int32_t m_shares = 1;
    bool m_planned = false;
    bool m_inPass = false;
};
