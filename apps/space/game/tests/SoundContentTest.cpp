// The game's sounds and music against the names the content asks for, and
// each built file of the game folder against the sound table
// (tools/soundgen/SoundTable.h): format, length, loudness, edges, loops,
// variants, the emitters that play them, the music and the playlist, and the
// generator's repeatability. Outside references: wave_chunks.py, soxi, sox
// stats, oggdec.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SoundTable.h"
#include "audio/ALSoundEngine.h"
#include "audio/AudioEmitter.h"
#include "audio/SoundEngine.h"
#include "audio/SoundSources.h"
#include "core/LogCapture.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "io/FolderMountScope.h"
#include "modul/Value.h"
#include "server/EntityFactory.h"
#include "server/Environment.h"
#include "server/Server.h"
#include "sound/SoundTestSupport.h"
#include "support/ContentManifest.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

const std::vector<soundgen::SoundRow>& rows() { return soundgen::soundRows(); }

// A linear search that gives null for a name the table lacks. The pointer leads into the table
// itself, so the caller does not own it.
const soundgen::SoundRow* rowOf(const std::string& name)
{
    for (const auto& r : rows())
        if (r.name == name)
            return &r;
    return nullptr;
}

std::string gameFile(const std::string& name) { return std::string(ORB_GAME_DIR) + "/" + name; }

// The manifest: name -> who asks for it.
std::map<std::string, std::string> manifest() { return gametest::contentManifest("sounds.txt"); }

// The decoded samples of a built file through the project's own sources.
std::vector<int16_t> decode(const std::string& name)
{
    const CQelString file = fromUtf8(name);
    std::unique_ptr<CSoundSource> source;
    if (name.ends_with(".ogg"))
        source = std::make_unique<COggSoundSource>(file);
    else
        source = std::make_unique<CWaveSoundSource>(file);
    // A size of 0 leads to an empty vector, which is how callers notice a file without data.
    const int64_t size = source->getDataSize();
    std::vector<int16_t> out(static_cast<size_t>(size / 2));
    if (size > 0) {
        // The buffer belongs to the source and has to go back through releaseBuffer once the
        // samples are copied.
        uint8_t* bytes = source->read(0, size);
        // Puts the low byte first whatever the host's byte order: 0x34 0x12 becomes 0x1234, and
        // 0xFF 0xFF becomes 65535, which the cast turns into -1.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        source->releaseBuffer(bytes);
    }
    return out;
}

// Full scale 1.0 gives 0 dB and 0.5 about -6. Silence gives -400 in place of minus infinity, so
// that differences of levels stay finite numbers.
double db(double v) { return v > 0 ? 20 * std::log10(v) : -400; }
// The range is half open and its end is clamped to the signal, so the defaults cover all of it.
// Dividing by 32768 maps -32768 to exactly 1 and 32767 to just below it. An empty range gives 0.
double peakOf(const std::vector<int16_t>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    double p = 0;
    for (size_t i = from; i < std::min(to, x.size()); ++i)
        p = std::max(p, std::fabs(x[i] / 32768.0));
    return p;
}
double rmsOf(const std::vector<int16_t>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, x.size());
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += (x[i] / 32768.0) * (x[i] / 32768.0);
    // An empty range, or one that starts behind the end, gives 0 instead of dividing by 0.
    return to > from ? std::sqrt(s / double(to - from)) : 0;
}

// The built game folder mounted, and every table file decoded once.
class SoundContentTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because decoding the whole table for each test
    // would be slow. The folder has to be mounted first, since the sources look the names up
    // through the mount.
    static void SetUpTestSuite()
    {
        mount = new testsupport::FolderMountScope(ORB_GAME_DIR);
        samples = new std::map<std::string, std::vector<int16_t>>();
        testsupport::LogCapture log;
        for (const auto& r : rows())
            (*samples)[r.name] = decode(r.name);
        // Missing files do not stop the setup. They are counted from the log, and the test of the
        // names reports them.
        notFound = log.countContaining("Sound file not found: ");
    }
    static void TearDownTestSuite()
    {
        delete samples;
        delete mount;
    }
    // Uses at(), so a name that is not in the table throws instead of quietly adding an empty
    // signal.
    static const std::vector<int16_t>& of(const std::string& name) { return samples->at(name); }
    static testsupport::FolderMountScope* mount;
    static std::map<std::string, std::vector<int16_t>>* samples;
    static int notFound;
};
testsupport::FolderMountScope* SoundContentTest::mount = nullptr;
std::map<std::string, std::vector<int16_t>>* SoundContentTest::samples = nullptr;
int SoundContentTest::notFound = 0;

