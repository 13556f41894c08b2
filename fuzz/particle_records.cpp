// Fuzz target: particle effect documents (particle descriptions, emitters,
// sub-emitters, value nodes) from outside bytes, run as effects. The first
// byte chooses the kind (even: a binary node document written to a real file
// and read through a file stream, odd: XML text); the rest is the document.
// The document is read through loadViewerFromNode (a viewer or a result code,
// never a crash); every emitter it holds becomes a source of a particle
// controller, which pre-runs, advances, moves and draws the effect through
// the scene renderer's record path (hostile "Number", life times, colours,
// pre-times, containers of other classes, null list entries, loops of
// sub-emitters). The document is written again, and the counted links it
// made are dropped so that anything left over is a real leak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/FileStream.h"
#include "io/XmlDocument.h"
#include "particles/ParticleDescription.h"
#include "viewer/ViewerArchive.h"

namespace {

class Sources : public CParticleAccess {
public:
    std::vector<CEmitter*> emitters; // held by the read context
    size_t current = 0;
    bool atEnd() override { return current >= emitters.size(); }
    int32_t getRandomSeed() override { return 17; }
    CEmitter* getEmitter() override { return atEnd() ? nullptr : emitters[current]; }
    CVector3 getPosition() override { return CVector3(1, 2, 3); }
    void next() override { ++current; }
    void reset() override { current = 0; }
};

// Checks what a renderer is handed: the drawing never sees a retired
// particle's fields, only values.
class CheckingRenderer : public CParticleRenderer {
public:
    int records = 0;
    void renderParticle(const ParticleRenderRecord& record) override
    {
        if (record.mode != 1)
            __builtin_trap();
        ++records;
    }
};

void runEffect(const std::vector<qel_refptr<ReferenceQelOB>>& objects)
{
    qel_refptr<Sources> sources(new Sources());
    for (const auto& object : objects)
        if (auto* emitter = dynamic_cast<CEmitter*>(object.get())) {
            // Pre-runs of up to 1000 s are the controller's to bound; a
            // fuzz run keeps them short.
            if (!(emitter->getPreTime() <= 0.2))
                emitter->setPreTime(0.2);
            sources->emitters.push_back(emitter);
        }
    if (sources->emitters.empty())
        return;
    qel_refptr<CParticleController> controller(new CParticleController());
    qel_refptr<CheckingRenderer> renderer(new CheckingRenderer());
    controller->setMaxParticles(64);
    controller->setAccess(sources.get());
    controller->setRenderer(renderer.get());
    controller->clearParticles();
    controller->advanceTime(0.16);
    controller->updateParticles(0.3);
    controller->renderParticles(true);
    if (controller->getParticleCount() > 64)
        __builtin_trap();
}

void dropLinks(const std::vector<qel_refptr<ReferenceQelOB>>& objects)
{
    for (const auto& object : objects) {
        if (auto* container = dynamic_cast<DataContainer*>(object.get()))
            container->rebuildProperties();
        if (auto* emitter = dynamic_cast<CEmitter*>(object.get())) {
            emitter->getParticleDescriptions()->clear();
            emitter->getSubEmitters()->clear();
        }
        if (auto* sub = dynamic_cast<CSubEmitter*>(object.get())) {
            *sub->descriptionMember() = nullptr;
            *sub->emitterMember() = nullptr;
        }
        if (auto* parent = dynamic_cast<BaseViewerContainer*>(object.get()))
            parent->getChildren()->clear();
        if (auto* viewer = dynamic_cast<BaseViewer*>(object.get()))
            viewer->setDataContainer(nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    CParticleDescription::getStaticClassDescription();
    CEmitter::getStaticClassDescription();
    CSubEmitter::getStaticClassDescription();
    CAnimationSource::getStaticClassDescription();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    qel_refptr<CXDocument> document;
    if (data[0] & 1) {
        qel_refptr<CXMLDocument> text(new CXMLDocument());
        if (text->loadFromText(std::string(reinterpret_cast<const char*>(data + 1), size - 1)) != 0)
            return 0;
        document = text.get();
    } else {
        qel_refptr<CFileStream> in = fuzzPlainFileStream("effect.bin", data + 1, size - 1);
        if (!in || in->hasError())
            return 0;
        document = new CXQelDocument();
        if (document->loadFromStream(in.get()) != 0)
            return 0;
    }

    qel_refptr<CViewerReadInfo> info(new CViewerReadInfo());
    qel_refptr<BaseViewer> viewer;
    const int code = loadViewerFromNode(document->getRoot(), &viewer, info.get());
    if ((code == 0) != (viewer.get() != nullptr))
        __builtin_trap();
    if (viewer) {
        runEffect(info->getReadObjects());
        qel_refptr<CXQelDocument> again(new CXQelDocument());
        saveViewerToNode(again->getRoot(), viewer.get());
        fuzzSavedBytes(again.get());
    }
    viewer = nullptr;
    dropLinks(info->getReadObjects());
    return 0;
}
