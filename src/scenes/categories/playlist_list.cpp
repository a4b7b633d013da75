/*
 * Lists priced categories in one column and opens the purchase popup for a tapped row. The header
 * and the ways back are built once in create; each show then stores the categories, the game id
 * and the scene to return to, and rebuilds the list from them. Going back hands the game and the
 * categories to that scene, and the list is dropped once the scene has finished hiding.
 */
#include "scenes/categories/playlist_list.hpp"

#include "core/keys_manager.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "engine/app.hpp"
#include "model/player.hpp"
#include "scenes/categories/priced_rows.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/widgets/table_list.hpp"

namespace vantrel {

namespace {

constexpr const char* kRowPicture = "assets/chooseCat/screen_parcourir/box_white_parcourir_";

}  // namespace

PlaylistList::PlaylistList(Context context) : context_(std::move(context)) {}

PlaylistList::~PlaylistList() {
  *alive_ = false;
  if (list_) list_->destroy();
  if (filler_) filler_->destroy();
}

Value PlaylistList::rows(const Value& categories) {
  Value out = Value::array();
  if (!categories.is_array()) return out;
  const std::size_t n = categories.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The first test wins, so a single category takes the "top" picture while still getting the
    // shadow meant for the last row. Three categories give top, middle, bottom.
    const std::string position = i == 0 ? "top" : i + 1 == n ? "bottom" : "middle";
    const std::string file = kRowPicture + position + ".png";
    out.push_back({{"file", file},
                   {"overfile", kRowPicture + position + "_over.png"},
                   {"text", field(categories[i], "title")},
                   {"shadow_alpha", i + 1 == n ? 1 : 0}});
  }
  return out;
}

void PlaylistList::create(const engine::SceneEvent&) {
  Value* frames = context_.ui.ui.screens.getFrameGroup(kLayout);
  if (!frames || !view) {
    context_.ui.ui.log.write("CATEGORIES", "The layout playlist_scene is missing", 4);
    return;
  }
  filler_ = std::make_unique<SceneFiller>(context_.ui.ui, frames, view.get());
  filler_->registerEvent("btnBack", "onRelease", [this](const UiEvent&) { goBack(); });
  filler_->registerEvent("touchzone_back", "onClick", [this](const UiEvent&) { goBack(); });
  filler_->createElements({{"header_title", "playlist_list_title"}, {"credits", context_.player.getCoins()}});
  if (!context_.keys) return;
  std::weak_ptr<bool> alive = alive_;
  context_.keys->subscribe(
      kName,
      [this, alive] {
        if (!alive.expired()) goBack();
      },
      alive_);
}

void PlaylistList::goBack() {
  context_.scenes.switchScene(prevScene_, "slideRight", Value{{"game", gameId_}, {"categories", categories_}});
}

void PlaylistList::show(const engine::SceneEvent& event) {
  if (event.phase != "will") return;
  const Value& params = event.params;
  // A value of the wrong type counts as absent, so nothing from an earlier show lingers: the list
  // becomes empty, the game id blank and the way back "choose_category".
  categories_ = field(params, "categories").is_array() ? params["categories"] : Value::array();
  gameId_ = field(params, "game").is_string() ? params["game"].get<std::string>() : std::string();
  prevScene_ = field(params, "prevScene").is_string() ? params["prevScene"].get<std::string>() : "choose_category";
  if (filler_) pricedRows::showCoins(*filler_, context_.player.getCoins());
  refresh();
}

void PlaylistList::hide(const engine::SceneEvent& event) {
  if (event.phase != "did") return;
  if (list_) list_->destroy();
  list_.reset();
}

void PlaylistList::refresh() {
  // The old list goes before the checks below, so a missing layout or page group leaves no list
  // instead of stale rows.
  if (list_) list_->destroy();
  list_.reset();
  if (!filler_) return;
  pricedRows::replaceCoinIcon(*filler_, context_.ui.ui.app.transitions());
  Screens& screens = context_.ui.ui.screens;
  Value* rowFrames = screens.getFrameGroup(kRowLayout);
  const Value* frame = screens.findFrame(kRowLayout, kRowLayout);
  engine::Group* page = filler_->getGroup("page");
  if (!rowFrames || !frame || !page) return;
  list_ = TableList::create(context_.ui.ui, *frame, *rowFrames, page);
  list_->init(rows(categories_));
  list_->onClick([this](int position, const engine::RowTouchEvent&) {
    // Positions count from one: a tap on row 1 reads categories_[0], and anything outside 1 to the
    // number of categories is ignored.
    if (position < 1 || position > static_cast<int>(categories_.size())) return;
    pricedRows::openBuyPopup(context_.ui, context_.popups, context_.player.playlists(),
                             categories_[static_cast<std::size_t>(position - 1)], gameId_);
  });
}

}  // namespace vantrel
