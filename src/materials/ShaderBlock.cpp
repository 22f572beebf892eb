/*
 * Combines a colour shader and an alpha shader, both optional, into one colour with blur,
 * inversion and bounds handling. Commands fill the block from a stream: "begin" creates a shader,
 * hands it to the block and makes it the receiver of the lines that follow, until its own "end"
 * gives control back. evaluateShaderBlock places the footprint for each shader, samples it once or
 * through a blur kernel, and merges the results. A blur value and its kernel belong together, so
 * blurs are changed through their setters. The block owns its shaders, and copying a block clones
 * them.
 */
#include "materials/ShaderBlock.h"

#include "materials/ShaderColor.h"
#include "materials/ShaderGradient.h"
#include "materials/ShaderGrid.h"
#include "materials/ShaderImage.h"
#include "materials/ShaderLayerMap.h"
#include "materials/ShaderNoisePerlin.h"
#include "materials/ShaderNoiseWorley.h"

#include "foundation/BlendModes.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/Point3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------
// Shader kinds by stored class name. REGISTRATION POINT: every shader kind adds one row
// here (and includes its header above).
// ---------------------------------------------------------------------------------------
template <typename T>
static std::unique_ptr<Shader> MakeShader() {
    return std::make_unique<T>();
}

// Pairs a stored name with a plain function pointer, so that the table needs no shader objects of
// its own.
struct ShaderKindEntry {
    const char* className;
    std::unique_ptr<Shader> (*create)();
};

// Two names, "ShaderNoise" and "ShaderNoisePerlin", make the same Perlin shader, so either is
// accepted after "begin".
static const ShaderKindEntry kShaderKinds[] = {
    {"ShaderColor", &MakeShader<ShaderColor>},
    {"ShaderGradient", &MakeShader<ShaderGradient>},
    {"ShaderImage", &MakeShader<ShaderImage>},
    {"ShaderLayerMap", &MakeShader<ShaderLayerMap>},
    {"ShaderNoise", &MakeShader<ShaderNoisePerlin>},
    {"ShaderNoisePerlin", &MakeShader<ShaderNoisePerlin>},
    {"ShaderNoiseWorley", &MakeShader<ShaderNoiseWorley>},
    {"ShaderGrid", &MakeShader<ShaderGrid>},
};

// The match is exact, including case. Null for an unknown name is what makes the "begin" command
// fail.
std::unique_ptr<Shader> ShaderBlock::CreateShaderByClassName(const char* className) {
    if (className == nullptr)
        return nullptr;
    for (const ShaderKindEntry& entry : kShaderKinds) {
        if (std::strcmp(entry.className, className) == 0)
            return entry.create();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------

void BuildBlurKernel(double, int32_t n, float* weights) {
    // Fills n × n weights, row by row, with a bell shape over the square from -1 to 1. The size
    // depends on n alone; the first argument is not used.
    if (n <= 0 || weights == nullptr)
        return;
    // A single tap has no spacing, and n - 1 would divide by zero; it sits at the centre instead.
    const float step = n == 1 ? 1.0f : 2.0f / static_cast<float>(n - 1);
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const float y = n == 1 ? 0.0f : static_cast<float>(i) * step - 1.0f;
        for (int32_t j = 0; j < n; ++j) {
            const float x = n == 1 ? 0.0f : static_cast<float>(j) * step - 1.0f;
            // For n = 3 the coordinates are -1, 0 and 1: the centre weighs 1, an edge 2^-2 = 0.25
            // and a corner 2^-4 = 0.0625.
            const float weight = static_cast<float>(std::exp2(-2.0 * (x * x + y * y)));
            weights[i * n + j] = weight;
            sum += weight;
        }
    }
    if (sum <= 0.0)
        return;
    // Scales the weights to a sum of 1, so that blurring an even colour leaves its brightness
    // alone. For n = 3 the sum is 2.25 and the centre becomes about 0.444.
    for (int32_t k = 0; k < n * n; ++k)
        weights[k] = static_cast<float>(weights[k] / sum);
}

// Taps per axis never exceed this: a blur read from a file could otherwise ask for a
// kernel of any size, and a blurred sample costs taps² shader evaluations.
static constexpr int32_t kMaxKernelTaps = 201;

// The kernel of a blur: 2 × ceil(blur) + 1 taps per axis (the ceiling of the blur in
// single precision), none for a blur of 0 or below.
static void RebuildKernel(double blur, std::unique_ptr<float[]>& kernel, int32_t& size) {
    kernel.reset();
    // Written as a negation so that NaN also ends here. The size keeps its earlier value in that
    // case, so whoever uses the kernel must test the pointer and not the size alone.
    if (!(blur > 0.0))
        return;
    const double ceiling = std::ceil(static_cast<float>(blur));
    // A blur of 1.2 rounds up to 2 and gives 5 taps; from a ceiling of 100 on, the count stays at
    // 201. The comparison is made in double before the cast, because a huge or infinite blur would
    // not fit an int32_t.
    const int32_t n = ceiling >= (kMaxKernelTaps - 1) / 2 ? kMaxKernelTaps : 2 * static_cast<int32_t>(ceiling) + 1;
    kernel = std::make_unique<float[]>(static_cast<size_t>(n) * static_cast<size_t>(n));
    size = n;
    BuildBlurKernel(blur, n, kernel.get());
}

// One table serves all blocks. It is built on first use, so a block constructed during static
// initialisation still finds it ready.
static NameTable& ShaderBlockCommands() {
    static NameTable table(97);
    return table;
}

ShaderBlock::ShaderBlock() {
    RegisterCommands();
}

ShaderBlock::ShaderBlock(const ShaderBlock& other) : CommandEnabler(other) {
    AssignFrom(other);
}

ShaderBlock& ShaderBlock::operator=(const ShaderBlock& other) {
    if (this != &other)
        AssignFrom(other);
    return *this;
}

ShaderBlock::~ShaderBlock() = default;

NameTable* ShaderBlock::CommandTable() const {
    return &ShaderBlockCommands();
}

// The member pointer is a template argument, so each flag gets a handler with the plain signature
// the command table takes. The flag changes only after a successful read.
template <bool ShaderBlock::*Field>
static int ReadFlag(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk)
        return kCommandFailed;
    static_cast<ShaderBlock&>(object).*Field = value != 0;
    return kCommandOk;
}

