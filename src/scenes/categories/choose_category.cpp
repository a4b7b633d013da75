/*
 * Runs the screen where a round's category is chosen. create builds the layout and its handlers;
 * the "will" phase of show reads the match id, decides whether the tutorial is due and calls
 * refresh, which settles the free categories and builds three grids; the "did" phase sets up
 * scrolling. A tap on a free button leads to game_loading, one on a priced cell to the price
 * popup. The match is kept as an id and looked up again when needed. Tutorial state lives in
 * tutoStep_, tutoDue_ and bubble_, and applyScreenData must follow a change to them.
 */
#include "scenes/categories/choose_category.hpp"

#include <algorithm>

#include "core/keys_manager.hpp"
#include "core/local_storage.hpp"
#include "core/log.hpp"
#include "core/scenes.hpp"
#include "engine/app.hpp"
#include "engine/plugins/analytics.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "model/player.hpp"
#include "online/ab_tester.hpp"
#include "scenes/categories/category_cells.hpp"
#include "scenes/categories/priced_rows.hpp"
#include "ui/layout/scene_filler.hpp"
#include "ui/layout/screens.hpp"
#include "ui/popup/popup_manager.hpp"
#include "ui/widgets/special_grid.hpp"

namespace vantrel {

namespace {

constexpr const char* kCountryRow = "country_scrollview";
constexpr const char* kWorldRow = "recommended_scrollview";
constexpr const char* kTapCatcher = "invisible_overlay";
constexpr int kUnknownCategory = -2;

std::string bubble(int n) { return "bulle_group_" + std::to_string(n); }

// Text is accepted as well as numbers: "1.5" gives 1.5, while "abc" makes std::stod throw and
// gives the fallback.
double numberOf(const Value& v, double fallback) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    try {
      return std::stod(v.get<std::string>());
    } catch (const std::exception&) {
    }
  }
  return fallback;
}

}  // namespace

ChooseCategory::ChooseCategory(Context context) : context_(std::move(context)) {}

ChooseCategory::~ChooseCategory() {
  *alive_ = false;
  stopBounces();
  // The grids sit inside the filler's groups, so they are destroyed before the filler is.
  destroyGrids();
  if (filler_) filler_->destroy();
}

// Null when the id is empty or the player's list no longer holds the match, so callers have to
// test it.
std::shared_ptr<Game> ChooseCategory::currentGame() const {
  for (const auto& game : context_.player.games)
    if (game && game->objectId == gameId_) return game;
  return nullptr;
}

// A missing frame, a missing key or a value that is not a number gives 0.
double ChooseCategory::frameNumber(const char* frame, const char* key, const char* layout) const {
  const Value* f = context_.ui.ui.screens.findFrame(frame, layout);
  const Value& v = f ? field(*f, key) : Value();
  return v.is_number() ? v.get<double>() : 0;
}

void ChooseCategory::create(const engine::SceneEvent&) {
  Value* frames = context_.ui.ui.screens.getFrameGroup(kLayout);
  if (!frames || !view) {
    context_.ui.ui.log.write("CATEGORIES", "The layout choose_category is missing", 4);
    return;
  }
  // filler_ stays null when the layout or view is missing, which is why the other methods test it.
  filler_ = std::make_unique<SceneFiller>(context_.ui.ui, frames, view.get());
  registerControls();
  filler_->createElements(screenData());
  if (!context_.keys) return;
  std::weak_ptr<bool> alive = alive_;
  // The key does the same as touchzone_back. The match id is read when the key is pressed, so it
  // is the one from the latest show.
  context_.keys->subscribe(
      kName,
      [this, alive] {
        if (!alive.expired()) context_.scenes.switchScene("new_game", "slideRight", Value{{"game", gameId_}});
      },
      alive_);
}

