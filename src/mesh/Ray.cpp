/*
 * Keeps the ray depth limit in one process-wide variable, accepting any value.
 */
#include "mesh/Ray.h"

static int32_t maxRayDepth = 2;

int32_t MaxRayDepth() { return maxRayDepth; }

void SetMaxRayDepth(int32_t depth) { maxRayDepth = depth; }
