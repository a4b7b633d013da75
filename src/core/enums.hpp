#pragma once

namespace vantrel {

// Shared status numbers; STOP and PLAY share the numbers of NONE and SUCCESS.
enum class Status : int {
  NONE = 1,
  STOP = 1,
  SUCCESS = 2,
  PLAY = 2,
  FAIL = 3,
  OK = 4,
  FINISHED = 5,
  PROCESSING = 6,
};

// Selection mode of the list popups.
enum class PopupTypes : int { RADIO = 1, SELECT = 2 };

// Purpose of the friend picker.
enum class SearchMethods : int {
  INVITE_FB_FRIENDS = 1,
  DEFY_FB_FRIEND = 2,
  SEARCH_USERS = 3,
  SEND_LIVES_TO_FRIENDS = 4,
  ASK_LIVES = 5,
};

enum class Popups : int { LOADING = 1, MESSAGE = 2, END = 3 };

constexpr int toInt(Status s) { return static_cast<int>(s); }
constexpr int toInt(PopupTypes t) { return static_cast<int>(t); }
constexpr int toInt(SearchMethods m) { return static_cast<int>(m); }

}  // namespace vantrel