// The command table is shared, so the first block fills it and later ones return at once.
void ShaderBlock::RegisterCommands() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterCommand("active", ReadFlag<&ShaderBlock::active>);
    RegisterCommand("rgbInverted", ReadFlag<&ShaderBlock::rgbInverted>);
    RegisterCommand("alphaInverted", ReadFlag<&ShaderBlock::alphaInverted>);
    RegisterCommand("rgbRepeat", ReadFlag<&ShaderBlock::rgbRepeat>);
    RegisterCommand("alphaRepeat", ReadFlag<&ShaderBlock::alphaRepeat>);
    RegisterCommand("useLumForAlpha", ReadFlag<&ShaderBlock::useLumForAlpha>);
    RegisterCommand("blendingStyle", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        if (stream.NextToken(word, sizeof word) != kCommandOk)
            return kCommandFailed;
        static_cast<ShaderBlock&>(object).blendingStyle = BlendModeFromName(word);
        return kCommandOk;
    });
    RegisterCommand("blendingAmount", [](CommandIO& stream, CommandEnabler& object) {
        return stream.ReadDouble(&static_cast<ShaderBlock&>(object).blendingAmount);
    });
    // Goes through the setter so that the kernel is rebuilt; storing rgbBlur alone would leave the
    // kernel of the previous blur in use.
    RegisterCommand("rgbBlur", [](CommandIO& stream, CommandEnabler& object) {
        double blur = 0.0;
        if (stream.ReadDouble(&blur) != kCommandOk)
            return kCommandFailed;
        static_cast<ShaderBlock&>(object).SetRgbBlur(blur);
        return kCommandOk;
    });
    RegisterCommand("alphaBlur", [](CommandIO& stream, CommandEnabler& object) {
        double blur = 0.0;
        if (stream.ReadDouble(&blur) != kCommandOk)
            return kCommandFailed;
        static_cast<ShaderBlock&>(object).SetAlphaBlur(blur);
        return kCommandOk;
    });
    // Handles the nested shaders that WriteBody stores with index 0 or 1.
    RegisterCommand("begin", createShaderByName);
    // Pops the block only when the name matches, as the shaders' own "end" does.
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) {
        char token[CommandIO::kTokenSize];
        if (stream.NextToken(token, sizeof token) != kCommandOk || std::strcmp(token, "ShaderBlock") != 0)
            return kCommandFailed;
        stream.PopObject();
        return kCommandOk;
    });
}

