#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace backend {

struct Mail {
  std::string to;
  std::string subject;
  std::string body;
};

// Mail is written as files into <data>/outbox/ in place of a mail server.
class Outbox {
 public:
  explicit Outbox(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // Writes atomically (temporary file, then rename); false when the folder cannot be written.
  bool send(const Mail& mail, std::int64_t nowMs) const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace backend
