#pragma once

#include "foundation/Point2.h"

class InputProfile2;

/// Appends the two end anchors of every open outline of the profile: the lower one to
/// starts, the upper one to ends (the lists are not emptied first). Returns 0, or -1 with
/// the lists untouched when the profile is null, has no outlines, or its first outline
/// has no curve of two or more points. Updates the attachments of every outline.
int CollectOpenPathEnds(InputProfile2* profile, Point2Array& starts, Point2Array& ends);
