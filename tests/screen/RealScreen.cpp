/*
 * Runs a program on a private virtual X display and drives it as a person would, reading its
 * windows back as pixels. SetupOnScreen::Start makes a temporary folder, starts Xvfb, connects an
 * X client, launches the tool with that display and a home of its own, then waits for its main
 * window. Input goes through XTest, and later steps find the program's windows by its process id.
 * Waits go through WaitUntil, which stretches its timeouts on a loaded machine, apart from the
 * wait for Xvfb's display number. Teardown runs program, client, server, folder, because each
 * depends on the next.
 */
#include "RealScreen.h"

#include <FreeImage.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TOLB_XVFB
// Used when the build names no server; execlp then looks the name up on PATH.
#define TOLB_XVFB "Xvfb"
#endif
#ifndef TOLB_SETUP_TOOL
#define TOLB_SETUP_TOOL "tolbrane-setup"
#endif

namespace tolbtest {

// ---- Images -------------------------------------------------------------------------------

ScreenImage ScreenImage::Crop(const ScreenRect& part) const {
    // The part is cut to the image, so a rectangle hanging over an edge gives a smaller result: x
    // -10 and width 30 on a 100-pixel-wide image give columns 0 to 19. A part wholly outside, or
    // one of negative size, gives an image without pixels.
    ScreenImage out;
    const int left = std::clamp(part.x, 0, width), top = std::clamp(part.y, 0, height);
    const int right = std::clamp(part.x + part.width, left, width);
    const int bottom = std::clamp(part.y + part.height, top, height);
    out.width = right - left;
    out.height = bottom - top;
    out.pixels.reserve(size_t(out.width) * size_t(out.height));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) out.pixels.push_back(At(x, y));
    return out;
}

// Cuts the part to the image as Crop does but copies nothing, so the test is never asked about a
// pixel outside.
int ScreenImage::Count(const ScreenRect& part, const std::function<bool(uint32_t)>& test) const {
    int n = 0;
    const int right = std::min(part.x + part.width, width), bottom = std::min(part.y + part.height, height);
    for (int y = std::max(0, part.y); y < bottom; ++y)
        for (int x = std::max(0, part.x); x < right; ++x) n += test(At(x, y)) ? 1 : 0;
    return n;
}

// Writes 24-bit colour and returns false for an empty image, a failed allocation or a failed
// write. The bitmap is unloaded whether or not the write worked.
bool ScreenImage::SavePng(const std::string& path) const {
    if (Empty()) return false;
    FIBITMAP* bitmap = FreeImage_Allocate(width, height, 24);
    if (bitmap == nullptr) return false;
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);  // FreeImage keeps rows from the bottom
        for (int x = 0; x < width; ++x) {
            const uint32_t p = At(x, y);
            // FreeImage's channel order depends on the platform, so the offsets come from its
            // FI_RGBA constants and not from a fixed RGB order.
            row[x * 3 + FI_RGBA_RED] = BYTE(Red(p));
            row[x * 3 + FI_RGBA_GREEN] = BYTE(Green(p));
            row[x * 3 + FI_RGBA_BLUE] = BYTE(Blue(p));
        }
    }
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0) != 0;
    FreeImage_Unload(bitmap);
    return saved;
}

// How many programs want each core now (the last minute's load over the cores), at least 1
// and at most 8: a wait on a machine busy with other work lasts that many times longer.
static double MachineLoadShare() {
    // The first figure in /proc/loadavg is the one-minute average. On 4 cores a load of 12 gives
    // 3, a load of 2 gives 0.5 raised to 1, and a load of 40 gives 10 cut to 8. An unreadable file
    // counts as an idle machine.
    double load = 0.0;
    if (std::ifstream in("/proc/loadavg"); !(in >> load)) return 1.0;
    const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    return std::clamp(load / double(cores), 1.0, 8.0);
}

