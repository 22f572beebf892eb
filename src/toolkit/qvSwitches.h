#pragma once

/// Process-wide switches of the toolkit that the user settings set.
/// Dragging controls report every step while real-time sliders are on (initially on).
bool qvRealtimeSliders();
void SetRealtimeSliders(bool on);
/// Windows show their tool tips while this is on (initially on).
bool qvShowToolTips();
void SetShowToolTips(bool on);
