#pragma once

// The start of every Set-Up Window benchmark: an effect instance on the stand-in host whose
// sequence data holds the project of a render job (20 letters unless the job says otherwise).

#include "RenderJob.h"

#include "host/EffectMain.h"

#include "platform/StandInHost.h"

#include <benchmark/benchmark.h>

#include <string>

namespace benchsupport {

/// Sets the host up with the job's project; false (and the benchmark skipped with the
/// reason) when the effect or the project did not come up.
inline bool OpenProjectOnHost(StandInHost& host, const RenderJob& job, benchmark::State& state) {
    host.UseEntry(&EffectMain);
    host.SetLayerSize(640, 360);
    host.SetTiming(1, 30, 30);
    std::string project;
    std::string error;
    if (host.GlobalSetup() != kHostErrNone || host.ParamsSetup() != kHostErrNone ||
        !BuildProjectText(job, project, error)) {
        state.SkipWithError(error.empty() ? "the effect did not set up" : error.c_str());
        return false;
    }
    host.SetSequenceBytes(FlatRecordOfProject(project));
    if (host.SequenceResetup() != kHostErrNone) {
        state.SkipWithError("the project was not read");
        return false;
    }
    return true;
}

/// A job of twenty letters.
inline RenderJob TwentyLetters() {
    RenderJob job;
    job.text = "ABCDEFGHIJKLMNOPQRST";
    return job;
}

}  // namespace benchsupport