// ---- the names -------------------------------------------------------------

// The names the built content asks for, each with who asked.
struct AskedNames {
    std::map<std::string, std::string> names;
    // emplace leaves an existing entry alone, so a name asked for several times keeps its first
    // asker in the failure message.
    void add(const std::string& name, const std::string& who) { names.emplace(name, who); }
};

// Every sound literal "sound/....wav|ogg" in the GUI's sources.
void addGuiNames(AskedNames& asked)
{
    // The first group catches the path without the prefix u and the quotes. The backslash before
    // the last quote matters to C++ too: a bracket directly followed by a quote would end the raw
    // string early.
    const std::regex literal(R"(u"(sound/[A-Za-z0-9_/.\-]+\.(wav|ogg))\")");
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(ORB_SOURCE_ROOT) + "/libs/gui")) {
        const std::string path = entry.path().string();
        // Tests are left out, since they may name sounds that the interface itself never plays.
        if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos || !path.ends_with(".cpp"))
            continue;
        std::ifstream in(path);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
            asked.add((*it)[1].str(), "GUI " + entry.path().filename().string());
    }
}

// Every fixed sound file of the class's emitters with the emitter's lifetime.
void addEmitterFiles(EntityClass* cls, std::vector<std::pair<std::string, float>>& out)
{
    // Two kinds of emitter are understood. One carries a fixed list of files; the other takes its
    // file from a source module.
    for (int i = 0; i < cls->getModulCount(); ++i) {
        EntityModul* modul = cls->getModul(i);
        if (auto* fixedFiles = dynamic_cast<AudioStaticEmitter*>(modul)) {
            for (const CQelString& file : fixedFiles->getSoundFiles())
                out.emplace_back(toUtf8(file), fixedFiles->getLifetime(nullptr));
        } else if (auto* dynamic = dynamic_cast<AudioDynamicEmitter*>(modul)) {
            // A name can be read without an entity just when the source is a fixed value. Emitters
            // whose file is computed some other way are passed over, since there is no entity here
            // to ask for.
            if (auto* file = dynamic_cast<FixedModul<CQelString>*>(dynamic->getSoundFileSource()))
                out.emplace_back(toUtf8(file->getValue(nullptr)), dynamic->getLifetime(nullptr));
        }
    }
}

// Every emitter file of the server's effect class and of its registered classes.
std::vector<std::pair<std::string, float>> emitterFiles(Server* server)
{
    std::vector<std::pair<std::string, float>> played;
    // The effect class is added by itself and the registered classes follow, so a file may be in
    // the result more than once.
    addEmitterFiles(server->getEffectClass(), played);
    server->getEntityFactory()->forEachClass([&](const CQelString&, EntityClass* cls) {
        if (cls)
            addEmitterFiles(cls, played);
    });
    return played;
}

