#pragma once

#include <filesystem>

#include "standins/stand_in_call.hpp"
#include "util/value.hpp"

namespace backend::crosspromo {

// The maker's web-service stand-in, below "/analytics/api/":
//   GET crosspromo/<app>/<country>/<lang>/<uid>/<device>     {promotions [...]}
//   GET check_for_mms/..., rewarded_dl/...                   {} (nothing on offer)
// The promotions come from "crosspromo/qpromo.json" of the data folder when it
// holds a list, else from a built-in one.
class CrossPromoService {
 public:
  static constexpr const char* kRoot = "/analytics/api/";

  explicit CrossPromoService(std::filesystem::path dataDir) : folder_(std::move(dataDir) / "crosspromo") {}
  // The answer for a service path ("crosspromo", ...); null for an unknown one.
  Value answerFor(const std::string& service) const;
  static Value defaultPromotions();
  // A call below kRoot from the HTTP front.
  standins::StandInReply handle(const standins::StandInCall& call) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace backend::crosspromo
