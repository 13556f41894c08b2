/*
 * Keeps a linked list of the call sites and answers questions about calls by walking it and adding
 * up the counters of the sites whose names match. A site joins the list in its constructor, when
 * its ORB_GL expression first runs, and then counts through an atomic without the lock. One mutex
 * guards the list itself, both for joining and for walking. The file also holds the draw watch
 * pointer and the element count behind the header's inline functions.
 */
#include "gl/GLApi.h"

#include <cstring>
#include <mutex>

namespace orb::gl {

struct GLCallSiteList {
    std::mutex lock;
    GLCallSite* head = nullptr;

    static GLCallSiteList& get()
    {
        // Built on first use, so the list exists before a site joins it, whatever the order of
        // static initialisation.
        static GLCallSiteList list;
        return list;
    }
    template <class F> void each(F&& f)
    {
        // The mutex is not recursive and stays held while f runs. If f reached an ORB_GL
        // expression for the first time, the new site's constructor would wait for this lock
        // forever.
        std::lock_guard<std::mutex> guard(lock);
        for (GLCallSite* s = head; s; s = s->m_next)
            f(*s);
    }
};

GLCallSite::GLCallSite(const char* name) : m_name(name)
{
    GLCallSiteList& list = GLCallSiteList::get();
    std::lock_guard<std::mutex> guard(list.lock);
    m_next = list.head;
    list.head = this;
}

uint64_t glCallCount(std::string_view name)
{
    uint64_t total = 0;
    GLCallSiteList::get().each([&](GLCallSite& s) {
        if (name.empty() || name == s.name())
            total += s.count();
    });
    return total;
}

static bool isDrawCall(std::string_view name)
{
    return name == "glDrawArrays" || name == "glDrawElements" || name == "glDrawRangeElements" ||
           name.starts_with("glMultiDraw");
}

uint64_t glDrawCallCount()
{
    uint64_t total = 0;
    GLCallSiteList::get().each([&](GLCallSite& s) {
        if (isDrawCall(s.name()))
            total += s.count();
    });
    return total;
}

bool isStateChangeCall(std::string_view name)
{
    // Matching is by prefix: "glBind" covers glBindTexture too, while "glClearColor" is spelled
    // out so that glClear itself does not count.
    static constexpr std::string_view prefixes[] = {
        "glEnable", "glDisable", "glBind", "glUseProgram", "glUniform", "glBlend", "glDepthFunc", "glDepthMask",
        "glDepthRange", "glColorMask", "glStencil", "glCullFace", "glFrontFace", "glAlphaFunc", "glPolygonOffset",
        "glPolygonMode", "glShadeModel", "glLineWidth", "glPointSize", "glTexEnv", "glTexGen", "glTexParameter",
        "glActiveTexture", "glClientActiveTexture", "glFog", "glLight", "glMaterial", "glColorMaterial",
        "glColor", "glNormal3", "glMultiTexCoord", "glClipPlane", "glViewport", "glScissor", "glDrawBuffer", "glReadBuffer",
        "glFramebuffer", "glMatrixMode", "glLoadMatrix", "glMultMatrix", "glLoadIdentity", "glPushMatrix",
        "glPopMatrix", "glTranslate", "glRotate", "glScale", "glOrtho", "glFrustum", "gluOrtho2D",
        "gluPerspective", "glPushAttrib", "glPopAttrib", "glPushClientAttrib", "glPopClientAttrib",
        "glVertexPointer", "glNormalPointer", "glColorPointer", "glSecondaryColorPointer", "glTexCoordPointer",
        "glVertexAttribPointer", "glClearColor", "glClearDepth", "glClearStencil"};
    for (std::string_view p : prefixes)
        if (name.starts_with(p))
            return true;
    return false;
}

uint64_t glStateChangeCount()
{
    uint64_t total = 0;
    GLCallSiteList::get().each([&](GLCallSite& s) {
        if (isStateChangeCall(s.name()))
            total += s.count();
    });
    return total;
}

std::vector<std::pair<std::string, uint64_t>> glCallCountsByName()
{
    std::vector<std::pair<std::string, uint64_t>> counts;
    GLCallSiteList::get().each([&](GLCallSite& s) {
        // Compares name texts, so two glEnable sites with 3 and 4 calls give one entry of 7.
        for (auto& e : counts)
            if (e.first == s.name()) {
                e.second += s.count();
                return;
            }
        counts.emplace_back(s.name(), s.count());
    });
    return counts;
}

namespace detail {
// Not owned: a watch must be taken out with setGLDrawWatch(nullptr) before it is destroyed.
GLDrawWatch* drawWatch = nullptr;
uint64_t elementsDrawn = 0;
}

void resetGLCallCounts()
{
    // The sites stay listed and just their counts drop. A GLCallCounter subtracts unsigned start
    // values taken earlier, so restart it after a reset.
    GLCallSiteList::get().each([](GLCallSite& s) { s.m_count.store(0, std::memory_order_relaxed); });
}

void GLCallCounter::restart()
{
    m_total = glCallCount();
    m_draws = glDrawCallCount();
    m_start = glCallCountsByName();
}

uint64_t GLCallCounter::startOf(std::string_view name) const
{
    for (const auto& e : m_start)
        if (e.first == name)
            return e.second;
    return 0; // the function had no call site yet when the counter started
}

std::vector<std::string> takeGLErrors()
{
    std::vector<std::string> errors;
    for (int guard = 0; guard < 32; ++guard) { // a lost context may report errors forever
        const GLenum e = ORB_GL(glGetError)();
        if (e == GL_NO_ERROR)
            break;
        switch (e) {
        case GL_INVALID_ENUM: errors.emplace_back("GL_INVALID_ENUM"); break;
        case GL_INVALID_VALUE: errors.emplace_back("GL_INVALID_VALUE"); break;
        case GL_INVALID_OPERATION: errors.emplace_back("GL_INVALID_OPERATION"); break;
        case GL_STACK_OVERFLOW: errors.emplace_back("GL_STACK_OVERFLOW"); break;
        case GL_STACK_UNDERFLOW: errors.emplace_back("GL_STACK_UNDERFLOW"); break;
        case GL_OUT_OF_MEMORY: errors.emplace_back("GL_OUT_OF_MEMORY"); break;
        case GL_INVALID_FRAMEBUFFER_OPERATION: errors.emplace_back("GL_INVALID_FRAMEBUFFER_OPERATION"); break;
        // Other codes appear in decimal, for example "GL error 1287".
        default: errors.emplace_back("GL error " + std::to_string(e)); break;
        }
    }
    return errors;
}

} // namespace orb::gl
