#pragma once

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/promise.hpp"

namespace vantrel {

class EventManager;

// One subscriber of a topic. A copy unsubscribes the same subscription; it does
// nothing once the bus is gone.
struct Subscription {
  using Callback = std::function<void(const Values&)>;

  std::string id;  // a random version-4 UUID
  std::string name;
  Callback callback;

  void unsubscribe() const;

  std::weak_ptr<EventManager*> bus;
};

// Publish/subscribe by topic name ("system" carries the app lifecycle events).
class EventManager {
 public:
  // Subscription ids are drawn from the random source, which must outlive the bus.
  explicit EventManager(std::mt19937_64& random);
  EventManager(const EventManager&) = delete;
  EventManager& operator=(const EventManager&) = delete;

  Subscription subscribe(const std::string& name, Subscription::Callback callback);
  // An unknown topic or id changes nothing.
  void unsubscribe(const std::string& name, const std::string& id);
  // Runs every subscriber of the topic; a callback may remove any subscription,
  // and one removed during the round is not called.
  void fire(const std::string& name, const Values& values = {});

  std::size_t subscriberCount(const std::string& name) const;

 private:
  std::map<std::string, std::map<std::string, Subscription>> events_;
  std::mt19937_64& random_;
  std::shared_ptr<EventManager*> self_;
};

}  // namespace vantrel