void ChooseCategory::registerControls() {
  SceneFiller& f = *filler_;
  f.registerEvent(kTapCatcher, "onClick", [this](const UiEvent&) {
    // From the starting step 1, the first tap gives 2 and shows the second bubble; the next gives
    // 3, which ends the tutorial. The lower bound of 2 keeps a tap from leading back to step 1.
    tutoStep_ = std::max(tutoStep_ + 1, 2);
    switchTutoStep(tutoStep_);
  });
  f.registerEvent("show_all_touchzone_1", "onClick", [this](const UiEvent&) { openPremium(worldCells_); });
  f.registerEvent("show_all_touchzone_2", "onClick", [this](const UiEvent&) { openPremium(countryCells_); });
  // The list also receives the name of this scene as prevScene, unlike the premium view.
  f.registerEvent("browse_playlist", "onClick", [this](const UiEvent& e) {
    context_.scenes.switchScene(
        "playlist_list", "slideLeft",
        Value{{"game", gameId_}, {"categories", worldCells_}, {"prevScene", std::string(kName)}});
    if (e.release) e.release();
  });
  f.registerEvent("touchzone_back", "onClick", [this](const UiEvent&) {
    context_.scenes.switchScene("new_game", "slideRight", Value{{"game", gameId_}});
  });
}

void ChooseCategory::openPremium(const Value& cells) {
  context_.scenes.switchScene("premium_playlists", "slideLeft", Value{{"game", gameId_}, {"categories", cells}});
}

Value ChooseCategory::screenData() const {
  const std::string& code = context_.player.country;
  const Value& name = context_.countries ? field(*context_.countries, code) : Value();
  // At most one bubble is visible, and neither is once the tutorial is over, whatever bubble_
  // holds.
  const bool step1 = tutoDue_ && bubble_ == 1, step2 = tutoDue_ && bubble_ == 2;
  return {{"header_title", "choose_category_title"},
          {"credits", context_.player.getCoins()},
          {"country_name", name.is_string() ? name.get<std::string>() : code},
          {"alpha_overlay_tuto", tutoDue_ ? 1 : 0},
          {"alpha_bulle_1", step1 ? 1 : 0},
          {"alpha_bulle_2", step2 ? 1 : 0}};
}

void ChooseCategory::applyScreenData() {
  if (!filler_) return;
  const Value data = screenData();
  filler_->refresh(data);
  pricedRows::showCoins(*filler_, context_.player.getCoins());
  // The tutorial's parts are shown or hidden here, whatever the layout's expressions.
  const std::pair<const char*, const char*> parts[] = {
      {"overlay_tuto", "alpha_overlay_tuto"}, {"bulle_group_1", "alpha_bulle_1"}, {"bulle_group_2", "alpha_bulle_2"}};
  for (const auto& [name, key] : parts) {
    engine::DisplayObject* o = filler_->getElement(name);
    // A tutorial part may be a single element or a whole group, so the group is looked up when no
    // element has the name.
    if (!o) o = filler_->getGroup(name);
    if (o) o->alpha = data[key].get<double>();
  }
}

void ChooseCategory::applyPriceMultiplier() {
  if (!context_.abTester) return;
  const Value attributes = context_.abTester->getAttributes("price", "playlists");
  // A missing or unreadable attribute counts as 1. The multiplier is written into the player's own
  // playlist records, so it stays there after this screen closes.
  const double multiplier = numberOf(field(field(attributes, "multiplicator"), "value"), 1);
  for (Playlist& p : context_.player.playlists().playlists) p.price_multiplicator = multiplier;
}

void ChooseCategory::show(const engine::SceneEvent& event) {
  auto* page = filler_ ? dynamic_cast<engine::ScrollView*>(filler_->getGroup(kPage)) : nullptr;
  if (event.phase == "will") {
    applyPriceMultiplier();
    const Value& id = field(event.params, "game");
    gameId_ = id.is_string() ? id.get<std::string>() : std::string();
    const Value& due = context_.settings.getKey(kTutoKey);
    // Just a stored false turns the tutorial off; a key that was never written counts as due.
    tutoDue_ = due != false;
    bubble_ = tutoDue_ ? 1 : 0;
    if (!tutoDue_) {
      tutoStep_ = 0;
      removeTapCatcher();
    }
    // The page can't be scrolled vertically during the tutorial; switchTutoStep unlocks it at the
    // end.
    if (page) page->setIsLocked(tutoDue_, "vertical");
    applyScreenData();
    // Grids are built before the screen slides in, so the "did" phase below finds the rows in
    // place.
    if (auto game = currentGame())
      refresh(*game);
    else
      context_.ui.ui.log.write("CATEGORIES", "No match " + gameId_ + " to choose a category for", 3);
    animateBulleTutoCategory(1);
    return;
  }
  if (event.phase != "did" || !filler_) return;
  const Value& buffer = field(context_.ui.ui.config, "buffer");
  const std::string device = buffer.is_string() ? buffer.get<std::string>() : "";
  // The first test is a prefix test, so any device name starting with "android" takes 570, while
  // "iphone" must match exactly. With a GAME_SCALE of 1.5, an iphone page scrolls over 600 * 1.5 =
  // 900.
  const double height = device.rfind("android", 0) == 0 ? 570 : device == "iphone" ? 600 : 560;
  const Value& scale = field(context_.ui.ui.screens.symbols(), "GAME_SCALE");
  if (page) page->setScrollHeight(height * (scale.is_number() ? scale.get<double>() : 1));
  // The rows move sideways inside a page that moves vertically, so a vertical drag that starts on
  // a row is passed on to the page.
  for (const char* row : {kCountryRow, kWorldRow})
    if (GroupEntry* entry = filler_->getGroupEntry(row)) pricedRows::handVerticalDragsTo(*entry, page);
  applyScreenData();
  pricedRows::replaceCoinIcon(*filler_, context_.ui.ui.app.transitions());
}