// Reads a class name and a slot index, and creates the shader before changing the block. A failed
// read or an unknown class therefore leaves the present shaders in place.
int ShaderBlock::createShaderByName(CommandIO& stream, CommandEnabler& object) {
    auto& block = static_cast<ShaderBlock&>(object);
    constexpr int kClassNameSize = 64;
    char className[kClassNameSize];
    if (stream.NextToken(className, sizeof className) != kCommandOk)
        return kCommandFailed;
    int index = 0;
    if (stream.ReadSwitch(&index) != kCommandOk)
        return kCommandFailed;
    std::unique_ptr<Shader> shader = CreateShaderByClassName(className);
    if (!shader)
        return kCommandFailed;
    // Taken before the moves below, which leave `shader` empty.
    Shader* receiver = shader.get();
    if (index == 0)
        block.SetRgbShader(std::move(shader));
    else if (index == 1)
        block.SetAlphaShader(std::move(shader));
    else
        block.discardedShader = std::move(shader);  // its lines are read, then it goes
    // The stream gets a borrowed pointer: the block owns the shader, so it must not be replaced or
    // cleared while its lines are still being read.
    stream.PushObject(receiver);
    return kCommandOk;
}

// Settings come first, then the shaders as nested blocks. A blur of 0 is not written, so reading
// the text into a block that already has a blur keeps that blur.
int ShaderBlock::WriteBody(CommandIO& stream) {
    stream.PrintLine("active %d\n", active ? 1 : 0);
    stream.PrintLine("blendingStyle \"%s\"\n", BlendModeName(blendingStyle));
    stream.PrintLine("blendingAmount %g\n", blendingAmount);
    if (rgbBlur > 0.0)
        stream.PrintLine("rgbBlur %g\n", rgbBlur);
    if (alphaBlur > 0.0)
        stream.PrintLine("alphaBlur %g\n", alphaBlur);
    stream.PrintLine("rgbInverted %d\n", rgbInverted ? 1 : 0);
    stream.PrintLine("alphaInverted %d\n", alphaInverted ? 1 : 0);
    stream.PrintLine("rgbRepeat %d\n", rgbRepeat ? 1 : 0);
    stream.PrintLine("alphaRepeat %d\n", alphaRepeat ? 1 : 0);
    stream.PrintLine("useLumForAlpha %d\n", useLumForAlpha ? 1 : 0);
    // Both shaders are written even when the first reports an error. The last nonzero result wins:
    // 3 from the colour shader and 0 from the alpha shader give 3, while 3 and 5 give 5.
    int result = 0;
    if (rgbShader) {
        const int written = rgbShader->WriteIndexedBlock(stream, 0);
        if (written != 0)
            result = written;
    }
    if (alphaShader) {
        const int written = alphaShader->WriteIndexedBlock(stream, 1);
        if (written != 0)
            result = written;
    }
    return result;
}

// Makes a separate array, because each block owns its kernel. The size is copied even when there
// is no array, so here too the pointer decides.
static void CopyKernel(const std::unique_ptr<float[]>& source, int32_t sourceSize, std::unique_ptr<float[]>& kernel,
                       int32_t& size) {
    kernel.reset();
    size = sourceSize;
    if (!source)
        return;
    const size_t count = static_cast<size_t>(sourceSize) * static_cast<size_t>(sourceSize);
    kernel = std::make_unique<float[]>(count);
    std::copy(source.get(), source.get() + count, kernel.get());
}

ShaderBlock& ShaderBlock::AssignFrom(const ShaderBlock& other) {
    // Needed because CopyKernel frees the target before reading the source: on self-assignment the
    // kernels would be lost.
    if (this == &other)
        return *this;
    active = other.active;
    blendingStyle = other.blendingStyle;
    blendingAmount = other.blendingAmount;
    rgbBlur = other.rgbBlur;
    alphaBlur = other.alphaBlur;
    CopyKernel(other.rgbKernel, other.rgbKernelSize, rgbKernel, rgbKernelSize);
    CopyKernel(other.alphaKernel, other.alphaKernelSize, alphaKernel, alphaKernelSize);
    rgbInverted = other.rgbInverted;
    alphaInverted = other.alphaInverted;
    rgbRepeat = other.rgbRepeat;
    alphaRepeat = other.alphaRepeat;
    useLumForAlpha = other.useLumForAlpha;
    // Cloned, so a later change to one block's shader does not show in the other. A missing shader
    // clears the slot here.
    rgbShader = other.rgbShader ? other.rgbShader->Clone() : nullptr;
    alphaShader = other.alphaShader ? other.alphaShader->Clone() : nullptr;
    return *this;
}

