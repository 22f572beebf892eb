// tolbrane-render: renders 3D text or a project through the effect module, as a
// compositing host would, into numbered image files or a movie. Frame ranges let a render
// farm split a job across machines.
#include "FileOutput.h"
#include "RenderJob.h"
#include "TextSource.h"

#include "platform/StandInHost.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

// Turns a command line into one RenderJob and runs it, reporting errors, warnings and progress on
// stderr so that stdout carries the help and the lists. Run reads the options through the small
// Parse helpers, checks the finished job, then builds a PrivateDataFolder that redirects
// fontconfig and the data folder through environment variables. After that it either prints a list
// or fills the user's libraries and renders. The order matters: the environment has to be set
// before fonts are listed or the effect module is loaded, and the folder has to outlive both. Exit
// status 2 means a refused command line or input, 1 a failure after that.
static void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: tolbrane-render [options]\n"
                 "  --project FILE     render a project file (.qvp): its animation, camera and settings\n"
                 "  --text TEXT        the text of the default scene, UTF-8 (default \"Tolbrane\")\n"
                 "  --text-file FILE   the text from a UTF-8 file; line breaks start new lines\n"
                 "  --font NAME|FILE   a family (\"DejaVu Sans\"), \"Family Style\", full or PostScript\n"
                 "                     name, or a font file (default \"DejaVu Sans\")\n"
                 "  --list-fonts       list the fonts that can be used and stop\n"
                 "  --size POINTS      text size (default 72)\n"
                 "  --wrap WIDTH       wrap lines at this width (default: lines break only where the text does)\n"
                 "  --frames A-B       frame range, or one frame A (default 0-0)\n"
                 "  --step N           render every N-th frame of the range (default 1)\n"
                 "  --resolution WxH   frame size in pixels (default 640x360)\n"
                 "  --depth 8|16|32    bits per channel of the render (default 8; 32 is float)\n"
                 "  --format png|exr|tiff  frame files (default png; exr for --depth 32)\n"
                 "  --movie FILE.avi   write the frames into one AVI movie instead of files\n"
                 "  --fps RATE         frames per second, 29.97 and 23.976 included (default 30)\n"
                 "  --view N           camera view preset before framing (0 front, 4 three-quarter; default 4)\n"
                 "  --orbit DEGREES    turn the camera about the scene over the whole animation\n"
                 "  --fly-in A-B       the letters fly in from above, one after the other, over frames A to B\n"
                 "  --shadows 0|1      the key light casts the letters' shadows onto a wall behind them\n"
                 "  --style NAME       give the text the object style or material of that name from\n"
                 "                     the swatch libraries\n"
                 "  --lighting-style NAME  light the text's scene with the lighting style of that name\n"
                 "                     from the swatch libraries\n"
                 "  --animation-preset NAME  apply the animation preset of that name (or Category/Name)\n"
                 "                     saved from the timeline to the text's track at frame 0\n"
                 "  --param NAME=VALUE set an effect parameter by its name (repeatable)\n"
                 "  --list-params      list the effect's parameters and their values and stop\n"
                 "  --save-project FILE  also save the scene made from the text as a project\n"
                 "  --output FOLDER    where the frames go (default .)\n"
                 "  --name STEM        file names STEM_0000.png (default frame)\n"
                 "  --module PATH      the effect module (default: next to this program)\n");
}

// Takes the whole string or nothing: "12x" fails because end stops at the x, and "" because end
// never moves. On failure out keeps its old value, so a job default survives.
static bool ParseInt(const char* text, int32_t& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // A number too large for long comes back from strtol clamped to the limit of long, which this
    // range also refuses. The bound of one thousand million leaves room for sums such as last -
    // first + 1 in int32_t.
    if (end == text || *end != '\0' || value < -1000000000L || value > 1000000000L) return false;
    out = int32_t(value);
    return true;
}

// A finite number: "nan" and "inf" are refused.
static bool ParseDouble(const char* text, double& out) {
    char* end = nullptr;
    // Unlike ParseInt, this writes out even when the text is refused, so a caller must not use the
    // value after false. A number too large for a double becomes infinity and fails the isfinite
    // test.
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(out);
}

// The bytes are kept exactly as they are, line breaks included. An empty file succeeds with an
// empty text: inserting nothing marks the string stream as failed, not the file stream that is
// tested at the end.
static bool ReadTextFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return !in.bad();
}

