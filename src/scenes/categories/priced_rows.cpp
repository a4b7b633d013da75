/*
 * Builds and wires the coin-priced rows and the coin counter for the scenes that show them. A row
 * is a grid inside a scroll view whose width and lock follow from the number of cells, and its
 * mostly vertical drags can be passed on to the page around it. The functions keep no state: they
 * work on the filler, scroll view or popup manager given to them, and do little or nothing when a
 * piece is missing.
 */
#include "scenes/categories/priced_rows.hpp"

#include <cmath>

#include "engine/anim/transitions.hpp"
#include "engine/display/text.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "model/playlists_manager.hpp"
#include "scenes/categories/category_cells.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/layout/slice_image.hpp"
#include "ui/popup/popup.hpp"
#include "ui/popup/popup_manager.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel::pricedRows {

namespace {

double number(const Value* frame, const char* key) {
  const Value& v = frame ? field(*frame, key) : Value();
  return v.is_number() ? v.get<double>() : 0;
}

}  // namespace

std::shared_ptr<SpecialGrid> build(const UiContext& ui, GroupEntry& scroll, const Value& cells,
                                   std::function<void(int cell)> onCell) {
  Value* frames = ui.screens.getFrameGroup(kGridLayout);
  const Value* frame = ui.screens.findFrame(kGridLayout, kGridLayout);
  engine::ScrollView* view = scroll.scroll.get();
  // Callers can get null back and must check before using the grid.
  if (!frames || !frame || !view) return nullptr;
  auto grid = SpecialGrid::create(ui, *frame, frames, scroll.container());
  grid->init(cells);
  grid->onClick([onCell = std::move(onCell)](int cell, const engine::TapEvent&) {
    if (onCell) onCell(cell);
  });
  const int n = grid->getNumberElements();
  const double lineW = number(frame, "line_w");
  const double icon = number(ui.screens.findFrame("category_icn", kGridLayout), "w");
  // The content ends one line_w plus one gap past the position of the last cell. With line_w 100
  // and an icon 80 wide that is 100 + 20 = 120. An empty row leaves the width as it was.
  if (n > 0) view->setScrollWidth(number(frame, "x") + grid->getElementPosition(n).x + lineW + (lineW - icon));
  view->setIsLocked(n <= kCellsOnScreen, "horizontal");
  // The scroll view can outlive the grid in it, so a rebuilt row starts at its first cell and not
  // where the last one was left.
  view->scrollToPosition(0, std::nullopt, 0);
  return grid;
}

void handVerticalDragsTo(GroupEntry& row, engine::ScrollView* page) {
  if (!page) return;
  // The row may outlast the page, so the handler keeps a handle and looks the page up again on
  // each event.
  engine::Handle<engine::ScrollView> weak(std::static_pointer_cast<engine::ScrollView>(page->shared_from_this()));
  row.onScroll = [weak](const engine::ScrollEvent& e) {
    if (e.phase != "moved") return;
    engine::ScrollView* target = weak.get();
    if (!target || !target->content().takeFocus) return;
    const double dx = std::fabs(e.touch.x - e.touch.xStart), dy = std::fabs(e.touch.y - e.touch.yStart);
    // Distances run from where the touch began and ignore direction: 20 across and 10 down goes to
    // the page, 21 across and 10 down stays with the row.
    if (dx <= 2 * dy) target->content().takeFocus(e.touch);
  };
}

void openBuyPopup(const PopupContext& ui, PopupManager* popups, const PlaylistsManager& catalogue, const Value& cell,
                  const std::string& gameId) {
  ui.playSound("buttonDown");
  if (!popups) return;
  const Value& id = field(cell, "objectId");
  // A cell without a text id, or with one the catalogue does not know, still opens the popup, with
  // a null playlist.
  const Playlist* playlist = id.is_string() ? catalogue.getPlaylist(id.get<std::string>()) : nullptr;
  popups->show("buy_playlist", categoryCells::buyParams(cell, gameId, playlist));
}

void showCoins(SceneFiller& filler, long long coins) {
  if (auto* text = dynamic_cast<engine::Text*>(filler.getElement("textCoins"))) text->setText(std::to_string(coins));
}

void replaceCoinIcon(SceneFiller& filler, engine::Transitions& transitions) {
  engine::DisplayObject* text = filler.getElement("textCoins");
  auto* background = dynamic_cast<engine::Group*>(filler.getElement("chooseCatFond"));
  engine::DisplayObject* coin = filler.getElement("imgCoins");
  if (!text) return;
  // Measures the text as it stands, so a new coin count has to be set before this call.
  const engine::Bounds t = text->contentBounds();
  const double textWidth = t.width();
  const double coinWidth = coin ? coin->contentBounds().width() : 0;
  // Room for the coin, the text and a margin on each side.
  const double margin = coinWidth * 0.5;
  // With a text 60 wide and a coin 20 wide the margin is 10 and the background 60 + 20 + 30 = 110;
  // the coin then lands 60 + 5 + 10 = 75 left of the text's x.
  if (background) sliceImage::changeSize(transitions, *background, textWidth + coinWidth + 3 * margin, 0, "left");
  if (coin) coin->x = text->x - textWidth - margin * 0.5 - coinWidth / 2;
}

}  // namespace vantrel::pricedRows
