#pragma once
// A real X display for tests: an Xvfb server of the test's own, a program started on it,
// its windows found by process, their pixels read back from the X server (what a person
// sees, not what the program believes it drew) and real input sent through XTest.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tolbtest {

using namespace std::chrono_literals;

/// A rectangle in a window's pixels.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

/// Pixels read from the X server: 0x00RRGGBB, rows from the top.
struct ScreenImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    bool Empty() const { return width <= 0 || height <= 0; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    /// Pixels of the part (clipped to the image).
    ScreenImage Crop(const ScreenRect& part) const;
    /// Pixels of the part for which the test holds.
    int Count(const ScreenRect& part, const std::function<bool(uint32_t)>& test) const;
    bool operator==(const ScreenImage& other) const = default;
    /// Writes a 24-bit PNG; false when the file cannot be written.
    bool SavePng(const std::string& path) const;
};

/// Red, green and blue of a pixel.
inline int Red(uint32_t p) { return int((p >> 16) & 0xFF); }
inline int Green(uint32_t p) { return int((p >> 8) & 0xFF); }
inline int Blue(uint32_t p) { return int(p & 0xFF); }

/// Polls the condition until it holds or the time is up (polls are cheap; there are no
/// fixed waits to tune for a loaded machine). The time counts as a machine with a core to
/// spare would spend it: while more programs want the processor than it has cores, each
/// second counts for the share of a core the program gets, so a busy machine makes the
/// wait longer, never a failure. True when it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll = 40ms);

/// An X server (Xvfb) on a display number it chooses itself (-displayfd), so that tests
/// running side by side never share one. Stopped with the object.
class XvfbServer {
public:
    /// Starts the server with one screen of the size; null, with the reason, when it does not
    /// start (Xvfb missing is a failure of the test, never a reason to skip it).
    static std::unique_ptr<XvfbServer> Start(int width, int height, std::string& outError);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    /// ":N"
    const std::string& DisplayName() const { return name; }

private:
    XvfbServer() = default;
    pid_t pid = -1;
    std::string name;
};

/// A program run as a child process with extra environment variables; its standard output
/// and error go to a log file. Ended (SIGTERM, then SIGKILL) with the object.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Runs the program with `environment` added to this process's, its output in `logPath`.
    /// An environment that gives a HOME gives the data, settings, cache, state and documents
    /// folders under it too, where it names them not itself.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& logPath, std::string& outError);
    pid_t Pid() const { return pid; }
    bool Running();
    /// Waits for the end; the exit code (128 + signal for a signal), or nothing at the
    /// timeout.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    /// Sends the signal (nothing when the program has ended).
    void Signal(int signal);
    std::string Log() const;
    /// Whether the running program is asleep (waiting for input or a timer) rather than at
    /// work, waiting for a processor or waiting for its other threads' work; false once it
    /// ended.
    bool Sleeping() const;
    /// Processor time the ended program used (user and system), in seconds: what it cost,
    /// whatever else kept the machine busy.
    double CpuSeconds() const { return cpuSeconds; }

private:
    pid_t pid = -1;
    std::optional<int> exitCode;
    double cpuSeconds = 0.0;
    std::string logPath;
};

/// A connection to the X server that finds a process's windows, reads their pixels and
/// sends input as a person's mouse and keyboard would (XTest).
class XClient {
public:
    using WindowId = unsigned long;

    /// Null, with the reason, when the display cannot be opened or lacks XTest.
    static std::unique_ptr<XClient> Connect(const std::string& displayName, std::string& outError);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    struct WindowInfo {
        WindowId id = 0;
        ScreenRect rect;  ///< on the screen
        std::string title;
    };
    /// The mapped top-level windows of the process (by _NET_WM_PID), topmost last.
    std::vector<WindowInfo> WindowsOf(pid_t pid);
    /// Where the window is on the screen now; nothing when it is gone or unmapped.
    std::optional<ScreenRect> RectOf(WindowId window);
    /// The window's pixels as the X server holds them; empty when it is gone.
    ScreenImage Grab(WindowId window);

    /// Pointer and buttons, in the window's pixels (button 1 left, 3 right).
    void MoveTo(WindowId window, int x, int y);
    void Press(int button);
    void Release(int button);
    void Click(WindowId window, int x, int y, int button = 1);
    /// Presses at `from`, moves to `to` in `steps` moves, releases.
    void Drag(WindowId window, int fromX, int fromY, int toX, int toY, int steps = 12, int button = 1);
    /// A key by its keysym name ("Down", "Return", "a"), with modifiers held ("Control_L").
    void Key(const std::string& keysym, const std::vector<std::string>& modifiers = {});
    /// Asks the window to close as a window manager's close box does (WM_DELETE_WINDOW).
    void CloseWindow(WindowId window);
    /// Sends what is queued and waits until the server has handled it.
    void Sync();

private:
    XClient() = default;
    struct Connection;
    std::unique_ptr<Connection> connection;
};

