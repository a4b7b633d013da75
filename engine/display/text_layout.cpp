/*
 * Breaks text into lines by measuring strings in a font. layoutLines() splits at newlines and,
 * when there is a width limit, hands each paragraph to wrapParagraph(), which fills lines word by
 * word and cuts overlong words at the boundaries nextCharEnd() finds. Widths are in pixels of the
 * font passed in, so the limit must be too.
 */
#include "text_layout.hpp"

#include <SDL_ttf.h>

namespace engine {

int lineWidth(TTF_Font* font, const std::string& line) {
  // With no font every width is 0, so everything fits and only newlines break.
  if (!font || line.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, line.c_str(), &w, &h) != 0) return 0;
  return w;
}

namespace {

std::size_t nextCharEnd(const std::string& text, std::size_t i) {
  // Steps over UTF-8 continuation bytes (10xxxxxx): for the bytes C3 A9 it goes from 0 to 2.
  ++i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

void wrapParagraph(TTF_Font* font, const std::string& paragraph, int maxWidth, std::vector<std::string>& out) {
  std::string line;
  std::size_t i = 0;
  while (i < paragraph.size()) {
    // Next word with the blanks before it.
    std::size_t wordStart = i;
    while (wordStart < paragraph.size() && paragraph[wordStart] == ' ') ++wordStart;
    std::size_t wordEnd = wordStart;
    while (wordEnd < paragraph.size() && paragraph[wordEnd] != ' ') ++wordEnd;
    const std::string blanks = paragraph.substr(i, wordStart - i);
    std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
    i = wordEnd;

    if (lineWidth(font, line + blanks + word) <= maxWidth) {
      line += blanks + word;
      continue;
    }
    // The blanks at the break are dropped; neither line gets them.
    if (!line.empty()) {
      out.push_back(line);
      line.clear();
    }
    // A word too wide for a whole line is cut between characters.
    while (lineWidth(font, word) > maxWidth && !word.empty()) {
      // The first character is taken even if it is too wide alone, so each pass shortens the word
      // and the loop ends.
      std::size_t cut = nextCharEnd(word, 0);
      for (std::size_t next = cut; next < word.size(); next = nextCharEnd(word, next)) {
        if (lineWidth(font, word.substr(0, nextCharEnd(word, next))) > maxWidth) break;
        cut = nextCharEnd(word, next);
      }
      out.push_back(word.substr(0, cut));
      word.erase(0, cut);
    }
    line = word;
  }
  out.push_back(line);
}

}  // namespace

std::vector<std::string> layoutLines(TTF_Font* font, const std::string& text, int maxWidthPixels) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    const std::string paragraph = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (maxWidthPixels > 0) {
      wrapParagraph(font, paragraph, maxWidthPixels, lines);
    } else {
      lines.push_back(paragraph);
    }
    // Checked after adding, so empty text gives one empty line and "a\n" gives "a" and an empty
    // line.
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace engine
