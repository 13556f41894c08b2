/*
 * Logs value reads that nest past the bound, at most one line per flag.
 */
#include "value/ValueModul.h"

#include <string>

#include "core/Log.h"
#include "text/TextConvert.h"

namespace QelGame::value_detail {

void reportTooDeep(EntityModul* modul, bool& reported)
{
    // The caller keeps this flag across reads, so repeats stay silent.
    if (reported)
        return;
    reported = true;
    qelLogLine(toUtf8(modul->getClassName()) + " " + toUtf8(modul->getName()) + ": value reads nest deeper than " +
               std::to_string(maxValueDepth) + " (a loop of links?), answering zero");
}

} // namespace QelGame::value_detail
