#include "system/TempFolder.h"

#include <stdlib.h>

#include <fstream>

#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Gives the owner every right on the folder and the folders below it (not
// through links), so that all of it can be removed.
void allowOwner(const fs::path& folder)
{
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->symlink_status(ec).type() == fs::file_type::directory)
            allowOwner(it->path());
}

// Every byte of the file (nothing when it cannot be opened), read in blocks:
// a character at a time through stream iterators costs seconds per
// megabyte in the sanitizer build's unoptimised test code.
template <class Bytes>
void readWhole(const fs::path& path, Bytes& out)
{
    std::ifstream f(path, std::ios::binary);
    char block[65536];
    while (f) {
        f.read(block, sizeof block);
        const std::streamsize got = f.gcount();
        if (got <= 0)
            break;
        out.insert(out.end(), block, block + got);
    }
}

} // namespace

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "orbtest-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
        m_path = buffer.data();
}

TempFolder::~TempFolder()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    fs::remove_all(m_path, ec);
    if (ec) {
        allowOwner(m_path);
        fs::remove_all(m_path, ec);
    }
}

CQelString TempFolder::wide(const std::string& name) const { return fromUtf8(file(name)); }

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::vector<uint8_t> out;
    readWhole(path, out);
    return out;
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& path)
{
    std::string out;
    readWhole(path, out);
    return out;
}

} // namespace testsupport
