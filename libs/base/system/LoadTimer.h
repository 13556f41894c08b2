// Load-time measurement: the time spent loading textures, models and sounds,
// summed over the run from short-lived scope records around each load.
#pragma once

#include <cstdint>

#include "core/QelOB.h"

class CCentralTimeMeasurement : public CQelOB {
public:
    enum Kind : int { KindTexture = 0, KindModel = 1, KindSound = 2 };

    // The one instance, made with zero sums on first use and never destroyed.
    static CCentralTimeMeasurement* getInstance();

    // Adds seconds to the sum of the kind; other kinds add nothing.
    void add(int kind, double seconds);
    // "Total Time: ", then the model, texture and sound sums, one line each.
    void print();

    double getModelSeconds() const { return m_modelSeconds; }
    double getTextureSeconds() const { return m_textureSeconds; }
    double getSoundSeconds() const { return m_soundSeconds; }

private:
    CCentralTimeMeasurement() = default;

    double m_modelSeconds = 0.0;
    double m_textureSeconds = 0.0;
    double m_soundSeconds = 0.0;
};

// Kept on the caller's stack around one load: start before, stop after (also
// when the load ends by an exception).
struct CTimeMeasurementScope {
    double startTime = 0.0; // sysGetTime when the measurement began
    int32_t kind = 0;       // 0 texture, 1 model, 2 sound

    // Stores the kind and the current time; makes sure the sums exist.
    void start(int measuredKind);
    // Adds the time since start to the sum of the kind.
    void stop();
};