TEST_F(SoundContentTest, EveryNameTheContentAsksForIsBuiltListedAndLoads)
{
    // The count comes from the suite's setup, where each table file was decoded once.
    EXPECT_EQ(notFound, 0);
    AskedNames asked;
    {
        // The holder is declared outside the server's lifetime and the server is reset before the
        // block ends, so the net outlives the server that was given it.
        gametest::NetHolder holder;
        GameClassFactory::install();
        auto server = std::make_unique<Server>(holder.net.get(), nullptr, Server::Content::classes);
        // The net records precached things of several kinds in one list. Sounds carry the prefix
        // "sound:", whose 6 characters are cut off: "sound:sound/ui/click1.wav" becomes
        // "sound/ui/click1.wav".
        for (const CQelString& name : holder.net->precached) {
            const std::string text = toUtf8(name);
            if (text.starts_with("sound:"))
                asked.add(text.substr(6), "precached by the server's classes");
        }
        for (const auto& [file, lifetime] : emitterFiles(server.get()))
            asked.add(file, "an emitter of the server's classes");
        // The upper bound is included, so the fire environment is asked as well. A kind added
        // behind it would need this bound moved.
        for (int kind = 0; kind <= QEL_ENVIRONMENT_FIRE; ++kind) {
            EnvironmentDescription description;
            server->createEnvironmentEffects(kind, &description);
            for (const auto& sound : description.sounds)
                asked.add(toUtf8(sound.file), "environment " + std::to_string(kind));
        }
        server.reset();
    }
    addGuiNames(asked);
    for (const std::string& name : soundgen::playlist())
        asked.add(name, "playlist");
    // The built content asks for these at least.
    for (const char* name : {"sound/tools/hit_metal7.wav", "sound/weapons/explosion3.wav", "sound/env/mountain/wind.wav",
                             "sound/objects/doormove.wav", "sound/ui/hover1.wav", "sound/ui/click1.wav"})
        EXPECT_TRUE(asked.names.count(name)) << name;

    // The manifest is read once. The new log capture starts empty, so its count covers the
    // decoding in the loop below.
    const auto listed = manifest();
    testsupport::LogCapture log;
    for (const auto& [name, who] : asked.names) {
        SCOPED_TRACE(name + " (" + who + ")");
        EXPECT_TRUE(listed.count(name)) << "not in the content manifest";
        EXPECT_NE(rowOf(name), nullptr) << "not in the sound table";
        EXPECT_FALSE(decode(name).empty());
    }
    EXPECT_EQ(log.countContaining("Sound file not found: "), 0);
    // The manifest and the table list the same names.
    std::set<std::string> table;
    for (const auto& r : rows())
        table.insert(r.name);
    std::set<std::string> inManifest;
    for (const auto& [name, who] : listed)
        inManifest.insert(name);
    // Comparing whole sets catches both directions: a file that is listed but not in the table,
    // and one that is in the table but not listed.
    EXPECT_EQ(inManifest, table);
    // The set drops repeated names, so it is smaller than the table as soon as one name has two
    // rows, which the comparison of sets could not show.
    EXPECT_EQ(table.size(), rows().size()) << "a name twice in the table";
}

TEST_F(SoundContentTest, TheTableHoldsTheNamedEffectsTheInterfaceAndTheMusic)
{
    std::map<soundgen::Loudness, int> count;
    // The map starts a missing class at 0, so a class without any row compares as 0 below instead
    // of failing to be found.
    for (const auto& r : rows())
        ++count[r.loudness];
    EXPECT_EQ(count[soundgen::Loudness::interface], 6);
    EXPECT_EQ(count[soundgen::Loudness::music], 10);
    // The first summand is what remains after the interface sounds and the music. Adding or
    // removing a sound means changing these counts together with the table.
    EXPECT_EQ(rows().size(), 99u + 6u + 10u);
    for (const auto& r : rows())
        EXPECT_TRUE(soundgen::acceptableName(r.name)) << r.name;
}

TEST(SoundTableNames, TheGeneratorRefusesNamesThatAreNoPlainContentNames)
{
    // Accepted names may use upper case, digits and underscores. Refused are absolute paths,
    // empty, "." and ".." steps, backslashes, a drive letter, spaces, line breaks, semicolons, a
    // character beyond ASCII, a foreign ending and the empty name.
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"sound/tools/hit_wood1.wav", true}, {"music/track01.ogg", true},   {"sound/Ui/Hover1.wav", true},
        {"sound/../x.wav", false},           {"/sound/x.wav", false},       {"sound/a;b.wav", false},
        {"sound/a\nb.wav", false},           {"sound\\x.wav", false},       {"c:sound/x.wav", false},
        {"sound//x.wav", false},             {"sound/./x.wav", false},      {"sound/x.mp3", false},
        {"", false},                         {"sound/x wav.wav", false},    {"\u00A7sound/x.wav", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(soundgen::acceptableName(c.name), c.ok) << c.name;
}

TEST_F(SoundContentTest, ThePlaylistHasElevenEntriesWithTrackOneAgainAsTheSeventh)
{
    const auto& list = soundgen::playlist();
    // Fatal, because the next line reads index 6 and would run past the end of a shorter list.
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[6], list[0]);
    EXPECT_EQ(soundgen::menuMusic(), "music/track01.ogg");
    // Eleven entries with one repeated leave ten distinct tracks.
    std::set<std::string> distinct(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), 10u);
    for (const std::string& name : list) {
        const auto* r = rowOf(name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(r->loudness, soundgen::Loudness::music);
    }
    // Precached through the engine on OpenAL's null driver, each has data.
    setenv("ALSOFT_DRIVERS", "null", 0);
    // The driver has to be chosen before this line, because OpenAL Soft looks at the variable when
    // it sets itself up. The last argument 0 of setenv leaves a choice already made in the
    // environment as it is.
    CALSoundEngine engine(16, 44100, 2);
    auto* provider = new CGeneralSound(&engine, 10);
    engine.setSoundProvider(provider);
    for (const std::string& name : distinct) {
        provider->precacheSound(fromUtf8(name));
        // Looked up again by name after precaching, which checks that the provider stored the
        // sound under the name the playlist uses.
        CEngineSound* sound = provider->findPrecached(fromUtf8(name));
        ASSERT_NE(sound, nullptr) << name;
        EXPECT_GT(sound->getSourceDataSize(), 0) << name;
    }
}

