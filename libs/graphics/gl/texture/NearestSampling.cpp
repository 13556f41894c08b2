/*
 * Filter settings are saved per texture on construction, replaced by nearest for both
 * magnification and minification, and written back on destruction, with the caller's 2D binding
 * restored after each texture.
 */
#include "gl/texture/NearestSampling.h"

#include "gl/GLApi.h"
#include "gl/texture/GLBitmap.h"

namespace {

// Binds the bitmap's texture on the active unit, runs f on GL_TEXTURE_2D,
// and binds back what was bound there.
template <typename F>
void onTexture(CGLBitmap* bitmap, F&& f)
{
    GLint previous = 0;
    ORB_GL(glGetIntegerv)(GL_TEXTURE_BINDING_2D, &previous);
    // Bound before f runs, since a first bind creates the texture whose parameters f reads or
    // sets.
    bitmap->bind();
    f();
    ORB_GL(glBindTexture)(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

} // namespace

CNearestSampling::CNearestSampling(std::initializer_list<CQelBitmap*> bitmaps)
{
    for (CQelBitmap* b : bitmaps) {
        CGLBitmap* bitmap = dynamic_cast<CGLBitmap*>(b);
        // A null pointer in the list fails the cast too and is skipped.
        if (!bitmap || !bitmap->getTextureObject() || bitmap->getTextureTarget() != GL_TEXTURE_2D)
            continue;
        SEntry entry{bitmap, GL_LINEAR, GL_LINEAR};
        onTexture(bitmap, [&entry] {
            ORB_GL(glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &entry.magnification);
            ORB_GL(glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &entry.minification);
            ORB_GL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            ORB_GL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        });
        // Holds a plain pointer, so the bitmap must outlive this object.
        m_entries.push_back(entry);
    }
}

CNearestSampling::~CNearestSampling()
{
    // Filters belong to the texture, not the unit, so a different unit may be active by now.
    for (const SEntry& entry : m_entries)
        onTexture(entry.bitmap, [&entry] {
            ORB_GL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, entry.magnification);
            ORB_GL(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, entry.minification);
        });
}
