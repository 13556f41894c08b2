// The one table of the game's sounds and music: every file that soundgen
// writes into the game folder, with its kind, length, loudness class, loop
// flag and recipe, and the playlist of the music. The game's tests read the
// same table to check the built files and the names the content asks for.
//
// A recipe is a sox effect chain that synthesises the sound as raw samples
// (`sox -R -D -n ... <chain>`), or the index of a score that soundgen's own
// sequencer renders. Shaped rows get their envelope, their DC removal and
// their loudness from soundgen (see Envelope); interface rows are the sox
// chain alone.
//
// Placeholders of a chain, filled per variant of a family: {P} pitch factor,
// {F} filter frequency, {L} length, {T} length of the synthesised noise
// (offset + length + margin), {O} offset into it; "{P*440}" multiplies.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace soundgen {

// The loudness classes; each has its peak and RMS window (LoudnessWindow).
enum class Loudness { impact, step, call, loop, music, interface };

// How soundgen shapes the synthesised samples.
enum class Shape {
    plain, // interface sounds: the chain's own samples
    hit,   // attack then an exponential decay (impacts, steps, tool hits)
    swell, // attack, hold, release (voices, calls, the door)
    loop,  // the tail crossfaded into the head
    score, // rendered by the sequencer
};

struct SoundRow {
    std::string name; // content name below the game folder
    Loudness loudness;
    Shape shape;
    double seconds; // the file's length
    std::string chain; // sox effect chain, placeholders filled; empty for a score
    double attack = 0.002; // seconds
    double decay = 0.05;   // hit: time constant; swell: release seconds
    double offset = 0;     // into the synthesised noise
    double period = 0;     // loops: the modulation period the length is a whole number of
    int score = -1;        // music: index into scores()
    bool loop() const { return shape == Shape::loop; }
    bool ogg() const { return name.size() > 4 && name.compare(name.size() - 4, 4, ".ogg") == 0; }
};

// Peak and RMS (dBFS) that a class's files keep.
struct LoudnessWindow {
    double peakMin, peakMax, rmsMin, rmsMax;
};
inline LoudnessWindow loudnessWindow(Loudness l)
{
    switch (l) {
    case Loudness::impact: return {-6, -1, -26, -10};
    case Loudness::step: return {-12, -3, -32, -14};
    case Loudness::call: return {-12, -3, -36, -16};
    case Loudness::loop: return {-200, -6, -36, -20};
    case Loudness::music: return {-200, -1, -24, -14};
    case Loudness::interface: return {-12, -3, -400, 0};
    }
    return {};
}

// What soundgen aims at: a one-shot's peak, a loop's or a track's RMS.
inline double targetPeak(Loudness l)
{
    switch (l) {
    case Loudness::impact: return -2.5;
    case Loudness::step: return -6.0;
    case Loudness::call: return -8.0;
    case Loudness::loop: return -8.0;
    case Loudness::music: return -1.5;
    case Loudness::interface: return 0;
    }
    return 0;
}
inline double targetRms(Loudness l) { return l == Loudness::loop ? -27.0 : l == Loudness::music ? -18.0 : 0; }

// A score of the sequencer: a key (MIDI note of the tonic), a tempo, a mode,
// a chord progression (scale degrees), the seed of the melody and the voices.
struct Score {
    const char* title;
    int tonic;      // MIDI note
    int tempo;      // beats a minute
    bool minor;
    std::vector<int> progression; // scale degrees 0..6, one a bar of four beats
    uint32_t seed;
    int melodyVoice; // 0 additive organ, 1 FM bell, 2 FM soft lead
    int padVoice;    // 0 additive strings, 1 FM electric piano
    double seconds;  // total length, the fade included
};

inline const std::vector<Score>& scores()
{
    static const std::vector<Score> s = {
        {"menu theme", 57, 84, true, {0, 5, 3, 4}, 11, 1, 0, 60},
        {"morning", 62, 96, false, {0, 4, 5, 3}, 23, 0, 0, 56},
        {"day fields", 67, 112, false, {0, 3, 4, 0, 5, 3, 1, 4}, 37, 2, 1, 52},
        {"wandering", 64, 100, true, {0, 6, 5, 6}, 41, 1, 1, 66},
        {"forest", 65, 76, false, {0, 1, 3, 0}, 53, 0, 0, 70},
        {"dusk", 60, 70, true, {0, 3, 6, 2}, 67, 2, 0, 62},
        {"night", 55, 60, true, {0, 5, 6, 4}, 71, 1, 0, 72},
        {"caves", 52, 66, true, {0, 1, 0, 6}, 83, 0, 1, 68},
        {"building", 69, 120, false, {0, 5, 1, 4}, 97, 2, 1, 48},
        {"journey", 59, 90, false, {0, 4, 5, 2, 3, 0, 3, 4}, 101, 1, 0, 64},
    };
    return s;
}

