// Deferred vertex blasters: collections whose geometry (a list of
// VertexBlasters) is built by a callback when first drawn or touched, and
// dropped again when the process-wide total of resident geometry is over the
// budget and the blaster has not been used for the idle time (both set by
// the program: setBudget). The bounding box is known without the geometry.
//
// The controller keeps every resident blaster in one list, most recently used
// first; trimming walks from the least recently used end and stops at the
// first blaster still in use. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "text/QelString.h"
#include "engine/VertexCollection.h"

class DeferredVertexBlaster;

using DeferredVertexBlasterParts = std::vector<qel_refptr<VertexBlaster>>;

class DeferredVertexBlaster_Callback : public ReferenceQelOB {
public:
    // A text that names the geometry for diagnostics.
    virtual CQelString describe() = 0;
    // Appends the built collections to parts. If it throws, nothing it
    // appended is kept.
    virtual void rebuild(DeferredVertexBlaster* blaster, DeferredVertexBlasterParts& parts) = 0;
    // False while what rebuild reads is not at hand (a source kept packed):
    // rebuild would have to make it first.
    virtual bool isSourceReady() { return true; }
    // Rebuild would build the geometry now, making its source first if it is
    // not at hand (false: it could not, and would build nothing).
    virtual bool canRebuildAtOnce() { return isSourceReady(); }
    // The owner will (true) or will not (false) draw the geometry soon: a
    // source kept packed is unpacked ahead of the draw, or may be packed.
    virtual void wantSource(bool /*wanted*/) {}
    // The geometry is dropped while its owner may still draw it (over the
    // budget): what rebuild reads must stay at hand, or be made at once by
    // the next rebuild, so that the owner finds it ready (isSourceReady)
    // and draws nothing else in its place.
    virtual void geometryDropped() {}
};

// Resident geometry above this many bytes is trimmed (unless the program
// sets another budget).
inline constexpr int64_t kDeferredGeometryBudget = 262144000;
// Only geometry unused for longer than this (seconds) is evicted (unless
// the program sets another idle time).
inline constexpr double kDeferredIdleSeconds = 30.0;

class DeferredVertexBlaster : public VertexCollection {
public:
    DeferredVertexBlaster(const CBox& box, DeferredVertexBlaster_Callback* callback);
    ~DeferredVertexBlaster() override;

    bool setVertices(int, int, const void*) override { return false; }
    bool setIndices(int, int, const uint32_t*) override { return false; }
    bool setIndicesPaged(int, int, const PagedIndexArray&) override { return false; }
    int getTriangleCount() override;
    void draw(int mode, double time) override;
    void getBoundingBox(CBox& box) override { box = m_boundingBox; }

    // Makes the blaster resident and most recently used, without drawing.
    virtual void touch(int mode, double time);
    // Builds the parts and lists the blaster; an exception from the callback
    // passes on and leaves the blaster as it was.
    virtual void restore(double time);
    // Drops the parts and leaves the list.
    virtual void evict();

    bool isResident() const { return m_resident; }
    // Drawing now builds nothing, or builds from a source at hand.
    bool isReadyToDraw() const override { return m_resident || !m_callback || m_callback->isSourceReady(); }
    bool canDrawAtOnce() const override { return m_resident || !m_callback || m_callback->canRebuildAtOnce(); }
    bool isBuilt() const override { return m_resident || !m_callback; }
    bool isListed() const { return m_inList; }
    double getLastUse() const { return m_lastUse; }
    const DeferredVertexBlasterParts& getParts() const { return m_parts; }
    DeferredVertexBlaster_Callback* getCallback() const { return m_callback.get(); }
    int64_t getPartsByteSize() const;

private:
    friend class DeferredVertexBlaster_Controller;

    qel_refptr<DeferredVertexBlaster_Callback> m_callback;
    DeferredVertexBlasterParts m_parts;
    double m_lastUse = 0.0;
    bool m_resident = false;
    DeferredVertexBlaster* m_next = nullptr; // toward the least recently used
    DeferredVertexBlaster* m_prev = nullptr; // toward the most recently used
    bool m_inList = false;
};

class DeferredVertexBlaster_Controller : public ReferenceQelOB {
public:
    // The process-wide controller, made on first use.
    static DeferredVertexBlaster_Controller& instance();

    // Evicts least recently used blasters idle for more than the idle time
    // while the total is over the budget (their callbacks told first:
    // geometryDropped).
    void trim(double time);
    // The budget and idle time trim keeps to (the defaults above until set).
    void setBudget(int64_t bytes, double idleSeconds);
    // The view jumped (a teleport's area loaded): in the next frame, the
    // one whose first trim comes next, every blaster that frame has not
    // used counts as idle, so over the budget only what it draws stays
    // and the place left does not hold its geometry beside the new one's.
    // Frames after it keep to the idle time again.
    void keepOnlyNextFrame() { m_keepOnlyNext = true; }
    bool isKeepingOnlyNextFrame() const { return m_keepOnlyNext || m_onlyFrameTime >= 0.0; }
    int64_t getBudget() const { return m_budget; }
    double getIdleSeconds() const { return m_idleSeconds; }

    void addResident(DeferredVertexBlaster* blaster);
    void removeResident(DeferredVertexBlaster* blaster);
    void moveToHead(DeferredVertexBlaster* blaster);

    int64_t getTotalBytes() const { return m_totalBytes; }
    int getCount() const { return m_count; }
    DeferredVertexBlaster* getHead() const { return m_head; }
    DeferredVertexBlaster* getTail() const { return m_tail; }
    // Idle-time comparisons made by trimming since the last reset (for the
    // cost of a frame).
    int64_t getTrimComparisons() const { return m_trimComparisons; }
    void resetTrimComparisons() { m_trimComparisons = 0; }
    // Since the process began: the bytes and blasters built (restore), and
    // those evicted by trim (the memory report's figures).
    int64_t getBuiltBytes() const { return m_builtBytes; }
    int64_t getBuiltCount() const { return m_builtCount; }
    int64_t getTrimmedBytes() const { return m_trimmedBytes; }
    int64_t getTrimmedCount() const { return m_trimmedCount; }

private:
    friend class DeferredVertexBlaster;
    DeferredVertexBlaster_Controller() = default;
    void link(DeferredVertexBlaster* blaster);
    void unlink(DeferredVertexBlaster* blaster);

    int64_t m_totalBytes = 0;
    DeferredVertexBlaster* m_head = nullptr;
    DeferredVertexBlaster* m_tail = nullptr;
    int m_count = 0;
    int64_t m_trimComparisons = 0;
    int64_t m_budget = kDeferredGeometryBudget;
    double m_idleSeconds = kDeferredIdleSeconds;
    bool m_keepOnlyNext = false;
    // The time of the frame that keeps only what it uses (-1: none).
    double m_onlyFrameTime = -1.0;
    int64_t m_builtBytes = 0;
    int64_t m_builtCount = 0;
    int64_t m_trimmedBytes = 0;
    int64_t m_trimmedCount = 0;
};