void ChooseCategory::hide(const engine::SceneEvent& event) {
  // Waiting for "did" keeps the grids on screen while the scene is still leaving; the next show
  // builds new ones.
  if (event.phase != "did") return;
  destroyGrids();
  stopBounces();
}

void ChooseCategory::destroyGrids() {
  for (auto* grid : {&buttons_, &countryRow_, &worldRow_}) {
    // destroy comes before reset, and the emptied pointers let this run again from refresh, hide
    // or the destructor.
    if (*grid) (*grid)->destroy();
    grid->reset();
  }
}

void ChooseCategory::refresh(Game& game) {
  // Old grids and cell lists go first, so an early return below leaves empty lists and not those
  // of another match.
  destroyGrids();
  countryCells_ = Value::array();
  worldCells_ = Value::array();
  Round* round = game.getCurrentRound();
  if (!filler_ || !round) return;
  // This must come before pricedRows, which leaves out the playlists settled here.
  if (!categoryCells::settleFreeCategories(game, *round, context_.player.country)) {
    if (context_.popups) context_.popups->showError(Value{{"code", kNoFreeCategories}});
    return;
  }
  const PlaylistsManager& catalogue = context_.player.playlists();
  categoryCells::PricedRows rows =
      categoryCells::pricedRows(catalogue.playlists, round->playlists, context_.player.country);
  countryCells_ = std::move(rows.country);
  worldCells_ = std::move(rows.all);
  const std::string gameId = game.objectId;
  auto rowOf = [this, gameId](const char* name, const Value& cells) -> std::shared_ptr<SpecialGrid> {
    GroupEntry* entry = filler_->getGroupEntry(name);
    if (!entry) return nullptr;
    // The handler owns a copy of the cells, so it still matches its grid after the member lists
    // change. Grid indexes start at 1, hence cell - 1.
    return pricedRows::build(context_.ui.ui, *entry, cells, [this, cells, gameId](int cell) {
      pricedRows::openBuyPopup(context_.ui, context_.popups, context_.player.playlists(), cells[cell - 1], gameId);
    });
  };
  countryRow_ = rowOf(kCountryRow, countryCells_);
  worldRow_ = rowOf(kWorldRow, worldCells_);

  Screens& screens = context_.ui.ui.screens;
  Value* cells = screens.getFrameGroup(kButtonsLayout);
  const Value* frame = screens.findFrame(kButtonsLayout, kButtonsLayout);
  GroupEntry* page = filler_->getGroupEntry(kPage);
  if (!cells || !frame || !page) return;
  // The free buttons are placed in the page's own container, so they scroll with it.
  buttons_ = SpecialGrid::create(context_.ui.ui, *frame, cells, page->container());
  buttons_->init(categoryCells::freeButtons(*round, catalogue,
                                            frameNumber("category_button", "h_middle", kButtonsLayout),
                                            frameNumber("category_button", "h_bottom", kButtonsLayout)));
  buttons_->onClick([this](int index, const engine::TapEvent&) { playlistChosen(index); });
}