// ---- formats, lengths, loudness ------------------------------------------

TEST_F(SoundContentTest, WaveFilesAreMonoPcmWithTheFormatChunkFirstAndOggFilesDecodeAsOggdecDoes)
{
    for (const auto& r : rows()) {
        SCOPED_TRACE(r.name);
        const std::string path = gameFile(r.name);
        // soxi prints the bare value and a line break, so the break is part of the expected text.
        EXPECT_EQ(soundtest::tool({"soxi", "-c", path}), "1\n");
        EXPECT_EQ(soundtest::tool({"soxi", "-r", path}), "44100\n");
        // Ogg files have their own checks and leave the loop pass at the continue below; the fixed
        // header offsets after it apply to wave files.
        if (r.ogg()) {
            const auto bytes = testsupport::readBytes(path);
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "OggS");
            testsupport::TempFolder dir;
            // The outside decoder is given a copy in a temporary folder, so the built game folder
            // is not its working place.
            std::filesystem::copy_file(path, dir.file("x.ogg"));
            const auto expected = soundtest::oggdecFirstChannel(dir.file("x.ogg"), 1);
            COggSoundSource source(fromUtf8(r.name));
            EXPECT_EQ(source.getFormat()->samplesPerSec, 44100u);
            EXPECT_EQ(source.getFormat()->channels, 1);
            const auto& got = of(r.name);
            // One side counts 16-bit samples and the other bytes, hence the factor 2. Being fatal,
            // it also guards the comparison after it, which reads as many samples from the second
            // buffer as the first one has.
            ASSERT_EQ(got.size() * 2, expected.size());
            EXPECT_TRUE(std::equal(got.begin(), got.end(), reinterpret_cast<const int16_t*>(expected.data())));
            continue;
        }
        const auto b = testsupport::readBytes(path);
        // 44 bytes is the smallest header of this layout: 12 for the RIFF part, 24 for the format
        // chunk and 8 for the head of the data chunk. The fixed offsets below rely on this check.
        ASSERT_GE(b.size(), 44u);
        auto le16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
        // Each half is made unsigned before the shift, so a high half of 0x8000 or more does not
        // run into the sign bit of an int.
        auto le32 = [&](size_t at) { return uint32_t(le16(at)) | uint32_t(le16(at + 2)) << 16; };
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        // Spans two fields at once, the form type "WAVE" and the id of the chunk after it. That is
        // how the format chunk is shown to come first.
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(le32(16), 16u);
        EXPECT_EQ(le16(20), 1);     // PCM
        EXPECT_EQ(le16(22), 1);     // mono
        EXPECT_EQ(le32(24), 44100u);
        EXPECT_EQ(le16(34), 16);
        EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
        // An independent script walks the chunks and prints the offset and size of the data. The
        // project's own source must find the same two numbers.
        std::istringstream walked(soundtest::tool({"/usr/bin/python3", soundtest::script(), "walk", path}));
        int64_t offset = 0, size = 0;
        walked >> offset >> size;
        CWaveSoundSource source(fromUtf8(r.name));
        EXPECT_EQ(source.getDataOffset(), offset);
        EXPECT_EQ(source.getDataSize(), size);
    }
}

TEST_F(SoundContentTest, LengthsAreTheTablesAndSoxiAgrees)
{
    for (const auto& r : rows()) {
        SCOPED_TRACE(r.name);
        // The files have one channel, so samples divided by the rate are seconds: 22050 samples
        // are 0.5 s. The tolerance of 0.001 s allows about 44 samples.
        const double seconds = double(of(r.name).size()) / 44100.0;
        EXPECT_NEAR(seconds, r.seconds, 0.001);
        EXPECT_NEAR(std::stod(soundtest::tool({"soxi", "-D", gameFile(r.name)})), seconds, 0.001);
    }
}

