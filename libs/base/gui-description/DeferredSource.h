// Deferred settings sources: the row edits a pending copy of one setting, which
// is written to the setting only when the dialog commits (see
// gui-description/SettingsUpdate.h). Each source also knows the setting's
// reset value and up to four preset values.
//
// Comparison by commit: plain equality of the setting's type, so a NaN copy
// of a float setting always counts as changed, and of two texts an empty and
// a non-empty one differ while two empty ones are equal.
#pragma once

#include <algorithm>
#include <type_traits>

#include "core/HotKey.h"
#include "gui-description/DataSource.h"
#include "gui-description/SettingsUpdate.h"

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

    // A preset stores into the setting at once, so the commit after it
    // finds nothing pending; it still answers the row's class when a preset
    // left the setting other than it was before the first preset since the
    // last commit (the player is told to restart for a preset too).
    int commit() override
    {
        if (!m_setting)
            return UpdateNone;
        const bool presetChanged = m_presetApplied && !(*m_setting == m_beforePreset);
        m_presetApplied = false;
        if (*m_setting == m_pending)
            return presetChanged ? m_updateClass : UpdateNone;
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
        if (!m_setting)
            return;
        if (!m_presetApplied) {
            m_presetApplied = true;
            m_beforePreset = *m_setting;
        }
        *m_setting = value;
    }

    T* m_setting;
    T m_pending;
    int32_t m_updateClass;
    T m_resetValue;
    TSettingsPresets<T> m_presets;
    bool m_presetApplied = false; // since the last commit
    T m_beforePreset = T();       // the setting before that first preset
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

class CStringDeferredPointerSource : public CDeferredPointerSource<CQelString> {
public:
    using CDeferredPointerSource::CDeferredPointerSource;
};

template <class T>
class CGeneralDeferredPointerSource : public CDeferredPointerSource<T> {
public:
    using CDeferredPointerSource<T>::CDeferredPointerSource;
};
