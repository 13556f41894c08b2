// soundgen writes every sound and music file of SoundTable.h into the game
// folder: sox synthesises each effect row in its repeatable mode, this tool
// shapes it (envelope, DC, loudness, the seam of a loop) and writes 16-bit
// mono PCM at 44100 Hz; its own sequencer renders the music from the scores.
// An ".ogg" name is then encoded by oggenc at a fixed quality with a stream
// serial made from the name. Every file is written under a temporary name
// and renamed into place; a file whose bytes are already there is left
// untouched, so a rebuild rewrites nothing.
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SoundTable.h"
#include "common/ToolArguments.h"

extern char** environ;

namespace {

const char* const kUsage =
    "usage: soundgen <game folder>\n"
    "Synthesises the game's sounds and music (tools/soundgen/SoundTable.h) into the game folder.\n";

constexpr int kRate = 44100;
constexpr double kSilentTail = 0.012; // one-shots end in this much silence
constexpr int kOggQuality = 3;
constexpr uintmax_t kMaxFile = 2u << 20;
constexpr uintmax_t kMaxTotal = 16u << 20;

std::mutex g_printLock;

void fail(const std::string& what)
{
    std::lock_guard<std::mutex> lock(g_printLock);
    std::fprintf(stderr, "soundgen: %s\n", what.c_str());
}

// Runs the program with the arguments (no shell); true when it exits with 0.
bool run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.clear();
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        out.append(block, size_t(in.gcount()));
    return true;
}

uint32_t le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// The samples of a 32-bit float wave file as sox writes it; false (with the
// reason) when it is not one channel at 44100 Hz.
bool readFloatWave(const std::string& path, std::vector<double>& samples, std::string& why)
{
    std::string b;
    if (!readFile(path, b) || b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        why = "sox wrote no wave file";
        return false;
    }
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint64_t size = le32(b, at + 4);
        if (at + 8 + size > b.size()) {
            why = "sox wrote a cut wave file";
            return false;
        }
        if (id == "fmt " && size >= 16) {
            const uint16_t channels = le16(b, at + 10);
            const uint32_t rate = le32(b, at + 12);
            const uint16_t bits = le16(b, at + 22);
            if (channels != 1) {
                why = "the recipe gives " + std::to_string(channels) + " channels; every sound must be mono";
                return false;
            }
            if (rate != kRate || bits != 32) {
                why = "the recipe gives " + std::to_string(rate) + " Hz, " + std::to_string(bits) + " bits";
                return false;
            }
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            samples.resize(size / 4);
            for (size_t i = 0; i < samples.size(); ++i) {
                const uint32_t bits = le32(b, at + 8 + 4 * i);
                float f;
                std::memcpy(&f, &bits, 4);
                samples[i] = f;
            }
            return true;
        }
        at += 8 + size + (size & 1);
    }
    why = "sox wrote no samples";
    return false;
}

void put16(std::string& b, uint16_t v)
{
    b += char(v & 0xFF);
    b += char(v >> 8);
}
void put32(std::string& b, uint32_t v)
{
    put16(b, uint16_t(v & 0xFFFF));
    put16(b, uint16_t(v >> 16));
}

// A RIFF file with "fmt " (PCM, 16 bits, mono, 44100 Hz) first, then "data".
std::string waveBytes(const std::vector<int16_t>& pcm)
{
    const uint32_t data = uint32_t(pcm.size() * 2);
    std::string b;
    b.reserve(44 + data);
    b += "RIFF";
    put32(b, 36 + data);
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1);
    put16(b, 1);
    put32(b, kRate);
    put32(b, kRate * 2);
    put16(b, 2);
    put16(b, 16);
    b += "data";
    put32(b, data);
    for (int16_t s : pcm)
        put16(b, uint16_t(s));
    return b;
}

