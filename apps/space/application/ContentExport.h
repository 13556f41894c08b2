// The game's content written out without a window or a world: the server
// of a voxel world with its content, exported as wiki pages, icons and
// recipe pictures (the hidden option "--export-wiki FOLDER").
#pragma once

#include "text/QelString.h"

// Builds the content over the mounted game folder, writes the export into
// the folder (made when missing) and lets everything go again. False, with
// a log line, when the content could not be built or a file not written.
bool exportContentWiki(const CQelString& folder);