// sox's own figures of a file: "Pk lev dB" and "RMS lev dB".
std::pair<double, double> soxStats(const std::string& path)
{
    // The output "-n" makes sox measure without writing a file. sox prints these figures on
    // standard error, so the parsing depends on the captured output including that stream.
    std::vector<std::string> args = {"sox", path, "-n", "stats"};
    testsupport::RunOptions options;
    const auto run = testsupport::runProcess(args, options);
    // If a line is missing its value stays 0 dB, which a normal sound misses by far more than the
    // 0.1 dB allowed by the caller.
    double peak = 0, rms = 0;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        // The label has 9 characters and the RMS one 10, so the number is read from just behind
        // each; stod skips the remaining spaces.
        if (line.starts_with("Pk lev dB"))
            peak = std::stod(line.substr(10));
        if (line.starts_with("RMS lev dB"))
            rms = std::stod(line.substr(11));
    }
    return {peak, rms};
}

TEST_F(SoundContentTest, LoudnessKeepsItsClassAndSoxMeasuresTheSame)
{
    for (const auto& r : rows()) {
        SCOPED_TRACE(r.name);
        const auto& x = of(r.name);
        ASSERT_FALSE(x.empty());
        // Both values are in dB relative to full scale, the same reference sox uses, which is why
        // they can be compared directly further down.
        const double peak = db(peakOf(x)), rms = db(rmsOf(x));
        // The limits depend on the loudness class alone, so a new sound needs the right class in
        // its row and no limits of its own.
        const auto window = soundgen::loudnessWindow(r.loudness);
        EXPECT_GE(peak, window.peakMin);
        EXPECT_LE(peak, window.peakMax);
        EXPECT_GE(rms, window.rmsMin);
        EXPECT_LE(rms, window.rmsMax);
        const auto [soxPeak, soxRms] = soxStats(gameFile(r.name));
        EXPECT_NEAR(peak, soxPeak, 0.1);
        EXPECT_NEAR(rms, soxRms, 0.1);
        // No sample at full scale, no DC above 0.5 %.
        EXPECT_LT(peakOf(x), 32767.0 / 32768.0);
        double mean = 0;
        for (int16_t v : x)
            mean += v / 32768.0;
        EXPECT_LT(std::fabs(mean / double(x.size())), 0.005);
    }
}

// ---- edges, loops --------------------------------------------------------

TEST_F(SoundContentTest, OneShotsStartAndEndInSilenceAndImpactsPeakAtOnce)
{
    // Loops are left out because they must not fade at their ends; the interface sounds are not
    // held to these edges either.
    for (const auto& r : rows()) {
        if (r.loop() || r.loudness == soundgen::Loudness::interface)
            continue;
        SCOPED_TRACE(r.name);
        const auto& x = of(r.name);
        // 10 ms at 44100 samples per second. The signal must be at least this long, since the
        // subtraction below is unsigned.
        const size_t ms10 = 441;
        EXPECT_LT(db(std::fabs(x.front() / 32768.0)), -40);
        EXPECT_LT(db(peakOf(x, x.size() - ms10)), -50);
        if (r.shape == soundgen::Shape::hit) {
            // The peak of a part cannot exceed the peak of the whole, so this asks for equality,
            // with 1e-9 dB left for rounding. A hit whose loudest sample lies at 12 ms would fail.
            EXPECT_GE(db(peakOf(x, 0, ms10)), db(peakOf(x)) - 1e-9) << "the peak comes after 10 ms";
        }
    }
}

