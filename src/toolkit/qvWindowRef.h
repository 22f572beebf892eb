#pragma once

class qvWindow;

/// A pointer to a window that turns null when the window is destroyed. Whatever keeps a
/// window beyond one call (the target under a drag, a balloon's anchor, the row a drag
/// started on) keeps it through one of these; a handler keeps its own window through one
/// across a call that may destroy it (a list rebuilt by the row's own click), and stops
/// when it is gone. The window lists the references to it and clears them as it goes, so
/// one thread's windows only: the toolkit runs on one thread.
class qvWindowRef {
public:
    qvWindowRef() = default;
    explicit qvWindowRef(qvWindow* window) { Attach(window); }
    qvWindowRef(const qvWindowRef& other) { Attach(other.window); }
    qvWindowRef& operator=(const qvWindowRef& other) {
        if (this != &other) Reset(other.window);
        return *this;
    }
    ~qvWindowRef() { Detach(); }

    /// Refers to the window (or to none).
    void Reset(qvWindow* newWindow = nullptr) {
        if (newWindow == window) return;
        Detach();
        Attach(newWindow);
    }
    qvWindow* Get() const { return window; }
    /// The window as the type the keeper made it with; null once it is destroyed.
    template <class T>
    T* As() const {
        return static_cast<T*>(window);
    }
    explicit operator bool() const { return window != nullptr; }
    bool operator==(const qvWindow* other) const { return window == other; }

private:
    friend class qvWindow;
    void Attach(qvWindow* newWindow);
    void Detach();

    qvWindow* window = nullptr;
    qvWindowRef* next = nullptr;  ///< the window's other references
    qvWindowRef* previous = nullptr;
};
