#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/value.hpp"
#include "ui/ui_context.hpp"

namespace engine {
class ScrollView;
class Transitions;
}  // namespace engine

namespace vantrel {

struct GroupEntry;
class PlaylistsManager;
struct PopupContext;
class PopupManager;
class SceneFiller;
class SpecialGrid;

// What the category screens share: the sideways rows of priced cells, the page
// taking mostly vertical drags, the price popup and the coin counter.
namespace pricedRows {

constexpr const char* kGridLayout = "categories_grid";
constexpr int kCellsOnScreen = 4;

// A row of cells in a scroll view: sideways scrolling only with more than four cells;
// onCell(index) on a tap.
std::shared_ptr<SpecialGrid> build(const UiContext& ui, GroupEntry& scroll, const Value& cells,
                                   std::function<void(int cell)> onCell);
// Hands every drag of the row that is at most twice as wide as it is tall to the page.
void handVerticalDragsTo(GroupEntry& row, engine::ScrollView* page);
// Opens "buy_playlist" for a cell: sound, then the popup; closing it changes nothing here.
void openBuyPopup(const PopupContext& ui, PopupManager* popups, const PlaylistsManager& catalogue, const Value& cell,
                  const std::string& gameId);
// The coins in the counter of the header (an included layout, which a refresh leaves alone).
void showCoins(SceneFiller& filler, long long coins);
// Re-fits the coin counter: the background "chooseCatFond" as wide as the text
// "textCoins", the coin "imgCoins" left of the text.
void replaceCoinIcon(SceneFiller& filler, engine::Transitions& transitions);

}  // namespace pricedRows

}  // namespace vantrel
