/*
 * Loads a JSON list from the resource folder into promoData, at construction and again after an
 * answer from the service. That answer's content is ignored: it only sets the moment of the
 * reload.
 */
#include "online/kx_cross_promo_kit_delegate.hpp"

#include "core/log.hpp"
#include "engine/io/json.hpp"
#include "online/brelka_api.hpp"

namespace vantrel {

KXCrossPromoKitDelegate::KXCrossPromoKitDelegate(const engine::Files& files, Log& log, BrelkaAPI* brelka)
    : files_(files), log_(log), brelka_(brelka) {
  init(false);
}

bool KXCrossPromoKitDelegate::init(bool fetch) {
  log_.write("CROSSPROMO", "init");
  const auto text = files_.read(kPromoFile, engine::Folder::Resource);
  if (fetch) fetchPromotions();
  if (!text) {
    hasData = false;
    return false;
  }
  // Unlike a missing file, a text this short or one that does not decode leaves promoData and
  // hasData as they were.
  if (text->size() < 5) return false;
  auto decoded = engine::parseJson(*text);
  if (!decoded) return false;
  promoData = std::move(*decoded);
  hasData = true;
  log_.write("CROSSPROMO", promoData.dump());
  return true;
}

void KXCrossPromoKitDelegate::fetchPromotions() {
  if (!brelka_) return;
  brelka_->call("CROSSPROMO", [this, alive = std::weak_ptr<bool>(alive_)](const engine::HttpResponse&, bool) {
    // Passing true here would ask the service again after every answer, without end.
    if (!alive.expired()) init(false);
  });
}

}  // namespace vantrel
