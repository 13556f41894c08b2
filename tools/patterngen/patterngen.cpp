// patterngen: writes the sub-models of the shipped building patterns.
//
//   patterngen <game folder>
//
// writes "patterns/ruins.xqel" below the game folder from the table of
// PatternModels.h, through a temporary file beside it; the same table
// gives the same bytes on every run.
#include "PatternModels.h"
#include "common/ToolArguments.h"

#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "text/TextConvert.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char* const kUsage =
    "usage: patterngen <game folder>\n"
    "Writes the sub-models of the shipped building patterns (patterns/ruins.xqel)\n"
    "below the game folder.\n";

CVector3 vec(const patterngen::Vec& v)
{
    return CVector3(v.x, v.y, v.z);
}

// Adds one child node per element to parent, in list order, and calls itself for nested choices,
// so the node tree mirrors the nesting of the table. An empty list adds nothing.
void writeElements(CXNode* parent, const std::vector<patterngen::Element>& elements)
{
    using Kind = patterngen::Element::Kind;
    for (const patterngen::Element& e : elements) {
        CXNode* node = parent->addNode(fromUtf8(patterngen::kindName(e.kind)));
        node->setPropVector(u"boundmin", vec(e.boundMin));
        node->setPropVector(u"boundmax", vec(e.boundMax));
        switch (e.kind) {
        case Kind::box:
            node->setPropString(u"blocktype", fromUtf8(e.blockType));
            break;
        // The braces give bytes its own scope; without them the later case labels would jump over
        // its initialisation, which C++ rejects.
        case Kind::mesh: {
            node->setPropString(u"blocktype", fromUtf8(e.blockType));
            node->setPropVector(u"intmin", CVector3(0, 0, 0));
            // The column counts become the upper corner with y left at 0: 4 by 6 columns give
            // intmin (0, 0, 0) and intmax (4, 0, 6).
            node->setPropVector(u"intmax", CVector3(float(e.columnsX), 0, float(e.columnsZ)));
            const std::vector<uint8_t> bytes = patterngen::encodeMesh(e);
            node->setPropBinary(u"meshdata", bytes.data(), int(bytes.size()));
            break;
        }
        case Kind::reference:
            node->setPropString(u"target", fromUtf8(e.target));
            break;
        case Kind::alternatives:
            // Each choice gets its own OrElement node, which keeps the choices apart: choices of 3
            // and 1 elements give two OrElement nodes with 3 and 1 children. An empty choice still
            // leaves an empty OrElement.
            for (const std::vector<patterngen::Element>& choice : e.alternatives)
                writeElements(node->addNode(u"OrElement"), choice);
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A result of 0 or more is the exit code; a negative one means carry on, and argv[1] is read
    // only after that.
    if (const int end = toolargs::checkCommandLine(argc, argv, "patterngen", kUsage, 1); end >= 0)
        return end;
    const std::filesystem::path target = std::filesystem::path(argv[1]) / patterngen::kRuinsFile;
    std::error_code error;
    // With the error_code overload a failure is reported below instead of thrown; a folder that
    // already exists is no error.
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "patterngen: cannot make %s: %s\n", target.parent_path().c_str(),
                     error.message().c_str());
        return 1;
    }
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    // The whole tree is built in memory first, one named node per sub-model under the root, and
    // written by the single save below.
    for (const patterngen::SubModel& model : patterngen::subModels())
        writeElements(document->getRoot()->addNode(fromUtf8(model.name)), model.elements);
    if (document->saveToFile(fromUtf8(target.string())) != 0) {
        std::fprintf(stderr, "patterngen: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
