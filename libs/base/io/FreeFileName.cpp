/*
 * Probes the disk one candidate name at a time and reserves nothing.
 */
#include "io/FreeFileName.h"

#include "system/SystemServices.h"
#include "text/NumberFormat.h"

CQelString findFreeFileName(const CQelString& prefix, const CQelString& extension, int first)
{
    CQelString path;
    for (int i = 0; i < kFreeFileNameTries; ++i) {
        path = prefix + fromInt(first + i) + extension;
        if (!sysFileExists(path))
            break;
    }
    // When every try was taken, this path names an existing file.
    return path;
}