void ChooseCategory::playlistChosen(int index) {
  auto game = currentGame();
  Round* round = game ? game->getCurrentRound() : nullptr;
  if (!round) return;
  // The shown buttons are the round's categories the catalogue knows, in order.
  std::vector<const Playlist*> known;
  // The same filter as in freeButtons keeps indexes in step: if the round holds a, x, c and the
  // catalogue lacks x, button 2 is c.
  for (const std::string& id : round->playlists) known.push_back(context_.player.playlists().getPlaylist(id));
  known.erase(std::remove(known.begin(), known.end(), nullptr), known.end());
  const Playlist* playlist =
      index >= 1 && index <= static_cast<int>(known.size()) ? known[static_cast<std::size_t>(index - 1)] : nullptr;
  if (!playlist) {
    if (!context_.popups) return;
    Scenes& scenes = context_.scenes;
    context_.popups->showError(Value{{"code", kUnknownCategory}}, "generic", "",
                               [&scenes] { scenes.switchScene("home", 0); });
    return;
  }
  context_.analytics.designEvent("Categories:Free playlist:" + playlist->title);
  // Emptied so that the next choice in this match makes a new draw instead of finding this one.
  game->tempCats.clear();
  context_.scenes.switchScene("game_loading", nullptr,
                              Value{{"game", game->objectId}, {"playlistId", playlist->objectId}});
}

void ChooseCategory::removeTapCatcher() {
  // The flag is set once the element was found and removed, so an earlier failed attempt can be
  // repeated and a later call does nothing.
  if (tapCatcherGone_ || !filler_) return;
  if (engine::DisplayObject* catcher = filler_->getElement(kTapCatcher)) {
    catcher->removeSelf();
    tapCatcherGone_ = true;
  }
}

void ChooseCategory::stopBounces() {
  engine::Transitions& transitions = context_.ui.ui.app.transitions();
  for (engine::TransitionId id : bounces_) transitions.cancel(id);
  bounces_.clear();
}

void ChooseCategory::switchTutoStep(int step) {
  // The running bounce is cancelled first; otherwise its completion would keep moving the previous
  // bubble.
  stopBounces();
  if (step == 1 || step == 2) {
    bubble_ = step;
    animateBulleTutoCategory(step);
  } else {
    tutoDue_ = false;
    bubble_ = 0;
    // With alwaysTuto set, the end is not stored, so the tutorial stays due at the next show.
    if (!truthy(field(context_.ui.ui.config, "alwaysTuto"))) context_.settings.setKey(kTutoKey, false);
    if (auto* page = filler_ ? dynamic_cast<engine::ScrollView*>(filler_->getGroup(kPage)) : nullptr)
      page->setIsLocked(false, "vertical");
    removeTapCatcher();
  }
  // Alphas and coins are applied after the state above has changed, and the coin icon follows
  // them, in the same order as in show.
  applyScreenData();
  if (filler_) pricedRows::replaceCoinIcon(*filler_, context_.ui.ui.app.transitions());
}

void ChooseCategory::animateBulleTutoCategory(int n) { bounce(n, true); }

// Down to the frame's "y_down" easing in, back up to its "y" easing out, for ever.
void ChooseCategory::bounce(int n, bool down) {
  GroupEntry* entry = filler_ ? filler_->getGroupEntry(bubble(n)) : nullptr;
  // The group is held weakly by its entry; when it is gone, the chain of bounces ends here.
  auto group = entry ? entry->group.lock() : nullptr;
  if (!group) return;
  std::weak_ptr<bool> alive = alive_;
  engine::TransitionParams params;
  params.time = kBounceMs;
  params.easing = down ? engine::easing::inSine : engine::easing::outSine;
  // Both ends come from the layout: with y at 100 and y_down at 110, the halves run to 110, 100,
  // 110 and so on, each taking kBounceMs.
  params.properties["y"] = frameNumber(bubble(n).c_str(), down ? "y_down" : "y");
  params.onComplete = [this, alive, n, down] {
    // Each half starts the opposite one, so the movement lasts until stopBounces cancels it.
    if (!alive.expired()) bounce(n, !down);
  };
  // One id is enough: when onComplete leads here, the previous half has already ended, and the new
  // id replaces it for stopBounces.
  bounces_.assign(1, context_.ui.ui.app.transitions().to(group, params));
}

}  // namespace vantrel
