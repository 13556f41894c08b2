// Helpers of the graphics tests: a canvas back end that records the
// primitives the base operations produce, a private temporary folder, outside
// tools started without a shell, and capture of the framework's messages.
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/PenBrush.h"
#include "core/Log.h"
#include "text/TextConvert.h"

// POSIX leaves this declaration to the program; runTool passes it on so that the child inherits
// the environment.
extern char** environ;

namespace gtest_support {

// One recorded call of the back end.
struct Primitive {
    // kind tells which of the fields below were filled; the others keep their empty defaults.
    enum Kind { Fill, Segment, Stretch, Rotate, ModelView, Projection, Texture } kind;
    std::vector<CVector2> points; // polygon, or the draw's origin and axes
    int mode = 0;
    CRect destination, source;
    CMatrix matrix;
    int unit = 0;
    CValueRect texture;
};

// Stands in for a drawing back end: each override appends one Primitive to calls, in call order,
// and draws nothing. Bitmaps and DrawInfo are not recorded, so tests can check geometry, modes and
// matrices only.
class RecordingCanvas : public CQelCanvas {
public:
    RecordingCanvas(int width = 960, int height = 720)
    {
        createPenAndBrush();
        // getWidth and getHeight answer from the logical size, so the canvas reports the size set
        // here.
        setLogicalSize(CIVector2(width, height));
    }
    int getWidth() override { return getLogicalWidth(); }
    int getHeight() override { return getLogicalHeight(); }
    void setModelViewMatrix(const CMatrix& m) override { record(Primitive::ModelView).matrix = m; }
    void setProjectionMatrix(const CMatrix& m) override { record(Primitive::Projection).matrix = m; }
    void setTextureMatrix(int unit, const CMatrix& m) override
    {
        Primitive& p = record(Primitive::Texture);
        p.matrix = m;
        p.unit = unit;
    }
    void PolygonFill(const Array<CVector2>& points, int mode, const DrawInfo&) override
    {
        Primitive& p = record(Primitive::Fill);
        p.points.assign(points.begin(), points.end());
        p.mode = mode;
    }
    void DrawSegment(float x, float y, float sx, float sy, float sw, float sh, CQelBitmap*, const DrawInfo&) override
    {
        Primitive& p = record(Primitive::Segment);
        // One size serves both rectangles because a segment is not scaled: x = 10, sx = 0, sw = 32
        // gives 10 to 42 in the destination and 0 to 32 in the source.
        p.destination = CRect(x, y, x + sw, y + sh);
        p.source = CRect(sx, sy, sx + sw, sy + sh);
    }
    void DrawStretch(const CRect& d, const CRect& s, CQelBitmap*, const DrawInfo&) override
    {
        Primitive& p = record(Primitive::Stretch);
        p.destination = d;
        p.source = s;
    }
    void DrawRotate(const CVector2& origin, const CVector2& xAxis, const CVector2& yAxis, const CValueRect& tex,
                    CQelBitmap*, const DrawInfo&) override
    {
        Primitive& p = record(Primitive::Rotate);
        // Order matters to readers of points: the origin first, then the x axis, then the y axis.
        p.points = {origin, xAxis, yAxis};
        p.texture = tex;
    }

    // Grows until the test clears it, so a test interested in one operation can clear it just
    // before.
    std::vector<Primitive> calls;

    std::vector<Primitive> fills() const
    {
        std::vector<Primitive> out;
        for (const Primitive& p : calls)
            if (p.kind == Primitive::Fill)
                out.push_back(p);
        return out;
    }
    int count(Primitive::Kind kind) const
    {
        int n = 0;
        for (const Primitive& p : calls)
            n += p.kind == kind;
        return n;
    }

private:
    // The returned reference points into calls and holds only until the next record, which may
    // reallocate the vector. Callers fill it in at once.
    Primitive& record(Primitive::Kind kind)
    {
        // The initialisers follow the field order of Primitive; a field added there in the middle
        // must be added here too.
        calls.push_back(Primitive{kind, {}, 0, {}, {}, {}, 0, {}});
        return calls.back();
    }
};

// A private folder under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbgfx-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy of
        // the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // On failure m_path stays empty, which the destructor takes as nothing to remove.
        if (mkdtemp(buffer.data()))
            m_path = buffer.data();
    }
    ~TempFolder()
    {
        // The error_code overload reports a failed removal through ec instead of throwing from a
        // destructor.
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    CQelString wide(const std::string& name) const { return fromUtf8(file(name)); }

private:
    std::string m_path;
};

// Runs a program found on PATH with the arguments (no shell). The exit
// status, or -1 when it could not start; its standard output goes to *out.
inline int runTool(const std::vector<std::string>& args, std::string* out = nullptr)
{
    // pipeFds[0] is the end the parent reads, pipeFds[1] the end the child writes.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptor 1 becomes the pipe's write end; standard error is not redirected
    // and stays that of the test.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn. args must hold at least
    // the program name, as argv[0] is what gets looked up.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // Returns an error number rather than setting errno. When it is not 0 there is no child and
    // pid must not be used.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own write end, or the read loop below would never see the end of
    // the output.
    close(pipeFds[1]);
    std::string captured;
    char buffer[4096];
    ssize_t n;
    // Reading comes before waitpid: a child that fills the pipe blocks until someone reads, so
    // waiting first could hang both.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        captured.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (out)
        *out = captured;
    // A child ended by a signal has no exit status and also gives -1, but its output has been
    // stored by then.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Binary mode keeps the bytes unchanged, and an existing file is replaced.
inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stream buffer iterators take the raw bytes without skipping white space. A file that cannot be
// opened gives an empty vector.
inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Collects the log lines while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The sink holds this, so the object must stay where it is while installed. Each line is
        // copied into a string because a string_view does not own its text.
        m_previous = qelSetLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    // Puts the earlier sink back, so nested captures must end in reverse order of their creation.
    ~LogCapture() { qelSetLogSink(m_previous); }
    std::vector<std::string> lines;
    int countStartingWith(const std::string& prefix) const
    {
        // rfind with position 0 can match only at the start of the line, so a prefix found later
        // in it does not count.
        int n = 0;
        for (const std::string& l : lines)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }

private:
    QelLogSink m_previous;
};

inline CVector4 pixel(CQelBitmap& bitmap, int x, int y)
{
    CBitmapLock lk;
    bitmap.lock(lk);
    // The colour is copied out while the bitmap is still locked.
    const CVector4 c = lk.getPixel(x, y);
    bitmap.unlock(lk);
    return c;
}

// The bytes of a pixel of format 1 or 3.
inline std::vector<int> pixelBytes(CQelBitmap& bitmap, int x, int y)
{
    CBitmapLock lk;
    bitmap.lock(lk);
    const int n = getFormatBitsPerPixel(lk.format) / 8;
    std::vector<int> out;
    // Without data the result is empty. Otherwise a 4-byte pixel at x = 3, y = 2 with 64-byte rows
    // starts at 2 * 64 + 3 * 4 = 140.
    if (lk.data)
        for (int i = 0; i < n; ++i)
            out.push_back(lk.data[static_cast<ptrdiff_t>(y) * lk.rowSize + x * n + i]);
    bitmap.unlock(lk);
    return out;
}

} // namespace gtest_support
