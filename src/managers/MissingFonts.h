#pragma once

#include <vector>

class DravTextManager;
class TextBlock;
class qvWindow;

/// Looks the font of every attribute of the blocks up again in the text manager's font list
/// and stores the index found (`TextAttr::Index`). A name the list lacks is counted once
/// however often it comes; with `substitute` such an attribute takes the default font
/// ("Times New Roman") and its index. With `report` and a font missing, the person is told
/// how many and which (the first three names) in an alert over `owner` with OK and Cancel.
/// False when the person chose Cancel, true otherwise. The installed fonts are read first
/// when nobody has read them yet.
bool CheckMissingFonts(DravTextManager& fonts, const std::vector<TextBlock*>& blocks, qvWindow* owner, bool report,
                       bool substitute);
