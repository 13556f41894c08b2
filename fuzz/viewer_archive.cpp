// Fuzz target: viewer documents from outside bytes. The first byte chooses
// the document kind (even: binary node document, odd: XML text); the rest is
// the document. A document that loads is read as a viewer graph through
// loadViewerFromNode, which must give a viewer or a result code, never a
// crash. Every container that was read is then evaluated in one calculation
// pass under an animation context, the viewer is written again, and the
// counted links the document made (an object may legitimately hold itself,
// such as a viewer whose property names it) are dropped, so that anything
// left over at the end is a real leak.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "animation/ValueGenerators.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/XmlDocument.h"
#include "viewer/Properties.h"
#include "viewer/ReferenceCollections.h"
#include "viewer/ViewerArchive.h"

namespace {

// A class with every property kind, under the name the seeds use.
ClassDescription* fuzzNodeClass()
{
    static ClassDescription* c = nullptr;
    if (c)
        return c;
    c = new ClassDescription(CQelString(u"FuzzViewerNode"), nullptr);
    auto add = [](BasePropertyDescription* d, const char16_t* name) {
        d->m_name = CQelString(name);
        d->getOwnerClass()->addProperty(d);
        return d;
    };
    add(new PropertyDescription<float>(c), u"in");
    BasePropertyDescription* out = add(new PropertyDescription<float>(c), u"out");
    out->setCalculateFunction([](BaseViewer*, DataContainer* container, int, bool, CalcContext* context) {
        auto* in = dynamic_cast<Property<float>*>(container->getProperty(0));
        auto* result = dynamic_cast<Property<float>*>(container->getProperty(1));
        if (in && result)
            result->setValue(container->getValue<float>(0, context) * 0.5f);
    });
    add(new PropertyDescription<int>(c), u"count")->m_recordsUndo = true;
    add(new PropertyDescription<bool>(c), u"flag");
    add(new PropertyDescription<CVector2>(c), u"v2");
    add(new PropertyDescription<CVector3>(c), u"v3")->m_recordsUndo = true;
    add(new PropertyDescription<CVector4>(c), u"v4");
    add(new ClassPropertyDescription(c), u"object");
    add(new ReferencePropertyDescription(c), u"viewer")->m_recordsUndo = true;
    add(new StickyPropertyDescription(c), u"sticky");
    auto* element = new ClassDescription(c, CQelString(u"FuzzViewerLink"));
    add(new PropertyDescription<float>(element), u"weight");
    auto* links = new ReferenceVectorDescription(c);
    links->setElementClass(element);
    add(links, u"links");
    auto* undoLinks = new ReferenceVectorDescription(c);
    undoLinks->m_recordsUndo = true;
    add(undoLinks, u"undolinks");
    auto* map = new ReferenceVectorDescription(c);
    map->setMap(true);
    map->setElementClass(element);
    add(map, u"map");
    return c;
}

template <class T>
void evaluate(DataContainer* container, int index, CalcContext* context)
{
    if (dynamic_cast<Property<T>*>(container->getProperty(index)))
        container->getValue<T>(index, context);
}

template <class T>
void readGenerator(ReferenceQelOB* object, CalcContext* context)
{
    if (auto* generator = dynamic_cast<CValueGenerator<T>*>(object))
        generator->getValue(context);
}

void evaluateAll(const std::vector<qel_refptr<ReferenceQelOB>>& objects)
{
    CAnimationContext animation;
    animation.time = 0.5;
    CalcContext context;
    context.setContext(&animation);
    context.startPass();
    for (const auto& object : objects) {
        try {
            readGenerator<float>(object.get(), &context);
            readGenerator<int>(object.get(), &context);
            readGenerator<bool>(object.get(), &context);
            readGenerator<CVector2>(object.get(), &context);
            readGenerator<CVector3>(object.get(), &context);
            readGenerator<CVector4>(object.get(), &context);
        } catch (const std::exception&) {
        }
        auto* container = dynamic_cast<DataContainer*>(object.get());
        if (!container)
            continue;
        for (int i = 0; i < container->getPropertyCount(); ++i) {
            if (!container->getProperty(i))
                continue;
            try {
                evaluate<float>(container, i, &context);
                evaluate<int>(container, i, &context);
                evaluate<bool>(container, i, &context);
                evaluate<CVector2>(container, i, &context);
                evaluate<CVector3>(container, i, &context);
                evaluate<CVector4>(container, i, &context);
            } catch (const std::exception&) {
                // Connected properties of different value types: refused.
            }
        }
    }
}

void dropLinks(const std::vector<qel_refptr<ReferenceQelOB>>& objects)
{
    for (const auto& object : objects) {
        if (auto* container = dynamic_cast<DataContainer*>(object.get()))
            container->rebuildProperties();
        if (auto* parent = dynamic_cast<BaseViewerContainer*>(object.get()))
            parent->getChildren()->clear();
        if (auto* viewer = dynamic_cast<BaseViewer*>(object.get()))
            viewer->setDataContainer(nullptr);
        if (auto* part = dynamic_cast<CAnimationSubPart*>(object.get()))
            part->Data = nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qelSetLogSink([](std::string_view) {});
    initValueGeneratorDescriptions();
    fuzzNodeClass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool xml = (data[0] & 1) != 0;
    qel_refptr<CXDocument> document;
    if (xml) {
        qel_refptr<CXMLDocument> text(new CXMLDocument());
        if (text->loadFromText(std::string(reinterpret_cast<const char*>(data + 1), size - 1)) != 0)
            return 0;
        document = text.get();
    } else {
        std::vector<uint8_t> bytes(data + 1, data + size);
        qel_refptr<CMemoryStream> in(new CMemoryStream(bytes.data(), static_cast<int>(bytes.size()), false));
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
        evaluateAll(info->getReadObjects());
        qel_refptr<CXQelDocument> again(new CXQelDocument());
        saveViewerToNode(again->getRoot(), viewer.get());
        qel_refptr<CMemoryStream> out(new CMemoryStream());
        again->saveToStream(out.get());
    }
    viewer = nullptr;
    dropLinks(info->getReadObjects());
    return 0;
}