/// The real tolbrane-setup on a display of its own: the fixture the screen tests share.
/// Starts Xvfb, writes the project, runs the program through SDL's X11 driver and finds
/// its window.
class SetupOnScreen {
public:
    struct Options {
        /// Text of the project made when `projectText` is empty.
        std::string text = "Tolbrane";
        /// A whole project file's text (empty: the program makes one of `text`).
        std::string projectText;
        /// Where screenshots go (made when missing).
        std::string shotFolder;
        /// The X screen's size.
        int screenWidth = 1600, screenHeight = 1000;
        /// Run in the program's new home before the program starts (another program that
        /// uses the home first); false, with the reason, stops the start.
        std::function<bool(const std::string& home, std::string& outError)> beforeStart;
    };

    SetupOnScreen() = default;
    ~SetupOnScreen();

    /// False with the reason in `outError` when any step fails; the program's log is in the
    /// reason.
    bool Start(const Options& options, std::string& outError);

    XClient& X() { return *client; }
    ChildProcess& Program() { return program; }
    /// The main window as last found (`Grab` looks for it again).
    XClient::WindowId Window() const { return mainWindow; }
    const std::string& ProjectPath() const { return projectPath; }
    /// The program's home: a new user's, made empty for it.
    std::string HomeFolder() const { return folder + "/home"; }

    /// The main window's pixels now.
    ScreenImage Grab();
    /// The main window's pixels once they stayed the same for `quiet` (they are presented
    /// within a tenth of a second of any drawing) while the program mostly slept: a program
    /// busy with a long piece of work leaves its pixels alone too. Nothing when they never
    /// settle.
    std::optional<ScreenImage> GrabSettled(std::chrono::milliseconds quiet = 500ms,
                                           std::chrono::milliseconds timeout = 120s);
    /// As `GrabSettled`, for another window of the program (a dialog).
    std::optional<ScreenImage> GrabSettled(XClient::WindowId window, std::chrono::milliseconds quiet,
                                           std::chrono::milliseconds timeout);
    /// Waits until the grabbed pixels pass the test; the last grab either way.
    std::pair<bool, ScreenImage> WaitForImage(const std::function<bool(const ScreenImage&)>& test,
                                              std::chrono::milliseconds timeout = 120s);
    /// A window of the program other than the main window appeared (a menu, a dialog; tool
    /// tips do not count).
    std::optional<XClient::WindowInfo> WaitForOtherWindow(std::chrono::milliseconds timeout = 20s);
    /// The window is no longer shown; false when it still is at the time-out.
    bool WaitForWindowGone(XClient::WindowId window, std::chrono::milliseconds timeout = 20s);

    /// Moves the pointer there and lets the program take it in, as a person's hand rests a
    /// moment before it presses: the control under it sees the pointer come in first.
    void PointAt(XClient::WindowId window, int x, int y);

    /// Writes the image as `<shotFolder>/<name>.png`; the path.
    std::string Save(const ScreenImage& image, const std::string& name) const;

    /// Clicks a bar menu at its x in the main window, then the entry at `index` (counted
    /// from 0, separators included as their own height) of the menu that opens; false when
    /// no menu opened or it did not close with the choice.
    /// `outMenu`, when given, receives where the menu was, in the main window's pixels (what
    /// it covered is drawn again once the program has taken the choice).
    bool ChooseMenuEntry(int barX, int index, int separatorsBefore = 0, ScreenRect* outMenu = nullptr);

    /// Waits for the text dialog just asked for, types `text` into it (a capital with Shift
    /// held, as a person types it) and presses its OK button; false, with the reason in
    /// `outError`, when no dialog opened or it stayed. With `shotName` the dialog as typed
    /// is saved under that name.
    bool TypeIntoTextDialogAndOk(const std::string& text, std::string& outError, const std::string& shotName = "");

private:
    void FindMainWindow();

    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<XClient> client;
    ChildProcess program;
    XClient::WindowId mainWindow = 0;
    std::string folder;
    std::string projectPath;
    std::string shotFolder;
};

}  // namespace tolbtest
