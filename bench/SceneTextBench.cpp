// Writing and reading about 20 MB of scene-command text through the file stream and the
// host-memory stream; throughput is reported as bytes per second.

#include "foundation/AFileIO.h"
#include "foundation/CommandEnabler.h"
#include "foundation/MemCmdIO.h"
#include "foundation/NameTable.h"

#include "platform/HostInData.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// One table per class, shared by its instances, since CommandTable returns its address. The record
// and list tables stay separate because both classes register "end".
NameTable recordTable{4093};
NameTable listTable{4093};

// Closes a block: the word after "end" must be the class name of the object being read, as in "end
// BenchRecord". A match pops that object, so the next command goes to the one that opened it; a
// mismatch returns -1 and leaves the stack alone.
int EndBlock(CommandIO& io, CommandEnabler& object) {
    char token[256];
    if (io.NextToken(token, sizeof token) != 0 || std::strcmp(token, object.ClassName()) != 0) return -1;
    io.PopObject();
    return 0;
}

// The commands registered here must match the lines WriteBody prints, or the text will not read
// back. The handlers capture nothing and receive the object as an argument, because the table is
// shared; the downcast holds as long as only BenchRecord uses recordTable.
class BenchRecord : public CommandEnabler {
public:
    double position[3] = {0, 0, 0};
    double weight = 0;
    int visible = 1;
    std::string label;

    BenchRecord() {
        RegisterCommand("position", [](CommandIO& io, CommandEnabler& o) {
            return io.ReadPoint3(static_cast<BenchRecord&>(o).position);
        });
        RegisterCommand("weight", [](CommandIO& io, CommandEnabler& o) {
            return io.ReadDouble(&static_cast<BenchRecord&>(o).weight);
        });
        RegisterCommand("visible", [](CommandIO& io, CommandEnabler& o) {
            return io.ReadSwitch(&static_cast<BenchRecord&>(o).visible);
        });
        RegisterCommand("label", [](CommandIO& io, CommandEnabler& o) {
            char token[256];
            if (io.NextToken(token, sizeof token) != 0) return -1;
            static_cast<BenchRecord&>(o).label = token;
            return 0;
        });
        RegisterCommand("end", EndBlock);
    }
    int WriteBody(CommandIO& io) override {
        io.PrintLine("position %g %g %g\n", position[0], position[1], position[2]);
        io.PrintLine("weight %f\n", weight);
        io.PrintLine("visible %s\n", visible ? "on" : "off");
        // The sample labels contain spaces, so they are written in quotes for the reader to take
        // as one token.
        io.PrintLine("label \"%s\"\n", label.c_str());
        return 0;
    }
    NameTable* CommandTable() const override { return &recordTable; }
    const char* ClassName() const override { return "BenchRecord"; }
};

class BenchList : public CommandEnabler {
public:
    std::vector<std::unique_ptr<BenchRecord>> records;

    BenchList() {
        // "begin BenchRecord" appends a record and pushes it, so the commands that follow fill
        // that record until its "end" pops it. The list keeps ownership; the stack holds a plain
        // pointer. Any other class name is refused with -1.
        RegisterCommand("begin", [](CommandIO& io, CommandEnabler& o) {
            char token[256];
            if (io.NextToken(token, sizeof token) != 0 || std::strcmp(token, "BenchRecord") != 0) return -1;
            auto& list = static_cast<BenchList&>(o);
            list.records.push_back(std::make_unique<BenchRecord>());
            io.PushObject(list.records.back().get());
            return 0;
        });
        RegisterCommand("end", EndBlock);
    }
    int WriteBody(CommandIO& io) override {
        // The reader needs each record framed by begin and end, which the record's WriteBody does
        // not print, hence WriteBlock.
        for (auto& record : records) record->WriteBlock(io);
        return 0;
    }
    NameTable* CommandTable() const override { return &listTable; }
    const char* ClassName() const override { return "BenchList"; }
};

// About 20 MB of text: each record writes about 130 bytes.
BenchList& SampleList() {
    // Built on the first call and then shared, so callers must not change it. At about 130 bytes
    // each, 160,000 records give some 20.8 MB.
    static BenchList list = [] {
        BenchList made;
        for (int i = 0; i < 160000; ++i) {
            auto record = std::make_unique<BenchRecord>();
            record->position[0] = i * 0.25;
            record->position[1] = -i * 1.5e-3;
            record->position[2] = 1e6 + i;
            record->weight = i / 7.0;
            // Every third record is hidden, starting with record 0, so both "on" and "off" occur
            // in the text.
            record->visible = i % 3 != 0;
            record->label = "record number " + std::to_string(i) + " of the benchmark";
            made.records.push_back(std::move(record));
        }
        return made;
    }();
    return list;
}