namespace detail {

// "{P*440}" and the like filled from the variant's values.
inline std::string fill(const std::string& chain, double p, double f, double l, double t, double o)
{
    std::string out;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i] != '{') {
            out += chain[i];
            continue;
        }
        const size_t end = chain.find('}', i);
        const std::string expr = chain.substr(i + 1, end - i - 1);
        double v = 0;
        switch (expr[0]) {
        case 'P': v = p; break;
        case 'F': v = f; break;
        case 'L': v = l; break;
        case 'T': v = t; break;
        case 'O': v = o; break;
        }
        if (expr.size() > 2 && expr[1] == '*')
            v *= std::stod(expr.substr(2));
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", v);
        out += text;
        i = end;
    }
    return out;
}

// A family of variants "prefix<n>suffix", n = first .. last: pitch, filter
// and length run from their first to their last value over the variants (in
// the order given by a fixed stride, so that neighbours differ), and each
// variant reads the noise from an offset of its own.
struct Family {
    std::string prefix;
    int first, last;
    std::string suffix;
    Loudness loudness;
    Shape shape;
    double p0, p1, f0, f1, l0, l1;
    double attack, decay;
    std::string chain;
};

inline void expand(std::vector<SoundRow>& rows, const Family& f)
{
    const int count = f.last - f.first + 1;
    for (int i = 0; i < count; ++i) {
        // A stride through the variants: 0, 2, 4, ..., 1, 3, ...
        const int half = (count + 1) / 2;
        const int k = i < half ? 2 * i : 2 * (i - half) + 1;
        const double u = count > 1 ? double(k) / (count - 1) : 0.5;
        const double p = f.p0 + (f.p1 - f.p0) * u;
        const double fr = f.f0 + (f.f1 - f.f0) * (1 - u);
        const double l = std::round((f.l0 + (f.l1 - f.l0) * u) * 1000) / 1000;
        const double o = 0.37 * (i + 1);
        const double t = o + l + 0.05;
        const std::string name = f.prefix + (count > 1 || f.first != 0 ? std::to_string(f.first + i) : "") + f.suffix;
        SoundRow row{name, f.loudness, f.shape, l, fill(f.chain, p, fr, l, t, o), f.attack, f.decay, o};
        rows.push_back(row);
    }
}

} // namespace detail

