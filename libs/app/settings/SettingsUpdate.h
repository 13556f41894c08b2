// Deferred settings sources: each row of the settings panels edits a pending
// copy of one setting; OK commits every pending value at once and learns the
// largest update class, Cancel reverts them, and the quality preset buttons
// write their values into the pending value and the setting at once.
//
// Update classes returned by a commit: 0 nothing changed, 1 takes effect at
// once, 3 needs a restart (the dialog says so), 4 needs a restart and the
// display mode is applied again at once.
#pragma once

#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/RefPtr.h"
#include "gui-description/DataSource.h"

class CSettingsUpdateInterface {
public:
    enum : int { UpdateNone = 0, UpdateImmediate = 1, UpdateRestart = 3, UpdateDisplayMode = 4 };
    enum : int { PresetReset = 0, PresetLow = 1, PresetMiddle = 2, PresetHigh = 3, PresetUltra = 4 };

    virtual ~CSettingsUpdateInterface() = default;
    // Writes a differing pending value into the setting and returns the update
    // class; 0 (and nothing written) when they are equal.
    virtual int commit() = 0;
    // The pending value becomes the setting's value.
    virtual void revert() = 0;
    // Level 0 writes the reset value, 1..4 the Low, Middle, High or Ultra value
    // when the source has presets, into the pending value and the setting.
    virtual void applyPreset(int level) = 0;
};

// The ordered set of the sources of one settings dialog. Registration keeps a
// counted reference, so a source lives as long as its registration.
class CSettingsUpdateControl : public ReferenceQelOB {
public:
    CSettingsUpdateControl() = default;
    ~CSettingsUpdateControl() override = default;

    // A source that is registered already is not added again.
    void registerSource(CSettingsUpdateInterface* source);
    int getSourceCount() const { return static_cast<int>(m_sources.size()); }
    // Commits every source; the largest result (0 when nothing changed).
    int commitAll();
    void revertAll();
    // Applies the preset level to every registered source.
    void applyPresetAll(int level);

private:
    struct Entry {
        CSettingsUpdateInterface* source;
        qel_refptr<ReferenceQelOB> hold;
    };
    std::vector<Entry> m_sources;
};

// Low, Middle, High and Ultra values of a row; used when enabled is set.
template <class T>
struct TSettingsPresets {
    bool enabled = false;
    T values[4] = {};

    TSettingsPresets() = default;
    TSettingsPresets(const T& low, const T& middle, const T& high, const T& ultra)
        : enabled(true), values{low, middle, high, ultra}
    {
    }
};

// The deferred source over a setting of type T, seen by the rows as values of
// type V (float settings are edited in double precision).
template <class T, class V = T>
class CDeferredPointerSource : public CValueSource<V>, public CSettingsUpdateInterface {
public:
    CDeferredPointerSource(CSettingsUpdateControl* updater, T* setting, int updateClass, const T& resetValue,
                           const TSettingsPresets<T>& presets = TSettingsPresets<T>())
        : m_setting(setting), m_pending(setting ? *setting : T()), m_updateClass(updateClass),
          m_resetValue(resetValue), m_presets(presets)
    {
        if (updater)
            updater->registerSource(this);
    }

    V getValue(const TSourceAccess& /*access*/) override { return static_cast<V>(m_pending); }
    void setValue(const TSourceAccess& /*access*/, typename CValueSource<V>::ArgType value) override
    {
        m_pending = static_cast<T>(value);
    }

    int commit() override
    {
        if (!m_setting || *m_setting == m_pending)
            return UpdateNone;
        *m_setting = m_pending;
        return m_updateClass;
    }
    void revert() override
    {
        if (m_setting)
            m_pending = *m_setting;
    }
    void applyPreset(int level) override
    {
        if (level == PresetReset)
            store(m_resetValue);
        else if (level >= PresetLow && level <= PresetUltra && m_presets.enabled)
            store(m_presets.values[level - PresetLow]);
    }

    // The range of the row that shows the source: preset values are kept
    // inside it, so a preset never stores a value the row cannot show.
    void setPresetRange(const T& minimum, const T& maximum)
    {
        m_hasRange = true;
        m_min = minimum;
        m_max = maximum;
    }

    const T& getPending() const { return m_pending; }
    const T& getResetValue() const { return m_resetValue; }
    int getUpdateClass() const { return m_updateClass; }
    const TSettingsPresets<T>& getPresets() const { return m_presets; }
    T* getSetting() const { return m_setting; }

private:
    void store(T value)
    {
        if constexpr (std::is_arithmetic_v<T>) {
            if (m_hasRange)
                value = std::clamp(value, m_min, std::max(m_min, m_max));
        }
        m_pending = value;
        if (m_setting)
            *m_setting = value;
    }

    T* m_setting;
    T m_pending;
    int32_t m_updateClass;
    T m_resetValue;
    TSettingsPresets<T> m_presets;
    bool m_hasRange = false;
    T m_min = T();
    T m_max = T();
};

class CIntDeferredPointerSource : public CDeferredPointerSource<int32_t, int> {
public:
    using CDeferredPointerSource::CDeferredPointerSource;
};

class CBoolDeferredPointerSource : public CDeferredPointerSource<bool> {
public:
    using CDeferredPointerSource::CDeferredPointerSource;
};

class CFloatDeferredPointerSource : public CDeferredPointerSource<float, double> {
public:
    using CDeferredPointerSource::CDeferredPointerSource;
};

template <class T>
class CGeneralDeferredPointerSource : public CDeferredPointerSource<T> {
public:
    using CDeferredPointerSource<T>::CDeferredPointerSource;
};