// The same path for the whole process: the file benchmarks each write their own copy and must run
// one after the other.
std::string BenchFilePath() {
    return (std::filesystem::temp_directory_path() /
            ("tolb_scenetext_bench_" + std::to_string(getpid()) + ".txt"))
        .string();
}

// The bottom of the reading stack. It accepts "begin BenchList" and directs what follows into
// target, which must be set before reading; the writers leave it null because they only need a
// root object for the stream.
class BenchRoot : public CommandEnabler {
public:
    BenchList* target = nullptr;
    BenchRoot() {
        RegisterCommand("begin", [](CommandIO& io, CommandEnabler& o) {
            char token[256];
            if (io.NextToken(token, sizeof token) != 0 || std::strcmp(token, "BenchList") != 0) return -1;
            io.PushObject(static_cast<BenchRoot&>(o).target);
            return 0;
        });
    }
    int WriteBody(CommandIO&) override { return 0; }
    NameTable* CommandTable() const override { return &rootTable; }
    const char* ClassName() const override { return "BenchRoot"; }
    static NameTable rootTable;
};
NameTable BenchRoot::rootTable{4093};

// Runs commands until the input ends, one fails, or the stack drops back to its starting depth.
// From a depth of 1, the root is at 2, the list at 3 and a record at 4. Returns the first nonzero
// result, or 0, also for empty input.
int ReadAll(CommandIO& io, BenchList& into) {
    BenchRoot root;
    root.target = &into;
    int depth = io.StackDepth();
    io.PushObject(&root);
    int result = 0;
    while (io.HasInput() && io.StackDepth() > depth) {
        result = io.ProcessNextCommand();
        if (result != 0) break;
    }
    return result;
}

void BM_SceneTextFileWrite(benchmark::State& state) {
    BenchList& list = SampleList();
    const std::string path = BenchFilePath();
    int64_t bytes = 0;
    for (auto _ : state) {
        BenchRoot root;
        AFileIO io(&root, 0);
        // SkipWithError does not leave the loop by itself, so a break follows.
        if (io.OpenOutput(path.c_str()) != 0) {
            state.SkipWithError("the file could not be created");
            break;
        }
        list.WriteBlock(io);
        if (io.CloseOutput() != 0) {
            state.SkipWithError("the file could not be written");
            break;
        }
        // Read after CloseOutput has succeeded, so the size covers the finished file.
        bytes += static_cast<int64_t>(std::filesystem::file_size(path));
    }
    state.SetBytesProcessed(bytes);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SceneTextFileWrite)->Unit(benchmark::kMillisecond);

void BM_SceneTextFileRead(benchmark::State& state) {
    const std::string path = BenchFilePath();
    {
        // The inner scope ends the writing stream before the file is measured and reopened; none
        // of this is timed.
        BenchRoot root;
        AFileIO io(&root, 0);
        if (io.OpenOutput(path.c_str()) != 0) return state.SkipWithError("the sample could not be written");
        SampleList().WriteBlock(io);
        if (io.CloseOutput() != 0) return state.SkipWithError("the sample could not be written");
    }
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        // A fresh list for each pass, so creating and freeing its records counts as part of the
        // read.
        BenchList list;
        BenchRoot root;
        AFileIO io(&root, 0);
        if (io.OpenInput(path.c_str()) != 0) {
            state.SkipWithError("the sample could not be read");
            break;
        }
        ReadAll(io, list);
        // ReadAll's result is not used here; a read that stops before the last record begins shows
        // up as a count below 160,000.
        if (list.records.size() != SampleList().records.size())
            state.SkipWithError("the text did not read back whole");
    }
    state.SetBytesProcessed(size * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_SceneTextFileRead)->Unit(benchmark::kMillisecond);

void BM_SceneTextMemoryWriteRead(benchmark::State& state) {
    // The callbacks are filled in before the scope is opened, and inData is declared first so that
    // it outlives the scope.
    HostInData inData;
    inData.utils = HeapHostMemory::Callbacks();
    ScopedHostInData scope(&inData);
    int64_t bytes = 0;
    for (auto _ : state) {
        // The handle starts far smaller than the text, so growing it is part of the measured work.
        HostHandle handle = inData.utils->newHandle(50000);
        {
            BenchRoot root;
            MemCmdIO io(&root);
            io.AttachForWriting(handle, 8);
            SampleList().WriteBlock(io);
            io.FinishWriting();
            bytes += io.BytesWritten();
        }
        {
            BenchList list;
            BenchRoot root;
            // Attaches only after the writer has finished and gone, with the same second argument
            // the writer used.
            MemCmdIO io(&root);
            io.AttachForReading(handle, 8);
            ReadAll(io, list);
        }
        inData.utils->disposeHandle(handle);
    }
    // Each byte is written once and read once per pass, so 20 MB of text counts as 40 MB.
    state.SetBytesProcessed(bytes * 2);
}
BENCHMARK(BM_SceneTextMemoryWriteRead)->Unit(benchmark::kMillisecond);

}  // namespace