// Every sound file, in writing order: the effects, the interface sounds and
// the music.
inline const std::vector<SoundRow>& soundRows()
{
    static const std::vector<SoundRow> rows = [] {
        using detail::Family;
        using L = Loudness;
        using S = Shape;
        std::vector<SoundRow> r;
        auto fam = [&r](const Family& f) { detail::expand(r, f); };
        auto one = [&r](const std::string& name, L loudness, S shape, double seconds, double attack, double decay,
                        const std::string& chain, double p = 1, double f = 1000) {
            detail::expand(r, {name, 0, 0, "", loudness, shape, p, p, f, f, seconds, seconds, attack, decay, chain});
            r.back().name = name;
        };
        const std::string w = "sound/weapons/";
        // Swings: a band of noise that falls.
        fam({w + "swordswing", 1, 2, ".wav", L::impact, S::swell, 1, 1, 2200, 1500, 0.36, 0.44, 0.05, 0.18,
             "synth {T} whitenoise vol 0.3 bandpass {F} 1.2q bend 0.03,-1100,{L*0.7} highpass 200 trim {O} {L}"});
        // Sword hits: inharmonic partials ringing out.
        one(w + "swordhit1.wav", L::impact, S::hit, 0.62, 0.001, 0.13,
            "synth {T} sine 1230 sine 1847 sine 2911 sine 4127 whitenoise "
            "remix 1v0.35,2v0.25,3v0.2,4v0.12,5v0.08 highpass 300 trim {O} {L}");
        one(w + "swordhit.wav", L::impact, S::hit, 0.7, 0.001, 0.16,
            "synth {T} sine 1013 sine 1621 sine 2467 sine 3550 whitenoise "
            "remix 1v0.35,2v0.28,3v0.18,4v0.1,5v0.08 highpass 300 trim {O} {L}");
        one(w + "stickhit.wav", L::impact, S::hit, 0.3, 0.001, 0.045,
            "synth {T} sine 430 sine 917 pinknoise remix 1v0.4,2v0.2,3v0.45 lowpass 2600 trim {O} {L}");
        // Bangs: a crack and a short tail.
        fam({w + "bang", 1, 2, ".wav", L::impact, S::hit, 1, 1, 7000, 5200, 0.5, 0.58, 0.001, 0.06,
             "synth {T} whitenoise brownnoise remix 1v0.6,2v0.6 lowpass {F} highpass 90 trim {O} {L}"});
        // Explosions: a burst of noise over a low rumble.
        fam({w + "explosion", 1, 3, ".wav", L::impact, S::hit, 0.85, 1.2, 2400, 1200, 0.9, 0.97, 0.003, 0.22,
             "synth {T} whitenoise brownnoise sine {P*48} remix 1v0.35,2v0.9,3v0.25 lowpass {F} "
             "reverb 30 highpass 30 trim {O} {L}"});

        const std::string m = "sound/monster/";
        one(m + "hitorganic.wav", L::impact, S::hit, 0.28, 0.002, 0.07,
            "synth {T} brownnoise sine 95 remix 1v0.6,2v0.5 lowpass 700 highpass 40 trim {O} {L}");
        // The newt: a hiss with tremolo, and a snap.
        one(m + "echse1.wav", L::impact, S::swell, 0.9, 0.06, 0.3,
            "synth {T} whitenoise vol 0.5 highpass 2400 lowpass 8000 tremolo 13 75 trim {O} {L}");
        one(m + "echseattack1.wav", L::impact, S::hit, 0.26, 0.001, 0.05,
            "synth {T} whitenoise sine 720 remix 1v0.5,2v0.4 highpass 400 lowpass 7000 trim {O} {L}");
        // Spiders: chitters of clicks.
        one(m + "bigspider1.wav", L::impact, S::swell, 0.8, 0.03, 0.25,
            "synth {T} pinknoise lowpass 1100 highpass 120 synth {T} square amod 17 trim {O} {L}");
        fam({m + "smallspider", 1, 2, ".wav", L::impact, S::swell, 34, 47, 3200, 2600, 0.46, 0.52, 0.02, 0.18,
             "synth {T} whitenoise highpass {F} lowpass 9000 synth {T} square amod {P} trim {O} {L}"});

        // Footsteps per material.
        const std::string st = m + "step/";
        fam({st + "stone", 1, 5, "better.wav", L::step, S::hit, 0.8, 1.25, 2400, 1300, 0.22, 0.3, 0.001, 0.035,
             "synth {T} whitenoise sine {P*900} remix 1v0.7,2v0.2 highpass {F} lowpass 7000 trim {O} {L}"});
        fam({st + "grass", 2, 3, ".wav", L::step, S::hit, 1, 1, 3600, 2600, 0.3, 0.34, 0.002, 0.08,
             "synth {T} pinknoise bandpass {F} 0.9q synth {T} brownnoise amod trim {O} {L}"});
        fam({st + "snow", 1, 4, ".wav", L::step, S::hit, 55, 80, 3400, 2200, 0.3, 0.38, 0.002, 0.09,
             "synth {T} whitenoise lowpass {F} highpass 300 synth {T} square amod {P} trim {O} {L}"});
        fam({st + "wood", 1, 5, ".wav", L::step, S::hit, 0.8, 1.3, 1900, 1200, 0.24, 0.3, 0.001, 0.045,
             "synth {T} sine {P*170} sine {P*395} pinknoise remix 1v0.45,2v0.25,3v0.35 lowpass {F} trim {O} {L}"});
        fam({st + "lowwater", 1, 7, ".wav", L::step, S::hit, 0.8, 1.3, 2600, 1400, 0.28, 0.36, 0.004, 0.08,
             "synth {T} whitenoise sine {P*420}:{P*260} remix 1v0.7,2v0.3 bandpass {F} 0.8q trim {O} {L}"});
        fam({st + "deepwater", 1, 5, ".wav", L::step, S::hit, 0.8, 1.25, 1400, 800, 0.4, 0.46, 0.006, 0.13,
             "synth {T} whitenoise brownnoise sine {P*220}:{P*140} remix 1v0.4,2v0.5,3v0.3 lowpass {F} "
             "highpass 60 trim {O} {L}"});
        fam({st + "gravel", 2, 5, ".wav", L::step, S::hit, 90, 130, 5200, 3000, 0.24, 0.3, 0.001, 0.055,
             "synth {T} whitenoise highpass 700 lowpass {F} synth {T} square amod {P} trim {O} {L}"});

        // The voxel tools: hits per material, placing, and nothing to place.
        const std::string t = "sound/tools/";
        fam({t + "hit_default", 1, 4, ".wav", L::step, S::hit, 0.8, 1.3, 2500, 1500, 0.2, 0.26, 0.001, 0.035,
             "synth {T} sine {P*620} pinknoise remix 1v0.4,2v0.6 lowpass {F} highpass 150 trim {O} {L}"});
        fam({t + "hit_stone", 1, 6, ".wav", L::step, S::hit, 0.75, 1.3, 3000, 1500, 0.2, 0.28, 0.001, 0.03,
             "synth {T} whitenoise sine {P*1150} remix 1v0.7,2v0.25 highpass {F} lowpass 8000 trim {O} {L}"});
        fam({t + "hit_wood", 1, 5, ".wav", L::step, S::hit, 0.8, 1.3, 2100, 1300, 0.22, 0.28, 0.001, 0.045,
             "synth {T} sine {P*240} sine {P*530} pinknoise remix 1v0.45,2v0.25,3v0.35 lowpass {F} trim {O} {L}"});
        fam({t + "hit_metal", 1, 7, ".wav", L::step, S::hit, 0.75, 1.35, 9000, 6000, 0.32, 0.42, 0.001, 0.09,
             "synth {T} sine {P*2130} sine {P*3371} sine {P*5117} whitenoise remix 1v0.4,2v0.3,3v0.2,4v0.1 "
             "lowpass {F} trim {O} {L}"});
        fam({t + "hit_pottery", 1, 4, ".wav", L::step, S::hit, 0.8, 1.3, 3000, 2000, 0.2, 0.24, 0.001, 0.028,
             "synth {T} sine {P*1560} sine {P*2470} whitenoise remix 1v0.35,2v0.25,3v0.4 highpass {F} trim {O} {L}"});
        one(t + "hit_none.wav", L::step, S::hit, 0.15, 0.004, 0.04,
            "synth {T} sine 190 sine 285 remix 1v0.7,2v0.3 lowpass 500 trim {O} {L}");
        fam({t + "place_default", 1, 5, ".wav", L::step, S::hit, 0.8, 1.3, 700, 420, 0.26, 0.32, 0.002, 0.055,
             "synth {T} brownnoise sine {P*75} remix 1v0.6,2v0.5 lowpass {F} highpass 35 trim {O} {L}"});
        fam({t + "place_wood", 1, 7, ".wav", L::step, S::hit, 0.8, 1.35, 1500, 800, 0.26, 0.34, 0.002, 0.06,
             "synth {T} brownnoise sine {P*110} sine {P*260} remix 1v0.5,2v0.4,3v0.25 lowpass {F} highpass 35 "
             "trim {O} {L}"});

        // The door: a creak over a slide.
        one("sound/objects/doormove.wav", L::impact, S::swell, 1.8, 0.08, 0.4,
            "synth {T} sawtooth 105 brownnoise remix 1v0.3,2v0.7 synth {T} sine fmod 3 lowpass 1400 "
            "tremolo 7 40 highpass 50 trim {O} {L}");

        // Ambient calls: bird chirps of sine sweeps with vibrato, low animal calls.
        const std::string fo = "sound/env/forest/";
        one(fo + "bird1.wav", L::call, S::swell, 0.6, 0.01, 0.08,
            "synth {T} sine 3100:4600 synth {T} sine fmod 11 synth {T} square amod 7.5 lowpass 9000 trim {O} {L}");
        one(fo + "bird2.wav", L::call, S::swell, 0.8, 0.01, 0.1,
            "synth {T} sine 4200:2800 synth {T} sine fmod 9 synth {T} square amod 5 lowpass 9000 trim {O} {L}");
        one(fo + "bird1long.wav", L::call, S::swell, 4.0, 0.02, 0.3,
            "synth {T} sine 2900:4400 synth {T} sine fmod 13 synth {T} square amod 4.5 tremolo 0.5 60 "
            "lowpass 9000 trim {O} {L}");
        fam({fo + "animal", 1, 4, ".wav", L::call, S::swell, 110, 190, 900, 600, 1.2, 2.4, 0.12, 0.5,
             "synth {T} sawtooth {P}:{P*0.8} synth {T} sine fmod 5 lowpass {F} tremolo 3 30 trim {O} {L}"});

        // Ambient loops, a whole number of their modulation periods long.
        auto loop = [&r](const std::string& name, double seconds, double period, const std::string& chain) {
            const double t = seconds + 1.05;
            r.push_back({name, L::loop, S::loop, seconds, detail::fill(chain, 1, 1, seconds, t, 0), 0, 0, 0, period});
        };
        loop("sound/env/mountain/wind.wav", 20, 10,
             "synth {T} brownnoise lowpass 900 highpass 40 tremolo 0.1 60");
        loop("sound/env/ocean/ocean2.wav", 20, 5,
             "synth {T} pinknoise brownnoise remix 1v0.5,2v0.7 lowpass 1500 highpass 40 tremolo 0.2 85");
        loop("sound/env/grassenv2.ogg", 16, 8,
             "synth {T} brownnoise sine 4300 synth {T} sine amod 28 remix 1v1,2v0.04 lowpass 6000 highpass 40 "
             "tremolo 0.125 40");
        loop("sound/env/forest/forestbg.ogg", 24, 4,
             "synth {T} pinknoise highpass 1200 lowpass 6500 tremolo 0.25 45");

        // The interface sounds of the GUI.
        auto ui = [&r](const std::string& name, double seconds, const std::string& chain) {
            r.push_back({"sound/ui/" + name, L::interface, S::plain, seconds, chain});
        };
        ui("hover1.wav", 0.07, "synth 0.07 sine 1760 sine 2640 remix 1,2 fade q 0.004 0.07 0.05 vol 0.35");
        ui("clicksound1.wav", 0.045, "synth 0.045 square 880 vol 0.4 lowpass 3000 fade h 0 0.045 0.04");
        ui("clicksound3.wav", 0.1, "synth 0.1 sine 1320:1980 fade q 0.003 0.1 0.06 vol 0.4");
        ui("click1.wav", 0.025, "synth 0.025 pinknoise highpass 2500 fade h 0.001 0.025 0.02 gain -n -6");
        ui("menuopen.wav", 0.22, "synth 0.22 sine 330:990 fade q 0.02 0.22 0.12 vol 0.45");
        ui("menuclose.wav", 0.22, "synth 0.22 sine 990:330 fade q 0.02 0.22 0.12 vol 0.45");

        // The music.
        for (size_t i = 0; i < scores().size(); ++i) {
            char name[48];
            std::snprintf(name, sizeof name, "music/track%02u.ogg", unsigned(i + 1));
            SoundRow row{name, L::music, S::score, scores()[i].seconds, ""};
            row.score = static_cast<int>(i);
            r.push_back(row);
        }
        return r;
    }();
    return rows;
}