bool writeSynced(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Puts the temporary file in place unless the target has its bytes already.
bool install(const std::string& tmp, const std::string& target)
{
    std::string made, old;
    if (readFile(tmp, made) && readFile(target, old) && made == old) {
        ::unlink(tmp.c_str());
        return true;
    }
    return std::rename(tmp.c_str(), target.c_str()) == 0;
}

bool makeFolders(const std::string& path)
{
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) {
        const std::string dir = path.substr(0, at);
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The stream serial of an Ogg file: FNV-1a of its name, 31 bits.
uint32_t serialOf(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h & 0x7FFFFFFF;
}

std::vector<std::string> splitChain(const std::string& chain)
{
    std::vector<std::string> out;
    std::istringstream in(chain);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// A shaped row is levelled here: its synthesised generators are turned down
// before the first effect behind them, so that sox's filters never clip.
void headroom(std::vector<std::string>& chain)
{
    static const char* const effects[] = {"remix", "vol", "lowpass", "highpass", "bandpass", "bend", "tremolo",
                                          "trim", "reverb", "synth"};
    for (size_t i = 1; i < chain.size(); ++i)
        for (const char* e : effects)
            if (chain[i] == e) {
                chain.insert(chain.begin() + long(i), {"vol", "0.3"});
                return;
            }
}

double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

double peakOf(const std::vector<double>& x)
{
    double p = 0;
    for (double v : x)
        p = std::max(p, std::fabs(v));
    return p;
}
double rmsOf(const std::vector<double>& x)
{
    double s = 0;
    for (double v : x)
        s += v * v;
    return x.empty() ? 0 : std::sqrt(s / double(x.size()));
}

void removeDc(std::vector<double>& x)
{
    double mean = 0;
    for (double v : x)
        mean += v;
    mean /= std::max<size_t>(1, x.size());
    for (double& v : x)
        v -= mean;
}

// A raised-cosine ramp 0..1 over u in 0..1.
double ramp(double u) { return u <= 0 ? 0 : u >= 1 ? 1 : 0.5 - 0.5 * std::cos(M_PI * u); }

// The best value (by `better`) of each window [i - w, i + w] of v, cut at
// the ends, in one pass: the indices kept are those whose values could still
// be a later window's best, in falling order of worth.
template <class Better>
std::vector<double> windowExtremes(const std::vector<double>& v, size_t w, Better better)
{
    const size_t n = v.size();
    std::vector<double> out(n);
    std::deque<size_t> kept;
    size_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        for (const size_t last = std::min(n - 1, i + w); next <= last; ++next) {
            while (!kept.empty() && !better(v[kept.back()], v[next]))
                kept.pop_back();
            kept.push_back(next);
        }
        while (kept.front() + w < i)
            kept.pop_front();
        out[i] = v[kept.front()];
    }
    return out;
}

// Keeps the peak of an impact within its first 9 ms: later parts louder
// than 0.9 of that are turned down by a gain that only falls where needed.
void holdPeakAtStart(std::vector<double>& x)
{
    const size_t head = size_t(0.009 * kRate);
    if (x.size() <= head)
        return;
    double m = 0;
    for (size_t i = 0; i < head; ++i)
        m = std::max(m, std::fabs(x[i]));
    const double limit = 0.9 * m;
    const int w = int(0.003 * kRate);
    const size_t n = x.size();
    std::vector<double> level(n);
    for (size_t i = 0; i < n; ++i)
        level[i] = std::fabs(x[i]);
    const std::vector<double> e = windowExtremes(level, size_t(w), [](double a, double b) { return a > b; });
    std::vector<double> g(n, 1.0);
    for (size_t i = head; i < n; ++i)
        g[i] = e[i] > limit ? limit / e[i] : 1.0;
    // Every gain is at most 1, so the window's least is the least of 1 and it.
    const std::vector<double> gmin = windowExtremes(g, size_t(w), [](double a, double b) { return a < b; });
    for (size_t i = head; i < n; ++i) {
        double s = 0;
        int c = 0;
        for (int d = -w; d <= w; ++d) {
            const long j = long(i) + d;
            if (j >= 0 && size_t(j) < n) {
                s += gmin[size_t(j)];
                ++c;
            }
        }
        x[i] *= std::min(1.0, s / c);
    }
}

// Envelope, edges and loudness of a one-shot.
void shapeOneShot(const soundgen::SoundRow& row, std::vector<double>& x)
{
    removeDc(x);
    const size_t n = x.size();
    const double end = row.seconds - kSilentTail;
    std::vector<double> envelope(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        double env;
        if (row.shape == soundgen::Shape::hit) {
            env = std::min(1.0, t / row.attack) * std::exp(-t / row.decay);
            // The last fifth fades to nothing.
            env *= 1.0 - ramp((t - 0.8 * end) / (0.2 * end));
        } else {
            env = ramp(t / row.attack) * (1.0 - ramp((t - (end - row.decay)) / row.decay));
        }
        envelope[i] = t >= end ? 0.0 : env;
        x[i] *= envelope[i];
    }
    // The envelope leaves a little DC of its own: taken out along it, so the
    // edges stay silent.
    double mean = 0, weight = 0;
    for (size_t i = 0; i < n; ++i) {
        mean += x[i];
        weight += envelope[i];
    }
    if (weight > 0)
        for (size_t i = 0; i < n; ++i)
            x[i] -= mean / weight * envelope[i];
    if (row.shape == soundgen::Shape::hit)
        holdPeakAtStart(x);
    const double peak = peakOf(x);
    if (peak > 0)
        for (double& v : x)
            v *= dbToGain(soundgen::targetPeak(row.loudness)) / peak;
}

// A loop: the synthesised tail past the loop's length is crossfaded into the
// head (equal power), so the last sample runs on into the first.
void shapeLoop(const soundgen::SoundRow& row, std::vector<double>& x)
{
    removeDc(x);
    const size_t n = size_t(std::lround(row.seconds * kRate));
    const size_t fade = std::min(x.size() - n, size_t(kRate));
    std::vector<double> out(x.begin(), x.begin() + long(n));
    for (size_t i = 0; i < fade; ++i) {
        const double a = std::sin(0.5 * M_PI * double(i) / double(fade));
        const double b = std::cos(0.5 * M_PI * double(i) / double(fade));
        out[i] = x[i] * a + x[n + i] * b;
    }
    x.swap(out);
}

// Loops and music: the class's RMS, turned down where the peak would pass
// its ceiling.
void levelByRms(const soundgen::SoundRow& row, std::vector<double>& x)
{
    const double rms = rmsOf(x);
    if (rms <= 0)
        return;
    double gain = dbToGain(soundgen::targetRms(row.loudness)) / rms;
    const double ceiling = dbToGain(soundgen::targetPeak(row.loudness));
    gain = std::min(gain, ceiling / peakOf(x));
    for (double& v : x)
        v *= gain;
}

std::vector<int16_t> quantise(const std::vector<double>& x)
{
    std::vector<int16_t> pcm(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        pcm[i] = int16_t(std::clamp<long>(std::lround(x[i] * 32768.0), -32767, 32767));
    return pcm;
}

// ---- the sequencer -------------------------------------------------------

// The project's generator: s = s * 214013 + 2531011, 0 .. 32767.
struct Lcg {
    uint32_t s;
    int next()
    {
        s = s * 214013u + 2531011u;
        return int((s >> 16) & 0x7FFF);
    }
    int below(int n) { return next() % n; }
};

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A sine oscillator turned by one complex multiplication a sample (set
// back onto the unit circle now and then), so that additive voices need no
// sine call per partial and sample.
struct Phasor {
    double re = 0, im = 0, stepRe = 1, stepIm = 0;
    explicit Phasor(double hz)
    {
        stepRe = std::cos(2 * M_PI * hz / kRate);
        stepIm = std::sin(2 * M_PI * hz / kRate);
        re = 1;
    }
    // sin of the phase, then one sample on.
    double next(size_t i)
    {
        const double v = im;
        const double r = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = r;
        if ((i & 1023) == 1023) {
            const double m = std::sqrt(re * re + im * im);
            re /= m;
            im /= m;
        }
        return v;
    }
};

// Adds one note of a voice to the buffer.
void addNote(std::vector<double>& out, int voice, double startSec, double seconds, double hz, double level)
{
    const size_t start = size_t(startSec * kRate);
    const double release = voice >= 10 ? 0.6 : 0.25;
    const size_t len = size_t((seconds + release) * kRate);
    std::vector<Phasor> partials;
    if (voice == 0)
        for (int k = 1; k <= 4; ++k)
            partials.emplace_back(hz * k);
    if (voice == 10)
        for (int k = 1; k <= 6; ++k) {
            partials.emplace_back(hz * 1.003 * k);
            partials.emplace_back(hz * 0.997 * k);
        }
    if (voice == 1 || voice == 11 || voice >= 20) {
        partials.emplace_back(hz * (voice == 1 ? 3.5 : voice == 11 ? 1.0 : 2.0));
        partials.emplace_back(hz);
    }
    for (size_t i = 0; i < len && start + i < out.size(); ++i) {
        const double t = double(i) / kRate;
        double env;
        double v = 0;
        switch (voice) {
        case 0: // additive organ
            env = ramp(t / 0.02) * (t < seconds ? 1.0 : 1.0 - ramp((t - seconds) / release));
            for (int k = 1; k <= 4; ++k)
                v += partials[size_t(k - 1)].next(i) / (k * k);
            break;
        case 1: { // FM bell
            env = std::min(1.0, t / 0.004) * std::exp(-t / (0.35 + 0.3 * seconds));
            const double index = 2.5 * std::exp(-t / 0.3);
            v = std::sin(2 * M_PI * hz * t + index * partials[0].next(i));
            break;
        }
        case 2: { // FM soft lead with vibrato
            env = ramp(t / 0.04) * (t < seconds ? 1.0 : 1.0 - ramp((t - seconds) / release));
            const double vib = 1.0 + 0.004 * std::sin(2 * M_PI * 5.2 * t) * ramp(t / 0.3);
            v = std::sin(2 * M_PI * hz * vib * t + 1.2 * std::sin(2 * M_PI * hz * vib * t));
            break;
        }
        case 10: // additive strings, two detuned copies
            env = ramp(t / 0.35) * (t < seconds ? 1.0 : 1.0 - ramp((t - seconds) / release));
            for (int k = 1; k <= 6; ++k)
                v += (partials[size_t(2 * k - 2)].next(i) + partials[size_t(2 * k - 1)].next(i)) / (2.0 * k);
            break;
        case 11: { // FM electric piano
            env = std::min(1.0, t / 0.005) * std::exp(-t / 0.9) *
                  (t < seconds ? 1.0 : 1.0 - ramp((t - seconds) / release));
            const double index = 1.8 * std::exp(-t / 0.5);
            v = std::sin(2 * M_PI * hz * t + index * partials[0].next(i));
            break;
        }
        default: // bass: sine with a touch of its octave
            env = std::min(1.0, t / 0.01) * std::exp(-t / 0.8) *
                  (t < seconds ? 1.0 : 1.0 - ramp((t - seconds) / release));
            v = partials[1].next(i) + 0.3 * partials[0].next(i);
            break;
        }
        out[start + i] += level * env * v;
    }
}

// A light reverb: four feedback combs into two allpasses, mixed in.
void reverb(std::vector<double>& x, double wet)
{
    const int combs[4] = {1557, 1617, 1491, 1422};
    const int passes[2] = {225, 556};
    std::vector<double> sum(x.size(), 0.0);
    for (int d : combs) {
        std::vector<double> line(size_t(d), 0.0);
        size_t at = 0;
        double low = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double y = line[at];
            low = 0.8 * y + 0.2 * low;
            line[at] = x[i] + 0.78 * low;
            sum[i] += y;
            at = (at + 1) % size_t(d);
        }
    }
    for (int d : passes) {
        std::vector<double> line(size_t(d), 0.0);
        size_t at = 0;
        for (double& v : sum) {
            const double b = line[at];
            line[at] = v + 0.5 * b;
            v = b - 0.5 * line[at];
            at = (at + 1) % size_t(d);
        }
    }
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += wet * 0.25 * sum[i];
}

// Renders a score: chords of the progression (a pad voice), a bass on the
// first and third beat, a melody walking the scale from the seed, the
// reverb, a fade at the end and half a second of silence.
std::vector<double> renderScore(const soundgen::Score& s)
{
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = s.minor ? minor : major;
    auto degreeNote = [&](int degree, int base) {
        const int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
        const int d = degree - octave * 7;
        return base + 12 * octave + scale[d];
    };
    const size_t total = size_t(std::lround(s.seconds * kRate));
    std::vector<double> out(total, 0.0);
    const double beat = 60.0 / s.tempo;
    const double bar = 4 * beat;
    const double music = s.seconds - 3.0; // the rest is the reverb's tail and the fade
    const int bars = int(music / bar);
    Lcg rng{s.seed};
    int degree = 7; // the melody starts on the tonic an octave up
    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        const int chord = s.progression[size_t(b) % s.progression.size()];
        for (int k = 0; k < 3; ++k)
            addNote(out, 10 + s.padVoice, t0, bar * 0.95, midiHz(degreeNote(chord + 2 * k, s.tonic - 12)), 0.09);
        for (int q = 0; q < 4; q += 2)
            addNote(out, 20, t0 + q * beat, beat * 1.8, midiHz(degreeNote(chord, s.tonic - 24)), 0.22);
        // The melody: a note or a rest each beat, now and then two halves.
        for (int q = 0; q < 4; ++q) {
            if (rng.below(6) == 0 && q != 0)
                continue;
            const int step = rng.below(5) - 2;
            degree = std::clamp(degree + step, 2, 13);
            if (q == 0) // strong beats fall on a tone of the chord
                degree = chord + 7 + 2 * rng.below(3) - (chord + 7 + 2 > 13 ? 7 : 0);
            if (rng.below(4) == 0) {
                addNote(out, s.melodyVoice, t0 + q * beat, beat * 0.45, midiHz(degreeNote(degree, s.tonic)), 0.16);
                const int next = std::clamp(degree + (rng.below(2) ? 1 : -1), 2, 13);
                addNote(out, s.melodyVoice, t0 + (q + 0.5) * beat, beat * 0.45, midiHz(degreeNote(next, s.tonic)),
                        0.16);
            } else {
                addNote(out, s.melodyVoice, t0 + q * beat, beat * 0.9, midiHz(degreeNote(degree, s.tonic)), 0.18);
            }
        }
    }
    reverb(out, 0.6);
    // Fade over the last seconds to nothing, half a second before the end.
    const double end = s.seconds - 0.5;
    const double fade = 5.0;
    for (size_t i = 0; i < total; ++i) {
        const double t = double(i) / kRate;
        out[i] *= t >= end ? 0.0 : 1.0 - ramp((t - (end - fade)) / fade);
    }
    removeDc(out);
    return out;
}

// ---- one row ---------------------------------------------------------------

bool makeRow(const std::string& folder, const soundgen::SoundRow& row)
{
    if (!soundgen::acceptableName(row.name)) {
        fail("refused name '" + row.name + "'");
        return false;
    }
    const std::string target = folder + "/" + row.name;
    if (!makeFolders(target)) {
        fail("cannot make the folder of " + target);
        return false;
    }
    const size_t slash = target.rfind('/');
    const std::string tmpBase = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".tmp";
    std::vector<double> x;
    if (row.shape == soundgen::Shape::score) {
        x = renderScore(soundgen::scores().at(size_t(row.score)));
        levelByRms(row, x);
    } else {
        const std::string raw = tmpBase + ".f32.wav";
        // -R: the same random numbers on every run; -D: no dither.
        std::vector<std::string> args = {"sox", "-R", "-D", "-V1", "-n", "-r", "44100", "-e", "floating-point",
                                         "-b", "32", raw};
        std::vector<std::string> chain = splitChain(row.chain);
        if (row.shape != soundgen::Shape::plain)
            headroom(chain);
        args.insert(args.end(), chain.begin(), chain.end());
        std::string why;
        const bool made = run(args) && readFloatWave(raw, x, why);
        ::unlink(raw.c_str());
        if (!made) {
            fail(row.name + ": " + (why.empty() ? "sox could not make it" : why));
            return false;
        }
        switch (row.shape) {
        case soundgen::Shape::plain: break;
        case soundgen::Shape::loop:
            if (x.size() < size_t(std::lround(row.seconds * kRate)) + kRate / 10) {
                fail(row.name + ": the recipe gives no tail to join the loop with");
                return false;
            }
            shapeLoop(row, x);
            levelByRms(row, x);
            break;
        default:
            x.resize(size_t(std::lround(row.seconds * kRate)), 0.0);
            shapeOneShot(row, x);
            break;
        }
    }
    const std::string wave = waveBytes(quantise(x));
    if (!row.ogg()) {
        const std::string tmp = tmpBase + ".wav";
        if (!writeSynced(tmp, wave) || !install(tmp, target)) {
            ::unlink(tmp.c_str());
            fail("cannot write " + target);
            return false;
        }
        return true;
    }
    const std::string tmpWave = tmpBase + ".in.wav";
    const std::string tmpOgg = tmpBase + ".ogg";
    const bool encoded = writeSynced(tmpWave, wave) &&
                         run({"oggenc", "-Q", "-q", std::to_string(kOggQuality), "--serial",
                              std::to_string(serialOf(row.name)), "-o", tmpOgg, tmpWave});
    ::unlink(tmpWave.c_str());
    if (!encoded || !install(tmpOgg, target)) {
        ::unlink(tmpOgg.c_str());
        fail("cannot encode " + target);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int end = toolargs::checkCommandLine(argc, argv, "soundgen", kUsage, 1); end >= 0)
        return end;
    const std::string folder = argv[1];
    const auto& rows = soundgen::soundRows();
    // The long rows (the music, then the loops) first, so that the workers
    // end together; the order changes no file.
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rows[a].seconds > rows[b].seconds; });
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < rows.size();)
                if (!makeRow(folder, rows[order[i]]))
                    ok = false;
        });
    for (std::thread& t : pool)
        t.join();
    if (!ok)
        return 1;
    uintmax_t total = 0;
    for (const auto& row : rows) {
        struct stat st {};
        if (::stat((folder + "/" + row.name).c_str(), &st) != 0) {
            fail("missing " + row.name);
            return 1;
        }
        if (uintmax_t(st.st_size) > kMaxFile) {
            fail(row.name + " is larger than 2 MiB");
            return 1;
        }
        total += uintmax_t(st.st_size);
    }
    if (total >= kMaxTotal) {
        fail("the sounds together are 16 MiB or more");
        return 1;
    }
    return 0;
}
