// KLPictureHeader.h — recognising a picture and reading its size from its header, without decoding.
//
// The readers are bounded: they look only at the bytes given, never allocate by a size the data
// states, and answer "unknown" for truncated, corrupted or implausible headers.
#pragma once
#include <cstdint>
#include <span>

// Picture kinds; the ordinals are part of the document layer's contract (11 = unknown).
enum TKLGraphicType {
    klgrtBitmap = 0,
    klgrtIcon = 1,
    klgrtMetafile = 2,
    klgrtJpeg = 3,
    klgrtPng = 4,
    klgrtGif = 5,
    klgrtTiff = 6,
    klgrtUnknown = 11,
};

struct TKLPictureHeader {
    TKLGraphicType Type = klgrtUnknown;
    int Width = 0;  // pixels (a metafile without a stated size gives 0 x 0)
    int Height = 0;
};

// The largest side a picture may state; larger headers are refused as implausible.
constexpr int KLMaxPictureSide = 1 << 20;

TKLPictureHeader KLReadPictureHeader(std::span<const uint8_t> Data);

// CRC-32 (as used by PNG chunks) of Data.
uint32_t KLCrc32(std::span<const uint8_t> Data);
