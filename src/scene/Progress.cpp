/*
 * Keeps one hook in static storage; reporting runs the callback, ignores its answer and only then
 * reads the abort result, so a callback can request a stop through SetProgressStatus.
 */
#include "scene/Progress.h"

static ProgressHook progressHook;

void SetProgressCallback(ProgressCallback callback, void* data) {
    progressHook.callback = callback;
    progressHook.data = callback != nullptr ? data : nullptr;
}

void SetProgressStatus(int32_t abortResult, int32_t value) {
    progressHook.abortResult = abortResult;
    progressHook.progressValue = value;
}

int32_t ReportProgress(int32_t done, int32_t total) {
    if (progressHook.callback != nullptr) progressHook.callback(progressHook.data, done, total);
    return progressHook.abortResult;
}

int32_t GetProgressValue() { return progressHook.progressValue; }
