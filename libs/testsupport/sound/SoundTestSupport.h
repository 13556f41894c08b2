// Helpers of the sound tests: fixtures made by sox, oggenc and oggdec in a
// temporary folder, named for the mounted file system as disk files, and the
// outside references the decoders are checked against (the RIFF walker
// libs/sound/tests/data/wave_chunks.py, oggdec).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/FileSystem.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace soundtest {

// The name under which the mounted file system finds a file of a mounted
// folder: its name within the folder.
inline CQelString diskName(const std::string& path) { return fromUtf8(path.substr(path.rfind('/') + 1)); }

// Mounts a folder into the process's file system while it lives.
class Mount {
public:
    explicit Mount(const testsupport::TempFolder& dir) : m_path(fromUtf8(dir.path()))
    {
        EXPECT_NE(CFileSystem::getInstance()->addArchive(m_path, CQelString(u"filesystem")), nullptr);
    }
    ~Mount() { CFileSystem::getInstance()->removeArchive(m_path); }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

private:
    CQelString m_path;
};

// Runs a tool; fails the test when it does not exit with 0.
inline std::string tool(const std::vector<std::string>& args)
{
    std::string out;
    const int rc = testsupport::runTool(args, &out);
    EXPECT_EQ(rc, 0) << args[0] << ": " << out;
    return out;
}

inline std::string script() { return std::string(ORB_SOURCE_ROOT) + "/libs/sound/tests/data/wave_chunks.py"; }

// oggdec's raw 16-bit little-endian output of the file, the first channel of
// each frame (what COggSoundSource gives); written beside the file.
inline std::vector<uint8_t> oggdecFirstChannel(const std::string& ogg, int channels)
{
    const std::string raw = ogg + ".raw";
    tool({"oggdec", "-Q", "-R", "-o", raw, ogg});
    const auto all = testsupport::readBytes(raw);
    std::vector<uint8_t> out;
    for (size_t at = 0; at + 2 * channels <= all.size(); at += 2 * static_cast<size_t>(channels)) {
        out.push_back(all[at]);
        out.push_back(all[at + 1]);
    }
    return out;
}

// A sine made by sox: sox -n -r rate -b bits -c channels file synth seconds sine 440.
inline std::string makeSine(const testsupport::TempFolder& dir, const std::string& name, int rate, int bits,
                            int channels, double seconds, int frequency = 440)
{
    const std::string path = dir.file(name);
    tool({"sox", "-n", "-r", std::to_string(rate), "-b", std::to_string(bits), "-c", std::to_string(channels),
          path, "synth", std::to_string(seconds), "sine", std::to_string(frequency)});
    return path;
}

} // namespace soundtest