// The program's own data folder: the application keeps its settings file in the user's
// data folder, and a render must not depend on (nor write) the user's settings. The fonts
// stay the user's: fontconfig is pointed at the system's configuration, the user's font
// folder and a font file named on the command line, which its names then lead to.
class PrivateDataFolder {
public:
    // Creates the folder, writes a fonts.conf into it and only then changes the environment, so a
    // failure leaves the variables untouched. Fontconfig reads FONTCONFIG_FILE when it
    // initialises, so this has to come before its first use in the process.
    bool Make(const std::string& fontFile, std::string& outError) {
        std::error_code noTemp;
        std::string pattern = (std::filesystem::temp_directory_path(noTemp) / "tolbrane-render-XXXXXX").string();
        if (noTemp) {
            outError = "there is no folder for temporary files: " + noTemp.message();
            return false;
        }
        // mkdtemp replaces the six X characters inside pattern itself, which is why it gets the
        // writable buffer and why pattern is the real path afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            outError = SystemError("cannot make a temporary folder " + pattern);
            return false;
        }
        // Set as soon as the folder exists, so that the destructor removes it even if one of the
        // later steps fails.
        folder = pattern;
        // An interrupted render takes its folder with it.
        if (!BeginPendingFolder(folder, outError)) return false;
        // Read before XDG_DATA_HOME is overwritten below, since this is the user's real folder. A
        // relative XDG_DATA_HOME is ignored; with HOME=/home/u the fonts are then looked for in
        // /home/u/.local/share/fonts. With neither variable usable, no user font folder is added.
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        const std::string userData = dataHome != nullptr && dataHome[0] == '/' ? dataHome
                                     : home != nullptr                          ? std::string(home) + "/.local/share"
                                                                                : "";
        const char* systemFile = std::getenv("FONTCONFIG_FILE");
        const char* systemFolder = std::getenv("FONTCONFIG_PATH");
        // The new configuration replaces whatever these variables pointed to, so it has to include
        // that one. An absolute FONTCONFIG_FILE wins over FONTCONFIG_PATH; FONTCONFIG_PATH=/opt/fc
        // alone gives /opt/fc/fonts.conf.
        const std::string system = systemFile != nullptr && systemFile[0] == '/' ? std::string(systemFile)
                                   : systemFolder != nullptr && systemFolder[0] == '/'
                                       ? std::string(systemFolder) + "/fonts.conf"
                                       : std::string("/etc/fonts/fonts.conf");
        std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        // Paths are escaped because an & or < in a folder name would make the XML malformed. A
        // system without this file is no error, thanks to ignore_missing.
        conf += "  <include ignore_missing=\"yes\">" + XmlEscaped(system) + "</include>\n";
        if (!userData.empty()) conf += "  <dir>" + XmlEscaped(userData + "/fonts") + "</dir>\n";
        if (!fontFile.empty()) conf += FontFileConfig(fontFile);
        conf += "</fontconfig>\n";
        const std::string confPath = folder + "/fonts.conf";
        std::ofstream out(confPath);
        // The stream buffers, so a full disk may show only at the flush. Flushing also puts the
        // complete file in place before its path is published to fontconfig.
        if (!(out << conf) || !out.flush()) {
            outError = "cannot write " + confPath;
            return false;
        }
        ::setenv("FONTCONFIG_FILE", confPath.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        return true;
    }

