#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>
#include <memory>
#include <string>

class NameTable;

/// One entry of the batch render queue: a project file, the folder and base name of its
/// pictures, the output type and its options, and the text-variable row to render. Read
/// and written as a "RenderItemUnit" block of the queue's list file.
class RenderItemUnit : public CommandEnabler {
public:
    /// Status codes (`renderStatus`, `completedRenderStatus`).
    enum Status : int32_t {
        kNotRendered = 0,
        kNotQueued = 1,
        kRenderedOK = 2,
        kRenderedError = 3,
        kRenderedPartial = 4,
        kRendering = 5,
    };
    /// Output type codes, shared with the render window and the output paths.
    enum OutputType : int32_t {
        kTypeMOV = 3,
        kTypeAVI = 4,
        kTypePSD = 5,
        kTypeTGA = 7,
        kTypeJPG = 8,
        kTypeBMP = 9,
        kTypePNG = 10,
        kTypeJP2 = 11,
        kTypeTIF = 13,
    };
    static constexpr int kPathSize = 260;

    RenderItemUnit();
    ~RenderItemUnit() override = default;
    RenderItemUnit(const RenderItemUnit&) = delete;
    RenderItemUnit& operator=(const RenderItemUnit&) = delete;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "RenderItemUnit"; }

    /// Copies every field; the chunk is duplicated.
    void CopyFrom(const RenderItemUnit& other);

    /// The file name ending of the type: "_%04d.png" with the frame number filled in ("0000"
    /// for a negative frame), ".mov" and ".avi" for movies; other codes end as MOV.
    static std::string OutputName(int32_t type, int32_t frame);
    static const char* TypeWord(int32_t type);
    static const char* StatusWord(int32_t status);
    /// The reverse mappings: an unknown type word gives MOV, an unknown status word 0.
    static int32_t TypeFromWord(const char* word);
    static int32_t StatusFromWord(const char* word);

    /// Sets the options block of the output type (copied); null or size 0 clears it.
    void SetOutputChunk(const void* bytes, int32_t size);
    const uint8_t* OutputChunk() const { return outputChunk.get(); }
    int32_t OutputChunkSize() const { return outputChunkSize; }

    bool selected = false;
    int32_t renderStatus = kNotRendered;
    int32_t completedRenderStatus = kNotQueued;
    /// Project file, forward-slash form, at most 259 characters.
    std::string projectPath;
    /// Folder and base name of the pictures, without extension, at most 259 characters.
    std::string outputPath;
    int32_t outputType = kTypePNG;
    /// Negative: every text-variable row in turn; 0: once without a row; n: row n only.
    int32_t variableIndex = 1;

private:
    friend struct RenderItemCommands;
    std::unique_ptr<uint8_t[]> outputChunk;
    int32_t outputChunkSize = 0;
};

/// The render panel's duration text of a number of milliseconds ("0:01:05.250").
std::string FormatRenderDuration(uint32_t milliseconds);
