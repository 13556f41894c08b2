// Fuzz target: a material in its document form (CMaterial::xread), from XML
// text or a binary node document. A material that reads is written again
// (CMaterial::xwrite) into a binary node document and read back: every
// colour, the shininess and the textures come back as they were. Values the
// node getters cannot convert arrive as their exceptions, never as a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "io/BinaryDocument.h"

namespace {

bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

bool same(const CVector4& a, const CVector4& b) { return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z) && same(a.w, b.w); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qel_refptr<CXDocument> document = fuzzNodeDocument("material.xdoc", data, size);
    if (!document || !document->getRoot())
        return 0;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* m = engine->createMaterial();
    if (!fuzzGuarded([&] { m->xread(document->getRoot(), nullptr); }))
        return 0;

    qel_refptr<CXQelDocument> out(new CXQelDocument());
    m->xwrite(out->getRoot(), nullptr);
    CMaterial* back = engine->createMaterial();
    if (!fuzzGuarded([&] { back->xread(out->getRoot(), nullptr); }))
        __builtin_trap();
    const CVector4Class* a[5] = {&m->colour, &m->colour2, &m->colour3, &m->colour4, &m->colour5};
    const CVector4Class* b[5] = {&back->colour, &back->colour2, &back->colour3, &back->colour4, &back->colour5};
    for (int i = 0; i < 5; ++i)
        if (!same(a[i]->getValue(), b[i]->getValue()))
            __builtin_trap();
    if (!same(m->shininess.getValue(), back->shininess.getValue()) || m->getTextureCount() != back->getTextureCount()
        || std::memcmp(&m->getId(), &back->getId(), sizeof(SCode)) != 0)
        __builtin_trap();
    for (int i = 0; i < m->getTextureCount(); ++i) {
        CSimpleTexture* t = m->getTexture(i);
        CSimpleTexture* u = back->getTexture(i);
        if (!t || !u || !t->name.equals(u->name) || !t->fileName.equals(u->fileName) || !same(t->height, u->height)
            || t->wrapS != u->wrapS || t->wrapT != u->wrapT || t->format != u->format)
            __builtin_trap();
    }
    return 0;
}