TEST_F(SoundContentTest, LoopsJoinWithoutAStepAndKeepTheirLevelOverTheSeam)
{
    int loops = 0;
    for (const auto& r : rows()) {
        if (!r.loop())
            continue;
        ++loops;
        SCOPED_TRACE(r.name);
        const auto& x = of(r.name);
        // The jump from the last sample back to the first may be as large as the largest step
        // between neighbours inside the file. The sound's own roughness is thus the measure, and a
        // bright noise may have a larger seam than a soft hum.
        int largest = 0;
        for (size_t i = 1; i < x.size(); ++i)
            largest = std::max(largest, std::abs(int(x[i]) - int(x[i - 1])));
        EXPECT_LE(std::abs(int(x.front()) - int(x.back())), largest);
        // 200 ms at 44100 samples per second. The first and last stretch meet when the loop
        // repeats, and a difference of 1.5 dB or more between them counts as an audible change.
        const size_t ms200 = 8820;
        EXPECT_LT(std::fabs(db(rmsOf(x, 0, ms200)) - db(rmsOf(x, x.size() - ms200))), 1.5);
        // A whole number of the modulation period.
        EXPECT_GT(r.period, 0);
        // A loop of 6 s with a period of 1.5 s leaves 0, so the modulation ends at the phase it
        // starts with. With a period of 4 s the remainder would be 2 and the swell would jump at
        // the seam.
        EXPECT_NEAR(std::fmod(r.seconds, r.period), 0.0, 1e-9);
    }
    // Keeps the test from passing without having looked at a loop, for example if the rows lost
    // their loop marking.
    EXPECT_EQ(loops, 4);
}

// ---- the emitters ------------------------------------------------------------

TEST_F(SoundContentTest, EveryOneShotEndsWithinTheLifetimeOfTheEmitterThatPlaysIt)
{
    gametest::NetHolder holder;
    GameClassFactory::install();
    auto server = std::make_unique<Server>(holder.net.get(), nullptr, Server::Content::classes);
    const auto played = emitterFiles(server.get());
    std::set<std::string> seen;
    for (const auto& [file, lifetime] : played) {
        SCOPED_TRACE(file);
        const auto* r = rowOf(file);
        ASSERT_NE(r, nullptr);
        // An emitter stops after its lifetime, so a sound meant to repeat without end has no place
        // in one.
        EXPECT_FALSE(r->loop());
        // The length comes from the decoded samples, not from the table. The small addition
        // absorbs the rounding of the lifetime, which is a float.
        EXPECT_LE(double(of(file).size()) / 44100.0, double(lifetime) + 1e-6);
        seen.insert(file);
    }
    // The limits that the emitters give today.
    const std::map<std::string, double> limits = {
        {"sound/tools/hit_metal4.wav", 0.5},     {"sound/monster/step/deepwater3.wav", 0.5},
        {"sound/weapons/explosion2.wav", 1.0},  {"sound/weapons/swordhit.wav", 1.0},
        {"sound/env/forest/bird2.wav", 1.0},    {"sound/env/forest/bird1long.wav", 5.0},
        {"sound/env/forest/animal4.wav", 3.0},  {"sound/tools/hit_none.wav", 0.5},
        {"sound/objects/doormove.wav", 2.0},    {"sound/monster/hitorganic.wav", 1.0}};
    for (const auto& [file, limit] : limits) {
        EXPECT_TRUE(seen.count(file)) << file << " is played by no emitter";
        EXPECT_LE(rowOf(file)->seconds, limit) << file;
    }
    // Done before the holder goes out of scope, since the server works with the holder's net.
    server.reset();
}

// ---- variants and music ----------------------------------------------------

// The spectrum of a signal zero-padded to a power of two, for the
// correlation of every pair of a group of signals: each spectrum is taken
// once for all the pairs it is in, at a size no pair wraps around in.
struct Spectrum {
    std::vector<double> re, im;
    // The sum of the squared samples before the transform, kept for the normalisation.
    double energy = 0;
};

// In place, radix 2, on separate real and imaginary arrays (the unoptimised
// test build pays for every call of std::complex's operators).
void fft(std::vector<double>& re, std::vector<double>& im, bool inverse)
{
    // The length must be a power of two, and both arrays must have it.
    const size_t n = re.size();
    double* r = re.data();
    double* m = im.data();
    // Sorts the values into bit-reversed order, with j counting upwards from the highest bit. For
    // n = 8 the index 3 (011) trades places with 6 (110). The test i < j swaps a pair once;
    // without it the second visit would undo the swap.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(r[i], r[j]);
            std::swap(m[i], m[j]);
        }
    }
    // The factors are computed once for the full size and shared by the stages. The sign of the
    // angle is the sole difference between the directions, and the inverse does not divide by n,
    // so the caller has to.
    std::vector<double> cosines(n / 2), sines(n / 2);
    for (size_t k = 0; k < n / 2; ++k) {
        const double angle = 2 * M_PI * double(k) / double(n) * (inverse ? 1 : -1);
        cosines[k] = std::cos(angle);
        sines[k] = std::sin(angle);
    }
    const double* c = cosines.data();
    const double* sn = sines.data();
    for (size_t len = 2; len <= n; len <<= 1) {
        // A stage of length len uses every stride-th factor. With n = 8 and len = 4 the stride is
        // 2, so the factors 0 and 2 are used.
        const size_t half = len / 2, stride = n / len;
        for (size_t i = 0; i < n; i += len)
            for (size_t j = 0; j < half; ++j) {
                const size_t a = i + j, b = a + half;
                const double wr = c[j * stride], wi = sn[j * stride];
                const double vr = r[b] * wr - m[b] * wi, vi = r[b] * wi + m[b] * wr;
                // The lower element is written first because it needs the old value of the upper
                // one, which the two additions then change.
                r[b] = r[a] - vr;
                m[b] = m[a] - vi;
                r[a] += vr;
                m[a] += vi;
            }
    }
}

