#include "util/outbox.hpp"

#include <fstream>

#include "util/iso_time.hpp"
#include "util/random_ids.hpp"

namespace backend {
namespace {

// Header values never carry line breaks, whatever a stored field holds.
std::string headerValue(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

bool Outbox::send(const Mail& mail, std::int64_t nowMs) const {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) return false;
  const std::string name = std::to_string(nowMs) + "-" + newObjectId() + ".eml";
  const auto temporary = folder_ / ("." + name + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "To: " << headerValue(mail.to) << "\r\n"
        << "Subject: " << headerValue(mail.subject) << "\r\n"
        << "Date: " << formatIsoTime(nowMs) << "\r\n"
        << "Content-Type: text/plain; charset=utf-8\r\n\r\n"
        << mail.body;
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  std::filesystem::rename(temporary, folder_ / name, ec);
  if (!ec) return true;
  std::filesystem::remove(temporary, ec);
  return false;
}

}  // namespace backend