// Tests the condition before looking at the time, so it is tried at least once even with a zero
// timeout, and once more after the last sleep. The timeout is in load-adjusted time: with a share
// of 2, a wait of 5 s lasts about 10 s on the clock.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll) {
    using Clock = std::chrono::steady_clock;
    double share = MachineLoadShare();
    auto shareTakenAt = Clock::now();
    auto last = shareTakenAt;
    double counted = 0.0;  // milliseconds, each divided by the load share it passed under
    for (;;) {
        if (condition()) return true;
        const auto now = Clock::now();
        // The load is read again at most once a second; time already counted keeps the share it
        // passed under.
        if (now - shareTakenAt >= 1s) {
            share = MachineLoadShare();
            shareTakenAt = now;
        }
        // The time the condition itself takes is counted too, since the span runs from one check
        // to the next.
        counted += std::chrono::duration<double, std::milli>(now - last).count() / share;
        last = now;
        if (counted >= double(timeout.count())) return false;
        std::this_thread::sleep_for(poll);
    }
}

// ---- Processes ----------------------------------------------------------------------------

static std::optional<int> ReapChild(pid_t pid, bool block, double* outCpuSeconds = nullptr) {
    // An empty result means nothing was collected, as when the child still runs and block is
    // false. A child can be reaped just once, so the caller has to keep the code it gets here.
    int status = 0;
    rusage usage{};
    const pid_t done = ::wait4(pid, &status, block ? 0 : WNOHANG, &usage);
    if (done != pid) return std::nullopt;
    // User and system time together, with microseconds turned into a fraction: 1 s and 250000 us
    // give 1.25.
    if (outCpuSeconds != nullptr)
        *outCpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    // A child ended by a signal is reported the way a shell does it: SIGKILL, number 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ends a child: asked politely first, then killed, reaped either way.
static void EndChild(pid_t pid, std::chrono::milliseconds grace) {
    // kill() with 0 or a negative pid addresses whole groups of processes, so a child that never
    // started must stop here.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // The poll itself reaps the child. Once it succeeds the pid may belong to another process, so
    // SIGKILL must not follow.
    const bool ended = WaitUntil([pid] { return ReapChild(pid, false).has_value(); }, grace, 20ms);
    if (ended) return;
    ::kill(pid, SIGKILL);
    // Blocking is fine here because SIGKILL cannot be caught or ignored; without this call a
    // zombie would remain.
    ReapChild(pid, true);
}

// A set exitCode means Running has already reaped the child and its pid is no longer ours to
// signal.
ChildProcess::~ChildProcess() {
    if (pid > 0 && !exitCode) EndChild(pid, 10s);
}

// argv[0] is taken as a path, since execv makes no PATH search. The environment entries are added
// to the one the test run has, replacing variables of the same name.
bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const std::string& log, std::string& outError) {
    logPath = log;
    // A program given a home of its own keeps its data, settings, caches and documents
    // there, not in the folders the test run itself was given.
    std::vector<std::string> env = environment;
    // The "=" belongs to the comparison, so that a name does not match a longer one that merely
    // starts with it.
    const auto given = [&env](const std::string& name) {
        return std::any_of(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
    };
    const auto home = std::find_if(environment.begin(), environment.end(),
                                   [](const std::string& e) { return e.rfind("HOME=", 0) == 0; });
    if (home != environment.end()) {
        const std::string folder = home->substr(5);
        // HOME=/tmp/t/home gives XDG_CACHE_HOME=/tmp/t/home/.cache. A variable the caller set is
        // left as given.
        for (const auto& [name, under] : {std::pair{"XDG_DATA_HOME", "/.local/share"}, {"XDG_CONFIG_HOME", "/.config"},
                                          {"XDG_CACHE_HOME", "/.cache"}, {"XDG_STATE_HOME", "/.local/state"},
                                          {"XDG_DOCUMENTS_DIR", "/Documents"}})
            if (!given(name)) env.push_back(std::string(name) + "=" + folder + under);
    }
    // The pointers borrow the strings in argv, which stay alive through the fork; execv needs the
    // null at the end.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Close-on-exec applies to this descriptor alone: the copies dup2 makes on 1 and 2 stay open
    // in the new program. An earlier log of the same name is emptied.
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (logFd < 0) {
        outError = "cannot write " + log;
        return false;
    }
    pid = ::fork();
    if (pid == 0) {
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        // putenv stores the pointer and not a copy. That works because env lives in the child's
        // own memory until exec replaces it.
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        ::execv(args[0], args.data());
        // Standard error already leads to the log, so the reason for a failed exec is found
        // through Log().
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    ::close(logFd);
    if (pid < 0) {
        outError = "fork failed";
        return false;
    }
    // True says only that the fork worked. A program that could not be run shows up later as exit
    // code 127.
    return true;
}

// Asking also reaps: the call that finds the child ended stores its exit code and CPU time, and
// later calls answer from exitCode without asking the system again.
bool ChildProcess::Running() {
    if (pid <= 0 || exitCode) return false;
    exitCode = ReapChild(pid, false, &cpuSeconds);
    return !exitCode;
}

// An empty result means the timeout passed and the child still runs; nothing is stopped here.
std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    WaitUntil([this] { return !Running(); }, timeout, 20ms);
    return exitCode;
}

void ChildProcess::Signal(int signal) {
    // Going through Running first keeps a signal from reaching a pid that has already been reaped.
    if (Running()) ::kill(pid, signal);
}

// Tells whether the main thread waits for something other than a lock, which GrabSettled and
// PointAt take as a sign that the program has caught up with its input.
bool ChildProcess::Sleeping() const {
    if (pid <= 0 || exitCode) return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The state follows the command's name, which is in parentheses and may hold spaces.
    const size_t close = line.rfind(')');
    // In "12 (my tool) S 1" the state letter stands two places after the last parenthesis.
    // Searching from the end matters because the name may itself hold a parenthesis.
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'S') return false;
    // A main thread waiting for a lock waits for the program's other threads: the renderer's
    // drawing a view, the workers building solids. The program is at work then, not waiting
    // for the person (the system call it waits in is readable by its parent).
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    // If no number can be read from the file, the sleeping state found above decides alone.
    long number = -1;
    return !(call >> number) || number != SYS_futex;
}