// The smallest power of two that holds two of the signals end to end.
size_t paddedSize(const std::vector<std::vector<double>>& signals)
{
    size_t longest = 0;
    for (const auto& x : signals)
        longest = std::max(longest, x.size());
    // A longest signal of 3 samples needs 6 places and gets 8. With less room the end of one
    // signal would wrap around onto the start of the other and add false correlation. A group
    // without signals gives 1.
    size_t n = 1;
    while (n < 2 * longest)
        n <<= 1;
    return n;
}

// The signal may not be longer than n, since it is copied to the front of arrays of that size;
// what remains stays zero.
Spectrum spectrumOf(const std::vector<double>& x, size_t n)
{
    Spectrum s;
    s.re.assign(n, 0.0);
    s.im.assign(n, 0.0);
    for (size_t i = 0; i < x.size(); ++i) {
        s.re[i] = x[i];
        s.energy += x[i] * x[i];
    }
    fft(s.re, s.im, false);
    return s;
}

// Samples as doubles, every step-th averaged over its block.
std::vector<double> signal(const std::vector<int16_t>& x, size_t step = 1)
{
    std::vector<double> out;
    // Samples that do not fill a last block are dropped: 100 samples with a step of 32 give 3
    // values. The step must be at least 1, or the loop would not advance.
    for (size_t i = 0; i + step <= x.size(); i += step) {
        double s = 0;
        for (size_t k = 0; k < step; ++k)
            s += x[i + k];
        out.push_back(s / double(step));
    }
    return out;
}

// The largest normalised cross-correlation of two signals over every lag,
// from their spectra of one size.
double crossCorrelationPeak(const Spectrum& a, const Spectrum& b)
{
    // Both spectra must have been taken at the same size; the size of the first is used for both.
    const size_t n = a.re.size();
    std::vector<double> re(n), im(n);
    for (size_t i = 0; i < n; ++i) {
        // a times the conjugate of b
        re[i] = a.re[i] * b.re[i] + a.im[i] * b.im[i];
        im[i] = a.im[i] * b.re[i] - a.re[i] * b.im[i];
    }
    // By the correlation theorem the inverse transform of this product holds the correlation at
    // each lag, which replaces a slow double loop over samples and lags.
    fft(re, im, true);
    double best = 0;
    for (double v : re)
        best = std::max(best, std::fabs(v) / double(n));
    // Two equal signals give 1, and a change of volume cancels out. A silent signal has the energy
    // 0 and gives NaN, which fails the comparisons that use this result.
    return best / std::sqrt(a.energy * b.energy);
}

// The spectra of a group of signals, at the size of its longest pair.
std::vector<Spectrum> spectraOf(const std::vector<std::vector<double>>& signals)
{
    // One size for the whole group lets a spectrum be reused in all its pairs. A group of 4 needs
    // 4 forward transforms instead of 8 or more.
    const size_t n = paddedSize(signals);
    std::vector<Spectrum> out;
    for (const auto& x : signals)
        out.push_back(spectrumOf(x, n));
    return out;
}

