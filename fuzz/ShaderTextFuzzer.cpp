// Shader and gradient text: a gradient or a shader block is read, evaluated at a few
// places and written back. The first byte picks the class.

#include "materials/Gradient.h"
#include "materials/ShaderBlock.h"
#include "foundation/FloatColor.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        if (size == 0) return;
        const bool gradient = (data[0] & 1) != 0;
        ++data;
        --size;
        if (gradient) {
            Gradient g;
            tolbfuzz::ReadBlockFromMemory(data, size, g);
            for (double x : {-0.5, 0.0, 0.3, 1.0, 7.25}) {
                FloatColor color;
                g.EvaluateFloat(x, color, 0.0, 0);
                float opacity = 0;
                g.EvaluateOpacity(x, opacity, 0.1, 1);
            }
            tolbfuzz::WriteToMemory(g);
            return;
        }
        ShaderBlock block;
        tolbfuzz::ReadBlockFromMemory(data, size, block);
        FloatColor out;
        block.evaluateShaderBlock(out, false, 0.25, 0.25, 0.5, 0.5, 0, false, false, true);
        block.evaluateShaderBlock(out, true, 0.0, 0.0, 1.0, 1.0, 1, false, false, true);
        tolbfuzz::WriteToMemory(block);
    });
}
