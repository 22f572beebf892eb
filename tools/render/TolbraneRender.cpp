// tolbrane-render: renders 3D text or a project through the effect module, as a
// compositing host would, into numbered PNG files. Frame ranges let a render farm split a
// job across machines.
#include "RenderJob.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

static void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: tolbrane-render [options]\n"
                 "  --project FILE     render a project file (.qvp) instead of text\n"
                 "  --text TEXT        the text of the default scene (default \"Tolbrane\")\n"
                 "  --font NAME        installed font (default \"DejaVu Sans\")\n"
                 "  --size POINTS      text size (default 72)\n"
                 "  --frames A-B       frame range, or one frame A (default 0-0)\n"
                 "  --step N           render every N-th frame of the range (default 1)\n"
                 "  --resolution WxH   frame size in pixels (default 640x360)\n"
                 "  --depth 8|16|32    bits per channel of the render (default 8)\n"
                 "  --fps N            frames per second (default 30)\n"
                 "  --view N           camera view preset before framing (0 front, 4 three-quarter; default 4)\n"
                 "  --orbit DEGREES    turn the camera about the scene over the range\n"
                 "  --fly-in A-B       the letters fly in from above, one after the other, over frames A to B\n"
                 "  --shadows 0|1      the key light casts the letters' shadows onto a wall behind them\n"
                 "  --save-project FILE  also save the scene made from the text as a project\n"
                 "  --output FOLDER    where the frames go (default .)\n"
                 "  --name STEM        file names STEM_0000.png (default frame)\n"
                 "  --module PATH      the effect module (default: next to this program)\n");
}

static bool ParseInt(const char* text, int32_t& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -1000000000L || value > 1000000000L) return false;
    out = int32_t(value);
    return true;
}

static bool ParseDouble(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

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

static std::string DefaultModulePath(const char* argv0) {
    if (const char* env = std::getenv("TOLBRANE_EFFECT_MODULE")) return env;
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = error ? std::filesystem::path(argv0).parent_path() : self.parent_path();
    for (const char* candidate : {"Tolbrane3D.so", "../plugin/Tolbrane3D.so"}) {
        const std::filesystem::path path = folder / candidate;
        if (std::filesystem::exists(path)) return path.lexically_normal().string();
    }
    return (folder / "Tolbrane3D.so").string();
}

int main(int argc, char** argv) {
    RenderJob job;
    job.modulePath = DefaultModulePath(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            Usage(stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "tolbrane-render: %s needs a value\n", option.c_str());
            Usage(stderr);
            return 2;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (option == "--project") job.projectPath = value;
        else if (option == "--text") job.text = value;
        else if (option == "--font") job.fontName = value;
        else if (option == "--size") ok = ParseDouble(value, job.fontSize);
        else if (option == "--frames") ok = ParsePair(value, '-', job.firstFrame, job.lastFrame);
        else if (option == "--step") ok = ParseInt(value, job.frameStep);
        else if (option == "--resolution") ok = ParsePair(value, 'x', job.width, job.height) && std::strchr(value, 'x');
        else if (option == "--depth") ok = ParseInt(value, job.bitDepth);
        else if (option == "--fps") ok = ParseInt(value, job.framesPerSecond);
        else if (option == "--view") ok = ParseInt(value, job.viewPreset) && job.viewPreset >= 0 && job.viewPreset <= 9;
        else if (option == "--orbit") ok = ParseDouble(value, job.orbitDegrees);
        else if (option == "--fly-in") {
            int32_t first = 0, last = 0;
            ok = ParsePair(value, '-', first, last) && first >= 1 && last >= first;
            job.flyIn = ok;
            job.flyInStart = first;
            job.flyInLength = last - first + 1;
        } else if (option == "--shadows") {
            int32_t on = 0;
            ok = ParseInt(value, on) && (on == 0 || on == 1);
            job.shadows = on == 1;
        } else if (option == "--save-project") job.saveProjectPath = value;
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
    const RenderJobError check = CheckRenderJob(job);
    if (!check.message.empty()) {
        std::fprintf(stderr, "tolbrane-render: %s\n", check.message.c_str());
        return 2;
    }
    std::string error;
    const bool ok = RunRenderJob(
        job,
        [&job](int32_t frame, int32_t index, int32_t count, double seconds) {
            std::printf("frame %d (%d of %d) %.2f s -> %s\n", frame, index, count, seconds, FramePath(job, frame).c_str());
            std::fflush(stdout);
        },
        error);
    if (!ok) {
        std::fprintf(stderr, "tolbrane-render: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