// The playlist of the game layer: track01 to track06, track01 again, then
// track07 to track10. The menu music is its first entry.
inline const std::vector<std::string>& playlist()
{
    static const std::vector<std::string> list = {
        "music/track01.ogg", "music/track02.ogg", "music/track03.ogg", "music/track04.ogg",
        "music/track05.ogg", "music/track06.ogg", "music/track01.ogg", "music/track07.ogg",
        "music/track08.ogg", "music/track09.ogg", "music/track10.ogg"};
    return list;
}
inline const std::string& menuMusic() { return playlist().front(); }

// The families whose files an emitter chooses among: names that differ
// only in their number.
inline std::string familyOf(const std::string& name)
{
    std::string out;
    for (char c : name)
        if (c < '0' || c > '9')
            out += c;
    return out;
}

// A name the generator accepts: a relative content name of letters, digits,
// '_', '-', '.' and '/', no empty or "." or ".." component, no line feed or
// ';' (sound lines split there), no '\', no drive colon and nothing beyond
// ASCII (so no disk-path mark U+00A7).
inline bool acceptableName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (char c : part) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                            c == '-' || c == '.';
            if (!ok)
                return false;
        }
        start = end + 1;
    }
    return name.size() > 4 &&
           (name.compare(name.size() - 4, 4, ".wav") == 0 || name.compare(name.size() - 4, 4, ".ogg") == 0);
}

} // namespace soundgen
