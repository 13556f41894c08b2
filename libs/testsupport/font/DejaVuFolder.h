// Debian's DejaVu faces (fonts-dejavu-core): mounted as a folder archive,
// the faces open by their file names ("DejaVuSans.ttf",
// "DejaVuSansMono.ttf").
//
//   testsupport::FolderMountScope dejavu{testsupport::kDejaVuFolder};
#pragma once

#include "io/FolderMountScope.h"

namespace testsupport {

inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

} // namespace testsupport
