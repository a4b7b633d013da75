/*
 * Stores each mail as one .eml file. The text goes to a hidden temporary file in the same folder,
 * which is renamed once it is complete, so a reader looking for .eml names sees no half-written
 * mail. A failure gives false, and a temporary file already made is removed.
 */
#include "util/outbox.hpp"

#include <fcntl.h>
#include <unistd.h>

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

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool Outbox::send(const Mail& mail, std::int64_t nowMs) const {
  std::error_code ec;
  // Mails hold reset codes: only the server's user may read them, from the moment they exist.
  if (std::filesystem::create_directories(folder_, ec))
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
  // create_directories also returns false for a folder that already exists, so this check decides.
  if (!std::filesystem::is_directory(folder_, ec)) return false;
  const std::string name = std::to_string(nowMs) + "-" + newObjectId() + ".eml";
  const auto temporary = folder_ / ("." + name + ".tmp");
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = "To: " + headerValue(mail.to) + "\r\nSubject: " + headerValue(mail.subject) +
                           "\r\nDate: " + formatIsoTime(nowMs) + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
                           mail.body;
  const bool written = writeAll(fd, text);
  // close comes first in the condition, so the descriptor is released even after a failed write.
  if (::close(fd) != 0 || !written) {
    std::filesystem::remove(temporary, ec);
    return false;
  }
  std::filesystem::rename(temporary, folder_ / name, ec);
  if (!ec) return true;
  std::filesystem::remove(temporary, ec);
  return false;
}

}  // namespace backend
