#pragma once

#include <string>

#include "catalogue/catalogue.hpp"

namespace backend {

// Flat art in the category's colour with its white motif, as SVG text.
std::string iconSvg(const Category& category);
// Covers vary their pattern by song, so the songs of one category look apart.
std::string coverSvg(const Category& category, std::size_t songIndex);

// Pixel sizes of the rasterised art.
constexpr int kIconSize = 256;        // icon@2x.png
constexpr int kTabletIconSize = 512;  // icon_iPad@2x.png
constexpr int kCoverSize = 300;

}  // namespace backend
