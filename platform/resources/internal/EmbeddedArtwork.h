#pragma once

// The PNG files of platform/resources/art as compiled into the module (the table is made at
// build time from the files).
struct EmbeddedArtwork {
    int kind;  ///< 0 bitmap, 1 cursor, 2 icon
    int number;
    int hotX;
    int hotY;
    const unsigned char* bytes;
    unsigned size;
};

extern const EmbeddedArtwork kEmbeddedArtwork[];
extern const unsigned kEmbeddedArtworkCount;
