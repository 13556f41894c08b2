// Helpers the shader suites share: shader text split into lines, a wide
// string made readable, the vertex level table the deferred programs expect,
// the reset after a deferred GL test, a small uniform bitmap, and the canvas
// calls of a step apart from the scene's own bookkeeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "gl/texture/GLBitmap.h"
#include "math/Vector.h"
#include "shader/GLSLProgram.h"
#include "shader/compose/VertexDescDestination.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace shadertest {

using Lines = std::vector<std::string>;

// One entry per line; a last line without a line feed is marked so a test
// sees the missing feed.
inline Lines splitLines(const std::string& text)
{
    Lines lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no line feed>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline std::string narrow(const CQelString& s)
{
    return utf16ToUtf8(std::u16string_view(s.c_str(), static_cast<size_t>(s.length())));
}

// No program bound, and the vertex level table filled as the engine fills it:
// levels 0-5 carry 0, 0, 1, 2, 2 and 3 texture sets.
inline void installVertexLevels()
{
    GLSLProgram::useNone();
    CVertexDescDestinationManager* table = CVertexDescDestinationManager::getInstance();
    table->clear();
    const int32_t sets[] = {0, 0, 1, 2, 2, 3, 2};
    for (int32_t level = 0; level < 7; ++level)
        table->setEntry(level, new CVertexDescInfo(nullptr, sets[level]));
}

// Unbinds the program, drops the deferred data and empties the level table.
inline void releaseDeferredState()
{
    GLSLProgram::useNone();
    CDeferredGlobalData::shutdown();
    CVertexDescDestinationManager::getInstance()->clear();
}

// A 4x4 RGB bitmap of one colour, sampled without filtering.
inline qel_refptr<CGLBitmap> makeBitmap(const CVector4& colour)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap());
    b->setSize(4, 4, 3);
    b->setMagFilter(0);
    b->setMinFilter(0);
    b->fill(colour);
    return b;
}

// The calls the canvas records while f runs, leaving out the "scene." ones.
inline Lines canvasCallsOf(testsupport::RecordingCanvas& canvas, const std::function<void()>& f)
{
    canvas.clearJournal();
    f();
    Lines out;
    for (const std::string& c : canvas.journal().calls())
        if (c.rfind("scene.", 0) != 0)
            out.push_back(c);
    return out;
}

} // namespace shadertest