// Compares doubles exactly and ignores the shaders. The kernels need no comparison, since they
// follow from the blur values.
bool ShaderBlock::EqualsSettings(const ShaderBlock& other) const {
    return active == other.active && blendingStyle == other.blendingStyle &&
           blendingAmount == other.blendingAmount && rgbBlur == other.rgbBlur && alphaBlur == other.alphaBlur &&
           rgbInverted == other.rgbInverted && alphaInverted == other.alphaInverted &&
           rgbRepeat == other.rgbRepeat && alphaRepeat == other.alphaRepeat;
}

void ShaderBlock::RelinkAfterImport(SceneX* target, SceneX* source, int32_t importType) {
    if (rgbShader)
        rgbShader->RelinkAfterImport(target, source, importType);
    if (alphaShader)
        alphaShader->RelinkAfterImport(target, source, importType);
}

// Returns the block to its defaults. With `deleteShaders` false the shaders outlive the block's
// hold on them, so the caller must already have their pointers; otherwise nothing would free them.
void ShaderBlock::Reset(bool deleteShaders) {
    active = true;
    blendingStyle = kBlendModeNormal;
    blendingAmount = 1.0;
    rgbBlur = 0.0;
    alphaBlur = 0.0;
    rgbKernel.reset();
    alphaKernel.reset();
    rgbKernelSize = 0;
    alphaKernelSize = 0;
    rgbInverted = false;
    alphaInverted = false;
    rgbRepeat = true;
    alphaRepeat = true;
    if (!deleteShaders) {
        // The caller has already handed both shaders to their new owner.
        (void)rgbShader.release();
        (void)alphaShader.release();
    }
    // Deletes the shaders in the ordinary case; after the releases above the first two pointers
    // are already null and nothing happens to them.
    rgbShader.reset();
    alphaShader.reset();
    discardedShader.reset();
}

void ShaderBlock::Clear() {
    Reset(true);
}

static bool SameShader(const Shader* a, const Shader* b) {
    if ((a == nullptr) != (b == nullptr))
        return false;
    // Both are null or both are set at this point, so testing `a` is enough before dereferencing
    // `b`.
    return a == nullptr || a->Equals(*b);
}

// The blending style and amount are left out: evaluateShaderBlock does not read them, so they make
// no difference to the block's own colour.
bool ShaderBlock::EqualsTexture(const ShaderBlock& other) const {
    return active == other.active && rgbBlur == other.rgbBlur && alphaBlur == other.alphaBlur &&
           rgbInverted == other.rgbInverted && alphaInverted == other.alphaInverted &&
           rgbRepeat == other.rgbRepeat && alphaRepeat == other.alphaRepeat &&
           SameShader(rgbShader.get(), other.rgbShader.get()) &&
           SameShader(alphaShader.get(), other.alphaShader.get());
}

// evaluateShaderBlock does not look at `active`, so a caller that wants inactive blocks skipped
// has to ask here first.
bool ShaderBlock::IsEmpty() const {
    return !active || (!rgbShader && !alphaShader);
}

// Only raises the values passed in, so the caller must set them beforehand and can gather the
// largest size over several blocks. An inactive block leaves them alone.
void ShaderBlock::NativeResolution(int32_t& width, int32_t& height) const {
    if (!active)
        return;
    for (const Shader* shader : {rgbShader.get(), alphaShader.get()}) {
        if (shader == nullptr)
            continue;
        int32_t w = 0;
        int32_t h = 0;
        shader->NativeResolution(w, h);
        // Width and height grow separately: 640 × 100 and 200 × 480 give 640 × 480, a size neither
        // shader has.
        width = std::max(width, w);
        height = std::max(height, h);
    }
}

// The longer of the two media lengths, or 0 without media. Unlike NativeResolution it answers for
// an inactive block too.
double ShaderBlock::MediaTime() const {
    double result = 0.0;
    for (const Shader* shader : {rgbShader.get(), alphaShader.get()}) {
        if (shader != nullptr)
            result = std::max(result, shader->MediaTime());
    }
    return result;
}

