/*
 * Turns values and small codes into GLSL text and writes finished lines to a destination; the
 * functions share no state and hold only constant tables.
 */
#include "shader/compose/ComposeText.h"

#include <cfloat>
#include <cmath>

#include "text/NumberFormat.h"

void writeLine(COutputDestination* destination, std::string_view line)
{
    if (!destination)
        return;
    std::ostream& out = destination->getStream();
    out << line << '\n';
    out.flush();
}

std::string glslFloat(double value)
{
    if (std::isnan(value))
        return "0.0";
    // Replaced before formatting and with its sign kept: minus infinity becomes -FLT_MAX, whose
    // six-digit form has an exponent and so takes no ".0".
    if (std::isinf(value))
        value = value < 0 ? -static_cast<double>(FLT_MAX) : static_cast<double>(FLT_MAX);
    std::string text = formatShortest6(value);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

std::string glslInt(int64_t value) { return std::to_string(value); }

const char* getSamplerTypeName(int32_t code)
{
    static const char* const names[] = {"sampler1D",     "sampler2D",       "sampler3D",      "samplerCube",
                                        "sampler2DRect", "sampler1DShadow", "sampler2DShadow"};
    // The bound is taken from the table, so its order is the code: a name appended at the end
    // becomes valid without a change here.
    if (code < 0 || code >= static_cast<int32_t>(sizeof(names) / sizeof(names[0])))
        return "";
    return names[code];
}

const char* getGLSLVersionText(int32_t code)
{
    static const char* const texts[] = {"XXX", "110", "120", "130", "140", "150", "330", "400", "410", "420", "430"};
    if (code < 0 || code >= static_cast<int32_t>(sizeof(texts) / sizeof(texts[0])))
        return "";
    return texts[code];
}
