#pragma once

#include <memory>

/// The parameters a port's value depends on. A `Settings` object is a value: ports and
/// links keep clones of their own and destroy them (with everything a clone holds) when
/// they replace them or are destroyed.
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

protected:
    /// `other` as the receiver's own class, or null when it is of another class; the
    /// `Differs` implementations answer true for null.
    template <class T>
    static const T* SameClass(const Settings& other) {
        return dynamic_cast<const T*>(&other);
    }
};