// Reads the file afresh on each call, so it gives the output so far while the program still runs,
// and an empty string if the log cannot be opened.
std::string ChildProcess::Log() const {
    std::ifstream in(logPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Xvfb ---------------------------------------------------------------------------------

std::unique_ptr<XvfbServer> XvfbServer::Start(int width, int height, std::string& outError) {
    // The pipe carries the display number from the server. Both ends close on exec, and the child
    // clears that flag on the write end alone so that Xvfb inherits it.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        outError = "pipe failed";
        return nullptr;
    }
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::fcntl(ready[1], F_SETFD, 0);  // the server writes its display number here
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execlp(TOLB_XVFB, TOLB_XVFB, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    // The parent has closed its write end by now; otherwise the read below would never see end of
    // file when the server dies early.
    if (pid < 0) {
        ::close(ready[0]);
        outError = "fork failed";
        return nullptr;
    }
    auto server = std::unique_ptr<XvfbServer>(new XvfbServer);
    // Stored before the wait, so that a failed start below still ends the process through the
    // destructor.
    server->pid = pid;
    std::string number;
    // This limit is plain clock time, not stretched by the machine's load as in WaitUntil.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{ready[0], POLLIN, 0};
        // The 200 ms poll returns regularly so that the loop can check its deadline while the
        // server is silent.
        if (::poll(&p, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;  // the server ended without a display
        // The number may arrive in pieces; only the newline shows that it is complete.
        number.append(buffer, size_t(n));
    }
    ::close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        outError = std::string("Xvfb (") + TOLB_XVFB + ") did not start";
        return nullptr;  // the destructor stops what started
    }
    // "12" and a newline become the display name ":12".
    number.erase(number.find('\n'));
    server->name = ":" + number;
    return server;
}

XvfbServer::~XvfbServer() { EndChild(pid, 10s); }

// ---- X client -----------------------------------------------------------------------------

struct XClient::Connection {
    // Owns the Xlib connection and closes it; a failed XOpenDisplay leaves it null with nothing to
    // close.
    Display* display = nullptr;
    ~Connection() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

std::unique_ptr<XClient> XClient::Connect(const std::string& displayName, std::string& outError) {
    auto client = std::unique_ptr<XClient>(new XClient);
    client->connection = std::make_unique<Connection>();
    client->connection->display = XOpenDisplay(displayName.c_str());
    if (client->connection->display == nullptr) {
        outError = "cannot open display " + displayName;
        return nullptr;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // Pointer and key input is made with XTest, so a server without it is refused at once.
    if (!XTestQueryExtension(client->connection->display, &event, &error, &major, &minor)) {
        outError = "the X server has no XTest";
        return nullptr;
    }
    // A window that goes away between listing and asking is no error of the test's.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Xlib keeps one error handler for the whole process, and its default one would end the test
    // run. With errors swallowed, failure shows only in what the calls return, which is why the
    // methods below check their results.
    return client;
}

XClient::~XClient() = default;

// Gives nothing when the property is missing, has another type or does not hold exactly one value.
static std::optional<long> CardinalProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success ||
        data == nullptr)
        return std::nullopt;
    std::optional<long> value;
    // Xlib hands over 32-bit items as C longs, whatever a long's size, hence the cast.
    if (format == 32 && count == 1) value = *reinterpret_cast<long*>(data);
    XFree(data);
    return value;
}

// The result is in screen coordinates, got by translating the window's own origin to the root. A
// window that is gone or not viewable gives nothing.
std::optional<ScreenRect> XClient::RectOf(WindowId window) {
    Display* d = connection->display;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return ScreenRect{x, y, attributes.width, attributes.height};
}

// Looks only at the root's direct children. That finds the program's top-level windows because no
// window manager runs on this display to wrap them in frames. XQueryTree lists them from the
// bottom of the stack to the top.
std::vector<XClient::WindowInfo> XClient::WindowsOf(pid_t pid) {
    Display* d = connection->display;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    std::vector<WindowInfo> out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
        // A window without the property compares unequal as well and is skipped.
        if (CardinalProperty(d, children[i], pidAtom) != long(pid)) continue;
        const std::optional<ScreenRect> rect = RectOf(children[i]);
        if (!rect) continue;
        WindowInfo info;
        info.id = children[i];
        info.rect = *rect;
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name != nullptr) {
            info.title = name;
            XFree(name);
        }
        out.push_back(info);
    }
    if (children != nullptr) XFree(children);
    return out;
}

