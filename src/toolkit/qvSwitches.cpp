#include "toolkit/qvSwitches.h"

static bool realtimeSliders = true;
static bool showToolTips = true;

bool qvRealtimeSliders() { return realtimeSliders; }
void SetRealtimeSliders(bool on) { realtimeSliders = on; }
bool qvShowToolTips() { return showToolTips; }
void SetShowToolTips(bool on) { showToolTips = on; }