bool ShaderBlock::UsesHostLayer() const {
    return (rgbShader && rgbShader->UsesHostLayer()) || (alphaShader && alphaShader->UsesHostLayer());
}

bool ShaderBlock::UsesHostLayerIndex(int32_t layerIndex) const {
    return (rgbShader && rgbShader->UsesHostLayerIndex(layerIndex)) ||
           (alphaShader && alphaShader->UsesHostLayerIndex(layerIndex));
}

bool ShaderBlock::UsesBackgroundMedia() const {
    return (rgbShader && rgbShader->UsesBackgroundMedia()) || (alphaShader && alphaShader->UsesBackgroundMedia());
}

void ShaderBlock::CollectMedia(PointerArray& list) {
    if (rgbShader)
        rgbShader->CollectMedia(list);
    if (alphaShader)
        alphaShader->CollectMedia(list);
}

void ShaderBlock::RelinkImages(SceneX* scene) {
    if (rgbShader)
        rgbShader->RelinkImage(scene);
    if (alphaShader)
        alphaShader->RelinkImage(scene);
}

void ShaderBlock::RefreshMedia() {
    if (rgbShader)
        rgbShader->RefreshMedia();
    if (alphaShader)
        alphaShader->RefreshMedia();
}

// Takes ownership and deletes the shader held before, so pointers to the old one end here.
void ShaderBlock::SetRgbShader(std::unique_ptr<Shader> shader) {
    rgbShader = std::move(shader);
}

void ShaderBlock::SetAlphaShader(std::unique_ptr<Shader> shader) {
    alphaShader = std::move(shader);
}

// Null empties the slot. The clone is complete before the old shader is deleted, so the block's
// own shader may be passed.
bool ShaderBlock::SetRgbShaderCopy(const Shader* shader) {
    rgbShader = shader != nullptr ? shader->Clone() : nullptr;
    return true;
}

bool ShaderBlock::SetAlphaShaderCopy(const Shader* shader) {
    alphaShader = shader != nullptr ? shader->Clone() : nullptr;
    return true;
}

// Value and kernel change together, because evaluation needs both a blur above 0 and a kernel.
void ShaderBlock::SetRgbBlur(double blur) {
    rgbBlur = blur;
    RebuildKernel(blur, rgbKernel, rgbKernelSize);
}

void ShaderBlock::SetAlphaBlur(double blur) {
    alphaBlur = blur;
    RebuildKernel(blur, alphaKernel, alphaKernelSize);
}

namespace {
// The footprint's two corners in a shader's texture space, ordered per axis.
struct Footprint {
    Point3 low;
    Point3 high;
};
}  // namespace

// Moves two opposite corners into the shader's texture space and sorts them again, since Evaluate
// expects low before high. With a scale of -1, u from 0.2 to 0.3 lands on 0.8 and 0.7 and is
// returned as 0.7 to 0.8.
static Footprint PlaceFootprint(const Shader& shader, double uMin, double vMin, double uMax, double vMax) {
    Footprint f{{uMin, vMin, 0.0}, {uMax, vMax, 0.0}};
    if (!shader.HasTransform())
        return f;
    Point3 a;
    Point3 b;
    TransformPoint3(a, shader.TextureMatrix(), f.low);
    TransformPoint3(b, shader.TextureMatrix(), f.high);
    f.low = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    f.high = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return f;
}

// Tests only the lower corner: a footprint from 0.95 to 1.05 still counts as inside, one from
// -0.05 to 0.05 does not.
static bool LowerCornerOutside(const Footprint& f) {
    return f.low.x < 0.0 || f.low.x > 1.0 || f.low.y < 0.0 || f.low.y > 1.0;
}