// Pixels come back as 0xRRGGBB. The image is empty if the window is gone, not viewable or cannot
// be read.
ScreenImage XClient::Grab(WindowId window) {
    ScreenImage out;
    Display* d = connection->display;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable) return out;
    XImage* image = XGetImage(d, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    if (image == nullptr) return out;
    out.width = image->width;
    out.height = image->height;
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    // When the server's layout already matches the pixel format, whole rows are copied; other
    // layouts go through XGetPixel, which is far slower.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; y < out.height; ++y) {
        uint32_t* row = out.pixels.data() + size_t(y) * size_t(out.width);
        if (direct) {
            // Source rows are stepped by bytes_per_line, since they may be padded beyond width *
            // 4.
            std::memcpy(row, image->data + size_t(y) * size_t(image->bytes_per_line), size_t(out.width) * 4);
            // The fourth byte carries no colour. Clearing it keeps two equal-looking images equal
            // when GrabSettled compares them.
            for (int x = 0; x < out.width; ++x) row[x] &= 0xFFFFFF;
            continue;
        }
        for (int x = 0; x < out.width; ++x) row[x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    }
    XDestroyImage(image);
    return out;
}

// XTest moves the pointer in screen coordinates, so the point is translated from where the window
// is now. Sync makes the move take effect before the next event.
void XClient::MoveTo(WindowId window, int x, int y) {
    Display* d = connection->display;
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    Sync();
}

// Acts wherever the pointer stands, so a MoveTo has to come first.
void XClient::Press(int button) {
    XTestFakeButtonEvent(connection->display, unsigned(button), True, CurrentTime);
    Sync();
}

