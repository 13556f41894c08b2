// Fuzz target: model descriptions from outside bytes. The first byte chooses
// the document kind (even: binary node document, odd: XML text); the rest is
// the document. A document that loads is read through the object archive;
// when it gives a model description, the tree is walked (children, material
// substitutions, a controller's Mesh) and written again, and a model tree is
// built from it without a world (no scene, no data callback). A
// document must give a description or a result code, never a crash, a
// reference cycle or a leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "description/ModelDescription.h"
#include "io/BinaryDocument.h"
#include "io/MemoryStream.h"
#include "io/ObjectArchive.h"
#include "io/XmlDocument.h"
#include "scenegraph/AdvancedModel.h"

namespace {

void walk(CAdvBaseMesh* mesh, int depth)
{
    if (!mesh || depth > 64)
        return;
    (void)mesh->getName();
    (void)mesh->reaches(nullptr);
    for (int i = 0; i < mesh->getMaterialReplaceCount(); ++i)
        if (CAdvMaterialReplace* r = mesh->getMaterialReplace(i))
            (void)r->getMaterial_Old_InternName().length();
    for (int i = 0; i < mesh->getChildrenCount(); ++i)
        walk(mesh->getChildren(i), depth + 1);
    if (auto* controller = dynamic_cast<CAdvancedMeshController*>(mesh))
        walk(controller->getMesh(), depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        qelSetLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const bool xml = (data[0] & 1) != 0;
    qel_refptr<CXDocument> document;
    if (xml) {
        auto* doc = new CXMLDocument();
        document = doc;
        if (doc->loadFromText(std::string(reinterpret_cast<const char*>(data + 1), size - 1)) != 0)
            return 0;
    } else {
        auto* doc = new CXQelDocument();
        document = doc;
        CMemoryStream stream;
        stream.write(data + 1, static_cast<int>(size - 1));
        stream.seek(0, 0);
        if (doc->loadFromStream(&stream) != 0)
            return 0;
    }
    CQelOB* loaded = nullptr;
    if (loadObjectFromNode(document->getRoot(), nullptr, &loaded) != 0 || !loaded)
        return 0;
    auto* counted = dynamic_cast<ReferenceQelOB*>(loaded);
    if (!counted) {
        delete loaded;
        return 0;
    }
    qel_refptr<ReferenceQelOB> hold(counted);
    auto* mesh = dynamic_cast<CAdvBaseMesh*>(loaded);
    if (!mesh)
        return 0;
    walk(mesh, 0);

    CXQelDocument again;
    saveObjectToNode(again.getRoot(), mesh);

    // Built as the root model of a controller, without a scene or data.
    qel_refptr<CAdvancedMeshController> controller(new CAdvancedMeshController());
    controller->setMesh(mesh);
    qel_refptr<CAdvInstancedMesh> built(new CAdvInstancedMesh(nullptr, nullptr, controller.get()));
    built->updateModels();
    built->setModelPropertyb(mesh->getName(), 0, false);
    built->updateModels();
    return 0;
}
