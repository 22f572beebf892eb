#pragma once

#include <cstdint>

/// The callback of the progress hook: (data, done, total). Its answer is the callback's
/// own business (for example whether a stop key was down); `ReportProgress` answers the
/// stored abort result.
using ProgressCallback = int (*)(void* data, int32_t done, int32_t total);

/// The process-wide progress hook through which long computations report progress and
/// learn that the user wants to stop. One thread.
struct ProgressHook {
    ProgressCallback callback = nullptr;
    void* data = nullptr;
    int32_t abortResult = 0;
    int32_t progressValue = 0;
};

/// Stores the callback and its data (null clears the hook).
void SetProgressCallback(ProgressCallback callback, void* data);
/// Stores the abort result that the following `ReportProgress` calls answer (non-zero asks
/// the running computation to stop) and the progress value.
void SetProgressStatus(int32_t abortResult, int32_t value);
/// Calls the callback with its data, done and total when one is set; answers the abort
/// result.
int32_t ReportProgress(int32_t done, int32_t total);
/// The stored progress value.
int32_t GetProgressValue();