// The weighted sum of the kernel's taps around the footprint. The taps are spaced by the
// shader's blur step (its reference size), vertically stretched by its aspect ratio;
// offsets accumulate in single precision as the stored kernels were designed for.
static FloatColor BlurTaps(Shader& shader, const float* kernel, int32_t n, const Footprint& f, bool alphaMode,
                           double time, bool pointSample) {
    const double reference = shader.BlurReferenceSize();
    const double aspect = shader.AspectRatio();
    // A reference size of 200 spaces the taps 0.005 apart in u. For a picture twice as wide as
    // high, v uses 0.01, so that both steps cover the same distance in pixels.
    const float step = static_cast<float>(1.0 / reference);
    const float start = static_cast<float>(n * (1.0 / reference) * -0.5);
    const float verticalStep = static_cast<float>(step * aspect);
    const float verticalStart = static_cast<float>(start * aspect);
    FloatColor sum{0.0f, 0.0f, 0.0f, 0.0f};
    float dv = verticalStart;
    for (int32_t i = 0; i < n; ++i, dv += verticalStep) {
        float du = start;
        for (int32_t j = 0; j < n; ++j, du += step) {
            FloatColor tap;
            // The whole footprint is shifted for each tap and keeps its size. Taps may fall
            // outside [0, 1], which the shaders accept.
            shader.Evaluate(tap, alphaMode, f.low.x + du, f.low.y + dv, f.high.x + du, f.high.y + dv, time,
                            pointSample);
            // The weights already sum to 1, so the total needs no division afterwards.
            const float weight = kernel[i * n + j];
            sum.red += tap.red * weight;
            sum.green += tap.green * weight;
            sum.blue += tap.blue * weight;
            sum.alpha += tap.alpha * weight;
        }
    }
    return sum;
}

FloatColor& ShaderBlock::evaluateShaderBlock(FloatColor& out, bool alphaMode, double uMin, double vMin,
                                             double uMax, double vMax, double time, bool lumAlpha,
                                             bool ignoreBounds, bool pointSample) {
    // Opaque white is the starting value. It remains when there is no colour shader, or when a
    // shader that does not repeat is asked outside its bounds; rgbInverted does not touch it then.
    out = {1.0f, 1.0f, 1.0f, 1.0f};

    if (rgbShader) {
        const Footprint f = PlaceFootprint(*rgbShader, uMin, vMin, uMax, vMax);
        if (ignoreBounds || rgbRepeat || !LowerCornerOutside(f)) {
            // The kernel pointer is tested as well as its size, because the size can be left over
            // from an earlier blur.
            if (rgbBlur > 0.0 && rgbKernel && rgbKernelSize > 1)
                out = BlurTaps(*rgbShader, rgbKernel.get(), rgbKernelSize, f, alphaMode, time, pointSample);
            else
                rgbShader->Evaluate(out, alphaMode, f.low.x, f.low.y, f.high.x, f.high.y, time, pointSample);
            if (rgbInverted) {
                // In alpha mode the mask value sits in red and alpha is 1, so the inverted mask
                // has to be copied to alpha before red is overwritten. A mask of 0.25 gives 0.75
                // in both.
                if (alphaMode)
                    out.alpha = 1.0f - out.red;
                out.red = 1.0f - out.red;
                out.green = 1.0f - out.green;
                out.blue = 1.0f - out.blue;
            }
        }
    }

    if (alphaShader) {
        const Footprint f = PlaceFootprint(*alphaShader, uMin, vMin, uMax, vMax);
        // Outside its bounds a non-repeating alpha shader gives 0, fully transparent, whereas the
        // colour shader falls back to opaque white.
        float a = 0.0f;
        if (ignoreBounds || alphaRepeat || !LowerCornerOutside(f)) {
            if (alphaBlur > 0.0 && alphaKernel && alphaKernelSize > 1) {
                // Alpha mode is forced on here, whatever the caller asked for, because only then
                // does red hold the mask value.
                a = BlurTaps(*alphaShader, alphaKernel.get(), alphaKernelSize, f, true, time, pointSample).red;
            } else {
                FloatColor value;
                alphaShader->Evaluate(value, true, f.low.x, f.low.y, f.high.x, f.high.y, time, false);
                a = value.red;
            }
        }
        // Both alphas count: 0.8 from the colour shader and 0.5 from the alpha shader give 0.4.
        if (rgbShader)
            a *= out.alpha;
        out.alpha = a;
    } else if (lumAlpha) {
        // Used only without an alpha shader. It replaces the colour shader's alpha and sees the
        // colour after inversion: pure red gives about 0.373.
        out.alpha = ShaderLuminance(out.red, out.green, out.blue);
    }

    // Comes last, so it inverts the merged alpha whichever way it was made. Even the untouched
    // starting value of 1 turns into 0.
    if (alphaInverted)
        out.alpha = 1.0f - out.alpha;
    return out;
}