TEST_F(SoundContentTest, VariantsOfAFamilyDiffer)
{
    std::map<std::string, std::vector<std::string>> families;
    for (const auto& r : rows())
        if (r.loudness != soundgen::Loudness::music && r.loudness != soundgen::Loudness::interface)
            families[soundgen::familyOf(r.name)].push_back(r.name);
    int pairs = 0;
    for (const auto& [family, names] : families) {
        std::vector<std::vector<double>> signals;
        for (const std::string& name : names)
            signals.push_back(signal(of(name)));
        const auto spectra = spectraOf(signals);
        // Starting j behind i visits each pair once and leaves out a sound against itself, which
        // would give 1. A family of 3 makes 3 pairs, and one with a single member makes none.
        for (size_t i = 0; i < names.size(); ++i)
            for (size_t j = i + 1; j < names.size(); ++j) {
                ++pairs;
                EXPECT_LT(crossCorrelationPeak(spectra[i], spectra[j]), 0.9) << names[i] << " " << names[j];
            }
    }
    // Guards the grouping: if each name ended up in a family of its own, there would be no pairs
    // and the loop would pass without comparing anything.
    EXPECT_GT(pairs, 60);
}

TEST_F(SoundContentTest, TenTracksOfTheirOwnKeyAndTempoEndingInAFade)
{
    const auto& scores = soundgen::scores();
    ASSERT_EQ(scores.size(), 10u);
    std::set<std::pair<int, int>> keysAndTempi;
    std::vector<std::vector<double>> tracks;
    for (const auto& r : rows()) {
        if (r.loudness != soundgen::Loudness::music)
            continue;
        SCOPED_TRACE(r.name);
        const auto& x = of(r.name);
        EXPECT_GE(x.size(), 45u * 44100u);
        EXPECT_LE(x.size(), 75u * 44100u);
        EXPECT_LT(db(peakOf(x, x.size() - 441)), -50);
        // The row holds an index into the scores, and at() throws if it lies outside.
        const auto& s = scores.at(size_t(r.score));
        // Packs the key into one number: the tonic without its octave, plus 100 for minor. A tonic
        // of 69 in minor becomes 109 and in major 9. Two tracks may share a key or a tempo, but
        // not both.
        keysAndTempi.insert({s.tonic % 12 + (s.minor ? 100 : 0), s.tempo});
        tracks.push_back(signal(x, 32)); // 1378 Hz: the tracks' tones and rhythm
    }
    EXPECT_EQ(keysAndTempi.size(), 10u);
    // The tracks are averaged down by 32 first, which keeps transforms of a minute of sound small
    // enough for a test.
    const auto spectra = spectraOf(tracks);
    for (size_t i = 0; i < tracks.size(); ++i)
        for (size_t j = i + 1; j < tracks.size(); ++j)
            EXPECT_LT(crossCorrelationPeak(spectra[i], spectra[j]), 0.5) << i + 1 << " " << j + 1;
}

// ---- the generator ---------------------------------------------------------

std::map<std::string, std::vector<uint8_t>> filesBelow(const std::string& root)
{
    // The keys are paths relative to the root, so files of two folders can be matched by name.
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[std::filesystem::relative(e.path(), root).string()] = testsupport::readBytes(e.path().string());
    return out;
}

TEST_F(SoundContentTest, TwoRunsGiveTheSameBytesAndARerunRewritesNothing)
{
    // The build's run made the game folder's files; a second run into a
    // folder of its own gives the same bytes.
    testsupport::TempFolder dir;
    const std::string a = dir.file("a");
    ASSERT_EQ(testsupport::runTool({ORB_SOUNDGEN, a}), 0);
    const auto first = filesBelow(a);
    // The count is compared as well, because the loop below looks just at files that were made and
    // would not notice one that is missing.
    EXPECT_EQ(first.size(), rows().size());
    for (const auto& [name, bytes] : first)
        EXPECT_TRUE(bytes == testsupport::readBytes(gameFile(name))) << name;
    // A rerun leaves every file as it was.
    std::map<std::string, int64_t> times;
    for (const auto& [name, bytes] : first) {
        struct stat st {};
        stat((a + "/" + name).c_str(), &st);
        // Nanoseconds are included, since a rewrite within the same second would otherwise go
        // unnoticed. Today's seconds times 10^9 are about 1.7 * 10^18 and fit into 64 bits.
        times[name] = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    ASSERT_EQ(testsupport::runTool({ORB_SOUNDGEN, a}), 0);
    for (const auto& [name, time] : times) {
        // The word struct is needed because a function of the same name hides the type. Starting
        // from zeros, a file that vanished in the rerun gives the time 0 and fails the comparison.
        struct stat st {};
        stat((a + "/" + name).c_str(), &st);
        EXPECT_EQ(int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, time) << name;
    }
    // Nothing but the files: no temporary file is left.
    EXPECT_EQ(filesBelow(a).size(), rows().size());
}

} // namespace
