#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/enums.hpp"
#include "core/promise.hpp"
#include "core/value.hpp"

namespace vantrel {

class Downloads;

// The question's own copy of one side's result.
struct QuestionScore {
  long long score = 0;
  bool answered = false;
  double time = 0;
  std::optional<int> status;  // a Status number, once answered
  std::optional<std::string> answer;

  Value toValue() const;
  static QuestionScore fromValue(const Value& saved);
};

// One question of a round: a music preview and four answers (one right, three wrong).
class Question {
 public:
  static constexpr std::size_t kWrongAnswers = 3;

  // From a backend Question record that carries its round's `badAnswers`; nothing
  // when it comes with fewer than three wrong answers (`error` tells which). The
  // config names the web player the track link points into.
  static std::optional<Question> fromServer(const Value& record, const std::string& playlistId, const Value& config,
                                            std::string* error = nullptr);
  static Question fromSave(const Value& saved);

  std::string objectId;
  std::string playlist;
  std::string answerType;  // "artist", else the title is asked
  std::string good;
  std::vector<std::string> bad;
  std::string title;
  std::string artist;
  std::string cover;
  std::string audio;
  std::string spotifyId;
  std::string spotifyUrl;
  std::array<QuestionScore, 2> scores;  // index = side - 1

  // The preview's file name in the temporary folder.
  std::string previewName() const { return "question_" + objectId + ".mp3"; }
  // The preview into the temporary folder (kept when already there): success(Status::OK),
  // or fail(the loader's reason). A failed download leaves no file.
  void download(Deferred deferred, Downloads& downloads) const;
  // Points of the answer, kept in this side's entry of `scores`.
  long long answer(int side, double seconds, Status status, const std::string& answerText);

  Value toValue() const;
};

}  // namespace vantrel
