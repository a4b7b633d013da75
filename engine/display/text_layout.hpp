#pragma once

#include <string>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Line breaking of a text for a font: newlines always break; with a width
// above 0, words wrap greedily and a word wider than the line is cut between
// characters (never inside a UTF-8 sequence).
std::vector<std::string> layoutLines(TTF_Font* font, const std::string& text, int maxWidthPixels);

// Width in pixels of one line.
int lineWidth(TTF_Font* font, const std::string& line);

}  // namespace engine
