#pragma once

/// The current scene time in seconds (the current frame divided by the frames per
/// second): one value for the process, set by whoever changes the current frame (the
/// track manager, the host bridge before a render). Image maps, channel textures and
/// media lookups use it when no time is given. 0 until set.
double CurrentSceneTime();
void SetCurrentSceneTime(double seconds);