void XClient::Release(int button) {
    XTestFakeButtonEvent(connection->display, unsigned(button), False, CurrentTime);
    Sync();
}

void XClient::Click(WindowId window, int x, int y, int button) {
    MoveTo(window, x, y);
    Press(button);
    Release(button);
}

void XClient::Drag(WindowId window, int fromX, int fromY, int toX, int toY, int steps, int button) {
    MoveTo(window, fromX, fromY);
    Press(button);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target: from 10 to
        // 110 in 4 steps gives 35, 60, 85 and 110.
        MoveTo(window, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        // A person's drag takes time: the program sees separate moves, not one jump.
        std::this_thread::sleep_for(15ms);
    }
    Release(button);
}

// Presses the modifiers in order, taps the key and lets the modifiers go in reverse, as a hand
// would. The keys go to whichever window has the focus, not to a chosen one.
void XClient::Key(const std::string& keysym, const std::vector<std::string>& modifiers) {
    Display* d = connection->display;
    // A keycode names a key and not a letter: "a" and "A" give the same one, so capitals need
    // Shift_L among the modifiers.
    auto code = [d](const std::string& name) { return XKeysymToKeycode(d, XStringToKeysym(name.c_str())); };
    for (const std::string& m : modifiers) XTestFakeKeyEvent(d, code(m), True, CurrentTime);
    XTestFakeKeyEvent(d, code(keysym), True, CurrentTime);
    XTestFakeKeyEvent(d, code(keysym), False, CurrentTime);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) XTestFakeKeyEvent(d, code(*m), False, CurrentTime);
    Sync();
}

// Sends the request a window manager sends for its close button. The program decides what to do
// with it, so a caller that needs the window gone has to wait for that.
void XClient::CloseWindow(WindowId window) {
    Display* d = connection->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
    Sync();
}

// Returns once the server has handled the requests sent so far. The program may not have reacted
// yet; PointAt and the waits cover that.
void XClient::Sync() { XSync(connection->display, False); }

// ---- The Set-Up Window on the screen -----------------------------------------------------

SetupOnScreen::~SetupOnScreen() {
    // The program goes before its display.
    if (program.Running()) {
        program.Signal(SIGTERM);
        program.WaitForExit(20s);
    }
    // The client closes while its server still lives, because Xlib ends the whole process when it
    // finds its connection broken.
    client.reset();
    server.reset();
    std::error_code ignored;
    // Screenshots go too if Start was given no folder for them, as they are then kept in this one.
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

bool SetupOnScreen::Start(const Options& options, std::string& outError) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolbscreen-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        outError = "cannot make a temporary folder";
        return false;
    }
    folder = pattern;
    shotFolder = options.shotFolder.empty() ? folder : options.shotFolder;
    std::error_code ignored;
    std::filesystem::create_directories(shotFolder, ignored);
    std::filesystem::create_directories(folder + "/home", ignored);
    projectPath = folder + "/project.qvp";
    // Without project text no file is written, yet the tool is still given the path.
    if (!options.projectText.empty()) {
        std::ofstream out(projectPath, std::ios::binary);
        out << options.projectText;
    }

    server = XvfbServer::Start(options.screenWidth, options.screenHeight, outError);
    if (server == nullptr) return false;
    client = XClient::Connect(server->DisplayName(), outError);
    if (client == nullptr) return false;

    // The program's settings start fresh in a home of its own.
    const std::string home = folder + "/home";
    // Runs when the home exists but the program has not started, so it can put files there for the
    // program to find.
    if (options.beforeStart && !options.beforeStart(home, outError)) return false;
    const std::vector<std::string> environment = {"DISPLAY=" + server->DisplayName(), "SDL_VIDEODRIVER=x11",
                                                  "HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                                                  "XDG_CONFIG_HOME=" + home + "/.config"};
    if (!program.Start({TOLB_SETUP_TOOL, "--text", options.text, projectPath}, environment, folder + "/setup.log",
                       outError))
        return false;
    // The main window is the program's largest; it shows once the effect has set up.
    const bool shown = WaitUntil(
        [this] {
            // An ended program also stops the wait, instead of using up the 90 s. The check below
            // tells the cases apart by mainWindow, which is then still 0.
            if (!program.Running()) return true;
            FindMainWindow();
            return mainWindow != 0;
        },
        90s, 100ms);
    if (!shown || mainWindow == 0) {
        outError = std::string(shown ? "tolbrane-setup ended" : "no window of tolbrane-setup showed") +
                   "; its output:\n" + program.Log();
        return false;
    }
    return true;
}

