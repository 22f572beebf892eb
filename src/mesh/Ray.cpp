#include "mesh/Ray.h"

RayCastCounters& RayCounters() {
    static RayCastCounters counters;
    return counters;
}
