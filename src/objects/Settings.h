#pragma once

#include <memory>

/// The parameters a port's value depends on. A `Settings` object is a value: ports and
/// links keep copies (one record may serve many, `SettingsPool`, and is then never
/// written) and let them go when they replace them or are destroyed.
class Settings {
public:
    Settings() = default;
    Settings(const Settings&) = default;
    Settings& operator=(const Settings&) = default;
    virtual ~Settings() = default;

    /// True when a value computed under `other` cannot stand for a value under the
    /// receiver. May be asymmetric (a flag of the receiver can force a difference), so
    /// callers say which object is the receiver. Settings of another class always differ.
    virtual bool Differs(const Settings& other) const = 0;
    /// A new, independent copy, owned by the caller.
    virtual std::unique_ptr<Settings> Clone() const = 0;
    /// True when a port may hold `other` itself in place of a copy of the receiver: both
    /// are of one class and every value either holds is the same, so that no reader can
    /// tell them apart. False here; a class that answers true for its equals lets
    /// `SettingsPool` hold one record for the many ports given them (every letter of a
    /// text hands its ports the same settings).
    virtual bool SameValues(const Settings& other) const {
        (void)other;
        return false;
    }
    /// The base holds no values: it lets a class default the comparison of its own fields.
    /// Records are compared through `Differs` and `SameValues`.
    bool operator==(const Settings&) const = default;

protected:
    /// `other` as the receiver's own class, or null when it is of another class; the
    /// `Differs` implementations answer true for null.
    template <class T>
    static const T* SameClass(const Settings& other) {
        return dynamic_cast<const T*>(&other);
    }
};