// The program may show a window of its own before the Set-Up Window (the effects window
// opens it): the main window is the largest one mapped now.
void SetupOnScreen::FindMainWindow() {
    // Windows under 600 by 400 never count. If none qualifies, mainWindow keeps its former value,
    // and a grab of a window that has gone gives an empty image.
    int largest = 0;
    for (const XClient::WindowInfo& w : client->WindowsOf(program.Pid())) {
        const int area = w.rect.width * w.rect.height;
        if (w.rect.width >= 600 && w.rect.height >= 400 && area > largest) {
            largest = area;
            mainWindow = w.id;
        }
    }
}

ScreenImage SetupOnScreen::Grab() {
    // Searched again for each grab, so the image follows the program if a larger window has
    // replaced the earlier one.
    FindMainWindow();
    return client->Grab(mainWindow);
}

std::optional<ScreenImage> SetupOnScreen::GrabSettled(std::chrono::milliseconds quiet,
                                                      std::chrono::milliseconds timeout) {
    // Window 0 stands for the main window, looked up anew at each look.
    return GrabSettled(0, quiet, timeout);
}

// Settled means that the picture has stayed the same for the quiet time and that the program was
// asleep in at least half of the looks. Equal pictures alone would not do, since a program at work
// may draw nothing for a while.
std::optional<ScreenImage> SetupOnScreen::GrabSettled(XClient::WindowId window,
                                                      std::chrono::milliseconds quiet,
                                                      std::chrono::milliseconds timeout) {
    const auto grabNow = [&] { return window != 0 ? client->Grab(window) : Grab(); };
    ScreenImage last = grabNow();
    auto since = std::chrono::steady_clock::now();
    int looks = 0, asleep = 0;
    const bool settled = WaitUntil(
        [&] {
            ScreenImage now = grabNow();
            const bool sleeping = program.Sleeping();
            // Any change starts the quiet time and both counts again. With 10 equal looks, 5
            // asleep are enough (5 * 2 >= 10) and 4 are not.
            if (!(now == last)) {
                last = std::move(now);
                since = std::chrono::steady_clock::now();
                looks = asleep = 0;
                return false;
            }
            ++looks;
            asleep += sleeping ? 1 : 0;
            // The idle loop wakes to present and poll: asleep at most looks, busy at none.
            return !last.Empty() && std::chrono::steady_clock::now() - since >= quiet && asleep * 2 >= looks;
        },
        timeout, 60ms);
    if (!settled) return std::nullopt;
    return last;
}

// The last image is returned even when the test never passed, so the caller can still look at it
// or save it.
std::pair<bool, ScreenImage> SetupOnScreen::WaitForImage(const std::function<bool(const ScreenImage&)>& test,
                                                         std::chrono::milliseconds timeout) {
    ScreenImage last;
    const bool passed = WaitUntil(
        [&] {
            last = Grab();
            return !last.Empty() && test(last);
        },
        timeout, 60ms);
    return {passed, std::move(last)};
}

// With several windows open the last match wins, which is the topmost in WindowsOf's order. In a
// chain of dialogs that is the one to deal with first.
std::optional<XClient::WindowInfo> SetupOnScreen::WaitForOtherWindow(std::chrono::milliseconds timeout) {
    std::optional<XClient::WindowInfo> found;
    WaitUntil(
        [&] {
            // A tool tip (one line of text) is no menu or dialog.
            for (const XClient::WindowInfo& w : client->WindowsOf(program.Pid()))
                if (w.id != mainWindow && w.rect.height >= 40) found = w;
            return found.has_value();
        },
        timeout, 40ms);
    return found;
}