    // An empty folder means Make never created one. The environment still names the deleted paths
    // afterwards, so the object must live as long as anything that reads them. The error_code
    // overload keeps a failed removal from throwing out of a destructor.
    ~PrivateDataFolder() {
        if (folder.empty()) return;
        EndPendingFolder();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

private:
    std::string folder;
};

// Splits at the first separator: "10-20" gives 10 and 20, while a lone "5" gives 5 for both. With
// '-' as separator a negative first number is refused, because the part before the sign is empty.
static bool ParsePair(const char* text, char separator, int32_t& a, int32_t& b) {
    const char* split = std::strchr(text, separator);
    if (split == nullptr) {
        if (!ParseInt(text, a)) return false;
        b = a;
        return true;
    }
    const std::string first(text, split);
    return ParseInt(first.c_str(), a) && ParseInt(split + 1, b);
}

// The scene of a text is made, and styles and presets are looked up, in the user's
// libraries before the effect is loaded for the render; the effect's set-up is what fills
// a new user's libraries from the install's factory content, so it runs once first.
// Without it a first render would make the library folders before the install is known
// and build its scene from empty libraries.
static void PrepareUserLibraries(const RenderJob& job) {
    // A failure is dropped here and the caller goes on to the render. The set-down is paired only
    // with a set-up that succeeded, and the host is gone before the render starts.
    StandInHost host;
    std::string ignored;
    if (host.LoadModule(job.modulePath, ignored) && host.GlobalSetup() == kHostErrNone) host.GlobalSetdown();
}

// The options that take a value (all but --help and the lists).
static bool TakesValue(const std::string& option) {
    // Has to match the chain of options in Run. An option missing here is refused as unknown
    // before the chain sees it; one listed here without a branch there uses up its value and is
    // then refused.
    static const char* const kOptions[] = {
        "--project", "--text",   "--text-file", "--font",    "--size",       "--wrap",
        "--frames",  "--step",   "--resolution", "--depth",  "--format",     "--movie",
        "--fps",     "--view",   "--orbit",      "--fly-in", "--shadows",    "--param",
        "--animation-preset", "--style", "--lighting-style", "--save-project", "--output", "--name",
        "--module"};
    for (const char* known : kOptions)
        if (option == known) return true;
    return false;
}

static int Run(int argc, char** argv) {
    RenderJob job;
    job.modulePath = DefaultEffectModulePath(argv[0]);
    bool listFonts = false, listParams = false, formatGiven = false;
    std::string textFile;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            Usage(stdout);
            return 0;
        }
        if (option == "--list-fonts" || option == "--list-params") {
            (option == "--list-fonts" ? listFonts : listParams) = true;
            continue;
        }
        if (!TakesValue(option)) {
            std::fprintf(stderr, "tolbrane-render: unknown option %s\n", option.c_str());
            Usage(stderr);
            return 2;
        }
        // The next argument is taken as the value whatever it looks like, so "--text --font" sets
        // the text to "--font".
        if (i + 1 >= argc) {
            std::fprintf(stderr, "tolbrane-render: %s needs a value\n", option.c_str());
            Usage(stderr);
            return 2;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (option == "--project") job.projectPath = value;
        else if (option == "--text") job.text = value;
        else if (option == "--text-file") textFile = value;
        else if (option == "--font") job.fontName = value;
        else if (option == "--size") ok = ParseDouble(value, job.fontSize);
        else if (option == "--wrap") ok = ParseInt(value, job.wrapWidth) && job.wrapWidth > 0;
        else if (option == "--frames") ok = ParsePair(value, '-', job.firstFrame, job.lastFrame);
        else if (option == "--step") ok = ParseInt(value, job.frameStep);
        else if (option == "--resolution") ok = ParsePair(value, 'x', job.width, job.height) && std::strchr(value, 'x');
        else if (option == "--depth") ok = ParseInt(value, job.bitDepth);
        else if (option == "--format") {
            const std::string format = value;
            formatGiven = true;
            if (format == "png") job.frameFormat = FrameFormat::Png;
            else if (format == "exr") job.frameFormat = FrameFormat::Exr;
            else if (format == "tiff" || format == "tif") job.frameFormat = FrameFormat::Tiff;
            else ok = false;
        } else if (option == "--movie") job.moviePath = value;
        else if (option == "--fps") ok = ParseDouble(value, job.framesPerSecond);
        else if (option == "--view") ok = ParseInt(value, job.viewPreset) && job.viewPreset >= 0 && job.viewPreset <= 9;
        else if (option == "--orbit") ok = ParseDouble(value, job.orbitDegrees);
        else if (option == "--fly-in") {
            int32_t first = 0, last = 0;
            // One number is a range of one frame. When the pair does not parse, why stays null and
            // the general "bad value" message below reports it; why is for numbers that parse but
            // make no sense, such as 0-20 or 5-3.
            ok = ParsePair(value, '-', first, last);
            // Frame 0 shows the letters above their layout, before they set off.
            const char* why = !ok || first >= 1 ? nullptr : "the first frame must be 1 or more";
            if (ok && why == nullptr && last < first) why = "the last frame must not come before the first";
            if (why != nullptr) {
                std::fprintf(stderr, "tolbrane-render: bad value \"%s\" for --fly-in: %s\n", value, why);
                return 2;
            }
            job.flyIn = ok;
            job.flyInStart = first;
            // Both ends count: 1-24 lasts 24 frames, and 7 alone lasts 1.
            job.flyInLength = last - first + 1;
        } else if (option == "--shadows") {
            int32_t on = 0;
            ok = ParseInt(value, on) && (on == 0 || on == 1);
            job.shadows = on == 1;
        } else if (option == "--param") {
            // Splits at the first equals sign, so "A=b=c" sets A to "b=c". An empty value is
            // accepted, an empty name is not. Repeated options are kept in the order given.
            const char* equals = std::strchr(value, '=');
            ok = equals != nullptr && equals != value;
            if (ok) job.params.emplace_back(std::string(value, equals), std::string(equals + 1));
        } else if (option == "--animation-preset") job.animationPreset = value;
        else if (option == "--style") job.styleName = value;
        else if (option == "--lighting-style") job.lightingStyleName = value;
        else if (option == "--save-project") job.saveProjectPath = value;
        else if (option == "--output") job.outputFolder = value;
        else if (option == "--name") job.fileStem = value;
        else if (option == "--module") job.modulePath = value;
        else {
            std::fprintf(stderr, "tolbrane-render: unknown option %s\n", option.c_str());
            Usage(stderr);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "tolbrane-render: bad value \"%s\" for %s\n", value, option.c_str());
            return 2;
        }
    }
    // Decided after the loop, so that --depth and --format may come in either order and an
    // explicit format is kept.
    if (job.bitDepth == 32 && !formatGiven) job.frameFormat = FrameFormat::Exr;
    // The file's text replaces that of --text, whichever option came first.
    if (!textFile.empty() && !ReadTextFile(textFile, job.text)) {
        std::fprintf(stderr, "tolbrane-render: cannot read the text file %s\n", textFile.c_str());
        return 2;
    }
    const RenderJobError check = CheckRenderJob(job);
    // The lists render nothing, so an incomplete or inconsistent job does not stop them.
    if (!check.message.empty() && !listFonts && !listParams) {
        std::fprintf(stderr, "tolbrane-render: %s\n", check.message.c_str());
        return 2;
    }
    std::string error;
    // A slash makes the name a path, whether or not the file exists. Without one it is a file only
    // if a regular file of that name is found from the current folder; otherwise it is left as a
    // font name, as "DejaVu Sans" normally is.
    const bool fontIsFile = job.fontName.find('/') != std::string::npos || std::filesystem::is_regular_file(job.fontName);
    if (fontIsFile && job.projectPath.empty() && !std::filesystem::is_regular_file(job.fontName)) {
        std::error_code ignored;
        std::fprintf(stderr,
                     std::filesystem::is_directory(job.fontName, ignored)
                         ? "tolbrane-render: the font file %s is a folder: give a font file in it, or a font's name\n"
                         : "tolbrane-render: the font file %s does not exist\n",
                     job.fontName.c_str());
        return 2;
    }
    // Declared before the hosts below so that it is destroyed after them, on every return and when
    // an exception passes through.
    PrivateDataFolder data;
    if (!data.Make(fontIsFile ? job.fontName : std::string(), error)) {
        std::fprintf(stderr, "tolbrane-render: %s\n", error.c_str());
        return 1;
    }
    if (listFonts) {
        std::fputs(ListFonts().c_str(), stdout);
        return 0;
    }
    if (listParams) {
        StandInHost host;
        if (!host.LoadModule(job.modulePath, error) || host.GlobalSetup() != kHostErrNone ||
            host.ParamsSetup() != kHostErrNone) {
            // error holds text only if a call filled it; a set-up that merely returns an error
            // code gets the general message.
            std::fprintf(stderr, "tolbrane-render: %s\n", error.empty() ? "the effect cannot be set up" : error.c_str());
            return 1;
        }
        std::fputs(ListParams(host).c_str(), stdout);
        host.GlobalSetdown();
        return 0;
    }
    PrepareUserLibraries(job);
    job.warn = [](const std::string& warning) { std::fprintf(stderr, "tolbrane-render: warning: %s\n", warning.c_str()); };
    const bool ok = RunRenderJob(
        job,
        [&job](int32_t frame, int32_t index, int32_t count, double seconds) {
            // With a movie every frame goes into the same file, so each progress line names that
            // file.
            const std::string out = job.moviePath.empty() ? FramePath(job, frame) : job.moviePath;
            std::fprintf(stderr, "frame %d (%d of %d) %.2f s -> %s\n", frame, index, count, seconds, out.c_str());
        },
        error);
    if (!ok) {
        std::fprintf(stderr, "tolbrane-render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    // Past a file size limit every write fails and is reported (the first start's copy of the
    // libraries, the settings, the frames), instead of ending the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every failure is reported here; none leaves the program as an abort.
    try {
        // Catching here also guarantees that the stack is unwound, so the temporary folder is
        // removed; an uncaught exception may end the program without running destructors.
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Comes before the std::exception handler because bad_alloc derives from it, and prints a
        // fixed string that needs no memory of its own.
        std::fprintf(stderr, "tolbrane-render: out of memory\n");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tolbrane-render: %s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "tolbrane-render: the job failed\n");
    }
    return 1;
}
