#pragma once

#include <string>

class StandInHost;
struct AviMovie;

/// An AVI movie of rendered frames (the system's own AVI writer), written under a
/// temporary name and given its own when closed whole; a movie never closed is removed.
class MovieOutput {
public:
    MovieOutput() = default;
    MovieOutput(const MovieOutput&) = delete;
    MovieOutput& operator=(const MovieOutput&) = delete;
    ~MovieOutput();

    /// Creates the movie for frames at the rate (30000/1001 for 29.97). False with a message.
    bool Open(const std::string& path, double framesPerSecond, std::string& outError);
    /// Appends the host's output world as a 24-bit frame. False with a message.
    bool Add(const StandInHost& host, std::string& outError);
    /// Writes the index, closes the movie and renames it. False with a message.
    bool Close(std::string& outError);

private:
    bool Fail(long result, std::string& outError);

    AviMovie* movie = nullptr;
    std::string finalPath;
    std::string tempPath;
};