// Hidden counts as gone, because WindowsOf lists only viewable windows.
bool SetupOnScreen::WaitForWindowGone(XClient::WindowId window, std::chrono::milliseconds timeout) {
    return WaitUntil(
        [&] {
            for (const XClient::WindowInfo& w : client->WindowsOf(program.Pid()))
                if (w.id == window) return false;
            return true;
        },
        timeout);
}

// The pause lets the program wake for the move; without it, the sleep from before the move could
// pass for having handled it. If the program stays busy, the call goes on after its wait without
// reporting it.
void SetupOnScreen::PointAt(XClient::WindowId window, int x, int y) {
    client->MoveTo(window, x, y);
    std::this_thread::sleep_for(100ms);
    WaitUntil([this] { return program.Sleeping(); }, 5s, 20ms);
}

// Returns the path whether or not the picture could be written.
std::string SetupOnScreen::Save(const ScreenImage& image, const std::string& name) const {
    const std::string path = shotFolder + "/" + name + ".png";
    image.SavePng(path);
    return path;
}

bool SetupOnScreen::TypeIntoTextDialogAndOk(const std::string& text, std::string& outError,
                                            const std::string& shotName) {
    const std::optional<XClient::WindowInfo> dialog = WaitForOtherWindow(60s);
    if (!dialog.has_value()) {
        outError = "the text dialog did not open";
        return false;
    }
    // Typing starts only once the dialog has stopped drawing, so that the first keys find it
    // ready.
    if (!GrabSettled(dialog->id, 300ms, 60s).has_value()) {
        outError = "the text dialog never settled";
        return false;
    }
    for (const char c : text) {
        const std::string key(1, c);
        // Key presses a physical key, so a capital has to be typed with Shift held.
        if (std::isupper(static_cast<unsigned char>(c)) != 0) client->Key(key, {"Shift_L"});
        else client->Key(key);
    }
    if (!shotName.empty())
        if (const std::optional<ScreenImage> typed = GrabSettled(dialog->id, 300ms, 30s)) Save(*typed, shotName);
    // Its OK button, at the top right.
    PointAt(dialog->id, dialog->rect.width - 45, 15);
    client->Click(dialog->id, dialog->rect.width - 45, 15);
    if (!WaitForWindowGone(dialog->id, 60s)) {
        outError = "the text dialog stayed";
        return false;
    }
    return true;
}

// The index counts separators as well as entries, and separatorsBefore says how many of those
// above are separators. Returns false if no menu opens or it stays open after the click.
bool SetupOnScreen::ChooseMenuEntry(int barX, int index, int separatorsBefore, ScreenRect* outMenu) {
    // Menu windows are 20 pixels an entry and 9 a separator, inside a 1-pixel frame.
    constexpr int kEntryHeight = 20, kSeparatorHeight = 9, kFrame = 1;
    PointAt(mainWindow, barX, 10);
    client->Click(mainWindow, barX, 10);
    // A program busy with the step before opens the menu once it comes back to its loop.
    const std::optional<XClient::WindowInfo> menu = WaitForOtherWindow(60s);
    if (!menu) return false;
    if (outMenu != nullptr) {
        const std::optional<ScreenRect> window = client->RectOf(mainWindow);
        *outMenu = menu->rect;
        // The menu's place is made relative to the main window, so it can be used directly on an
        // image from Grab.
        if (window) outMenu->x -= window->x, outMenu->y -= window->y;
    }
    // Each separator was counted as a full entry, so 9 - 20 = -11 is added for each. Index 3 with
    // one separator before it gives 1 + 60 - 11 + 10 = 60, the middle of the entry spanning 50 to
    // 69.
    const int y = kFrame + index * kEntryHeight + separatorsBefore * (kSeparatorHeight - kEntryHeight) + kEntryHeight / 2;
    // The menu highlights the entry under the pointer before the click chooses it.
    PointAt(menu->id, menu->rect.width / 2, y);
    client->Click(menu->id, menu->rect.width / 2, y);
    return WaitForWindowGone(menu->id, 60s);
}

}  // namespace tolbtest
