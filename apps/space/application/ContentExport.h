// The game's content written out without a window or a world: the server
// of a voxel world with its content, exported as wiki pages, icons and
// recipe pictures (the hidden option "--export-wiki FOLDER").
#pragma once

#include <functional>

#include "text/QelString.h"

namespace QelGame {
class Server;
}

// Builds the content of a voxel world over the mounted game folder (blocks,
// plants, objects, items and recipes: what the export writes), hands its
// server to the function and lets everything go again. The function's
// answer; false, without calling it, when the content could not be built.
bool withGameContent(const std::function<bool(QelGame::Server*)>& use);

// Builds the content over the mounted game folder, writes the export into
// the folder (made when missing) and lets everything go again. False, with
// a log line, when the content could not be built or a file not written.
bool exportContentWiki(const CQelString& folder);
