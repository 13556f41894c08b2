// The one seam through which the OpenAL back end calls OpenAL.
//
// Every call is written ORB_AL(alName)(arguments). Each call site counts its
// calls, so tests can ask how many calls of a name a piece of code made (for
// example none at all while the engine has no context). With error checks on
// (the tests turn them on), every al call made while a context is current is
// followed by alGetError, and what it reports is kept with the call's name
// for takeALErrors. alc calls are counted apart and never checked.
//
// This header is light; the OpenAL declarations themselves are included only
// by the back end's sources.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orb::al {

// Calls of one function since the last reset; with an empty name, the calls
// of every al function (alc functions not included).
uint64_t alCallCount(std::string_view name = {});

class ALCallSite {
public:
    explicit ALCallSite(const char* name);
    void hit() noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }
    const char* name() const noexcept { return m_name; }
    uint64_t count() const noexcept { return m_count.load(std::memory_order_relaxed); }
    bool isDeviceCall() const noexcept { return m_device; }

private:
    friend void resetALCallCounts();
    friend uint64_t alCallCount(std::string_view name);
    friend struct ALCallSiteList;
    const char* m_name;
    bool m_device;
    std::atomic<uint64_t> m_count{0};
    ALCallSite* m_next = nullptr;
};

void resetALCallCounts();

void setALErrorChecks(bool on);
bool alErrorChecks();
// The errors found since the last call, as "alName: AL_INVALID_VALUE".
std::vector<std::string> takeALErrors();
// Runs after each call of the site.
void afterALCall(const ALCallSite& site);

template <class F>
struct ALCall {
    ALCallSite& site;
    F* fn;
    template <class... A>
    auto operator()(A&&... args) const
    {
        site.hit();
        if constexpr (std::is_void_v<decltype(fn(std::forward<A>(args)...))>) {
            fn(std::forward<A>(args)...);
            afterALCall(site);
        } else {
            auto result = fn(std::forward<A>(args)...);
            afterALCall(site);
            return result;
        }
    }
};

} // namespace orb::al

#define ORB_AL(fn)                                                                                            \
    (::orb::al::ALCall<std::remove_pointer_t<std::decay_t<decltype(fn)>>>{                                   \
        []() -> ::orb::al::ALCallSite& { static ::orb::al::ALCallSite site_(#fn); return site_; }(), &fn})
