#pragma once
// Sizes kept in twips (1/1440 inch) become pixels at 96 dpi: 15 twips a pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) { return twips / kTwipsPerPixel; }
constexpr int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }
