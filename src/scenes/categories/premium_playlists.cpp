/*
 * Offers the same priced categories in a sideways strip and in a padded grid, both rebuilt on
 * every show that finds its game. The incoming list is stripped of blank cells, measured and given
 * to the strip, and only then padded for the grid, so the steps of refresh depend on their order.
 * Taps on real cells open the purchase popup, and the browse control passes the unpadded list to
 * "playlist_list", which can send it back here. Both grids are destroyed when the scene has
 * hidden, while the header and the category list stay for the next show.
 */
#include "scenes/categories/premium_playlists.hpp"

#include <cmath>

#include "core/keys_manager.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "engine/app.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "model/player.hpp"
#include "scenes/categories/category_cells.hpp"
#include "scenes/categories/priced_rows.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/layout/slice_image.hpp"
#include "ui/popup/popup_manager.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel {

PremiumPlaylists::PremiumPlaylists(Context context) : context_(std::move(context)) {}

PremiumPlaylists::~PremiumPlaylists() {
  *alive_ = false;
  destroyGrids();
  if (filler_) filler_->destroy();
}

double PremiumPlaylists::frameNumber(const char* frame, const char* key, const char* layout) const {
  const Value* f = context_.ui.ui.screens.findFrame(frame, layout);
  // A missing frame, a missing key and a value that is not a number all come out as 0, so the
  // layout sums in refresh need no checks of their own.
  const Value& v = f ? field(*f, key) : Value();
  return v.is_number() ? v.get<double>() : 0;
}

void PremiumPlaylists::create(const engine::SceneEvent&) {
  Value* frames = context_.ui.ui.screens.getFrameGroup(kLayout);
  if (!frames || !view) {
    context_.ui.ui.log.write("CATEGORIES", "The layout premium_playlists is missing", 4);
    return;
  }
  filler_ = std::make_unique<SceneFiller>(context_.ui.ui, frames, view.get());
  filler_->registerEvent("browse_playlist", "onClick", [this](const UiEvent& e) {
    // Blank cells are removed from a copy, because taps on the grid still look up their record by
    // position in the padded categories_.
    Value real = categories_;
    categoryCells::removeBlankCells(real);
    context_.scenes.switchScene("playlist_list", "slideLeft",
                                Value{{"game", gameId_}, {"categories", real}, {"prevScene", std::string(kName)}});
    if (e.release) e.release();
  });
  filler_->registerEvent("touchzone_back", "onClick", [this](const UiEvent&) { goBack(); });
  filler_->createElements({{"header_title", "premium_title"}, {"credits", context_.player.getCoins()}});
  if (!context_.keys) return;
  std::weak_ptr<bool> alive = alive_;
  context_.keys->subscribe(
      kName,
      [this, alive] {
        if (!alive.expired()) goBack();
      },
      alive_);
}

void PremiumPlaylists::goBack() {
  context_.scenes.switchScene("choose_category", "slideRight", Value{{"game", gameId_}});
}

void PremiumPlaylists::show(const engine::SceneEvent& event) {
  if (event.phase != "will" || !filler_) return;
  const Value& id = field(event.params, "game");
  gameId_ = id.is_string() ? id.get<std::string>() : std::string();
  // Without an array in the parameters the categories of the previous show stay in use.
  if (field(event.params, "categories").is_array()) categories_ = event.params["categories"];
  // What an earlier show padded is padded again from the real cells.
  categoryCells::removeBlankCells(categories_);
  pricedRows::showCoins(*filler_, context_.player.getCoins());
  for (const auto& game : context_.player.games) {
    if (game && game->objectId == gameId_) {
      // Everything below the header depends on the game, so an id that matches none is only logged
      // and no grid is built.
      refresh(*game);
      return;
    }
  }
  context_.ui.ui.log.write("CATEGORIES", "No match " + gameId_ + " for the priced categories", 3);
}

void PremiumPlaylists::hide(const engine::SceneEvent& event) {
  if (event.phase == "did") destroyGrids();
}

void PremiumPlaylists::destroyGrids() {
  for (auto* grid : {&strip_, &grid_}) {
    if (*grid) (*grid)->destroy();
    grid->reset();
  }
}

void PremiumPlaylists::refresh(Game& game) {
  destroyGrids();
  Round* round = game.getCurrentRound();
  if (!round) return;
  // Categories are generated only when both the round and tempCats are empty; the result is then
  // kept in tempCats, so a later refresh does not generate again.
  if (round->playlists.empty() && game.tempCats.empty()) {
    // Only categories offered everywhere are drawn here.
    if (!round->generatePlaylists("")) {
      if (context_.popups) context_.popups->showError(Value{{"code", kNoFreeCategories}});
      return;
    }
    game.tempCats = round->playlists;
  }
  pricedRows::replaceCoinIcon(*filler_, context_.ui.ui.app.transitions());

  const int n = static_cast<int>(categories_.size());
  const double lineH = frameNumber(pricedRows::kGridLayout, "line_h", pricedRows::kGridLayout);
  // Counts the real cells, before padding: one line height plus one for each full four. Nine cells
  // add 1 + 2 = 3 line heights to h_base.
  const double height = frameNumber("all_playlists_background", "h_base", kLayout) + lineH + std::floor(n / 4) * lineH;
  if (auto* background = dynamic_cast<engine::Group*>(filler_->getElement("all_playlists_background")))
    sliceImage::changeSize(context_.ui.ui.app.transitions(), *background, height, 0, "bottom");

  auto* page = dynamic_cast<engine::ScrollView*>(filler_->getGroup(kPage));
  const std::string gameId = game.objectId;
  if (GroupEntry* entry = filler_->getGroupEntry(kStrip)) {
    // The strip keeps its own unpadded copy, since categories_ gains blank cells further down. Its
    // taps index this copy from one, so cell 1 is cells[0].
    const Value cells = categories_;
    strip_ = pricedRows::build(context_.ui.ui, *entry, cells, [this, cells, gameId](int cell) {
      pricedRows::openBuyPopup(context_.ui, context_.popups, context_.player.playlists(), cells[cell - 1], gameId);
    });
    // Without this the strip would keep the mostly vertical drags that start on it, and the page
    // could not be scrolled from there.
    pricedRows::handVerticalDragsTo(*entry, page);
  }
  if (page) {
    page->setScrollHeight(height + frameNumber(kGridGroup, "y", kLayout) - 40);
    if (GroupEntry* entry = filler_->getGroupEntry(kPage)) pricedRows::handVerticalDragsTo(*entry, page);
  }

  // Must follow the height and the strip, which count real cells only. From here on a grid
  // position and an index in categories_ differ by exactly one.
  categoryCells::padWithBlankCells(categories_);
  // Padding fills the last line, so nine real cells become twelve and make three lines. The text
  // then sits two line heights down, plus the offsets of the category name.
  const double lines = static_cast<double>(categories_.size() / 4);
  if (engine::DisplayObject* more = filler_->getElement("more_playlist_txt")) {
    more->y = (lines - 1) * frameNumber(kHugeLayout, "line_h", kHugeLayout) +
              frameNumber("category_name", "y", kHugeLayout) + frameNumber("category_name", "interline", kHugeLayout);
  }
  Screens& screens = context_.ui.ui.screens;
  Value* cells = screens.getFrameGroup(kHugeLayout);
  const Value* frame = screens.findFrame(kHugeLayout, kHugeLayout);
  engine::Group* group = filler_->getGroup(kGridGroup);
  if (!cells || !frame || !group) return;
  grid_ = SpecialGrid::create(context_.ui.ui, *frame, cells, group);
  grid_->init(categories_);
  grid_->onClick([this](int cell, const engine::TapEvent&) { tapped(cell); });
}

void PremiumPlaylists::tapped(int cell) {
  if (cell < 1 || cell > static_cast<int>(categories_.size())) return;
  const Value& record = categories_[static_cast<std::size_t>(cell - 1)];
  // Padding cells answer with the sound alone, as there is no category behind them to buy.
  if (presentAndNotFalse(record, "fake")) {
    context_.ui.playSound("buttonDown");
    return;
  }
  pricedRows::openBuyPopup(context_.ui, context_.popups, context_.player.playlists(), record, gameId_);
}

}  // namespace vantrel
