/*
 * Throws an empty object, so handlers can recognise only its type.
 */
#include "foundation/Failure.h"

void RaiseFailure() {
    throw SystemFailure{};
}
