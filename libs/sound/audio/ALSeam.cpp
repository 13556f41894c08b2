/*
 * Keeps a linked list of call sites, summing or zeroing their counters on request, and collects
 * OpenAL errors in a separate list. A site joins the call list when it is constructed, which the
 * macro does at its first call. One mutex guards the call list and another the error list, while
 * the counters are atomics bumped without a lock.
 */
#include "audio/ALSeam.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstring>
#include <mutex>

namespace orb::al {

struct ALCallSiteList {
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static ALCallSite*& head()
    {
        static ALCallSite* h = nullptr;
        return h;
    }
};

namespace {
std::atomic<bool> g_checks{false};
std::mutex g_errorMutex;
std::vector<std::string>& errors()
{
    static std::vector<std::string> e;
    return e;
}

const char* errorName(ALenum e)
{
    switch (e) {
    case AL_INVALID_NAME: return "AL_INVALID_NAME";
    case AL_INVALID_ENUM: return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE: return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION: return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY: return "AL_OUT_OF_MEMORY";
    default: return "AL error";
    }
}
} // namespace

// The prefix decides the kind: "alcOpenDevice" is a device call, "alGenBuffers" is not.
ALCallSite::ALCallSite(const char* name) : m_name(name), m_device(std::strncmp(name, "alc", 3) == 0)
{
    std::lock_guard<std::mutex> lock(ALCallSiteList::mutex());
    m_next = ALCallSiteList::head();
    ALCallSiteList::head() = this;
}

uint64_t alCallCount(std::string_view name)
{
    std::lock_guard<std::mutex> lock(ALCallSiteList::mutex());
    uint64_t n = 0;
    // Sites sharing a name are added up, since each place in the source that makes the call has
    // its own node.
    for (ALCallSite* s = ALCallSiteList::head(); s; s = s->m_next)
        if (name.empty() ? !s->isDeviceCall() : name == s->name())
            n += s->count();
    return n;
}

void resetALCallCounts()
{
    std::lock_guard<std::mutex> lock(ALCallSiteList::mutex());
    for (ALCallSite* s = ALCallSiteList::head(); s; s = s->m_next)
        s->m_count.store(0, std::memory_order_relaxed);
}

void setALErrorChecks(bool on) { g_checks = on; }
bool alErrorChecks() { return g_checks; }

std::vector<std::string> takeALErrors()
{
    std::lock_guard<std::mutex> lock(g_errorMutex);
    std::vector<std::string> out;
    out.swap(errors());
    return out;
}

// The two OpenAL queries here bypass ORB_AL: a wrapped alGetError would come back into this
// function without end.
void afterALCall(const ALCallSite& site)
{
    if (!g_checks || site.isDeviceCall() || !alcGetCurrentContext())
        return;
    const ALenum e = alGetError();
    if (e == AL_NO_ERROR)
        return;
    std::lock_guard<std::mutex> lock(g_errorMutex);
    errors().push_back(std::string(site.name()) + ": " + errorName(e));
}

} // namespace orb::al
