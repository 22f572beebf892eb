/*
 * Holds the scene time in one static variable behind a getter and setter.
 */
#include "foundation/SceneTime.h"

static double sceneTime = 0.0;

double CurrentSceneTime() { return sceneTime; }

void SetCurrentSceneTime(double seconds) { sceneTime = seconds; }
