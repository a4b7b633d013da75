/*
 * Keeps the subscribers of each topic in a map by id and calls them when the topic is fired.
 * Callers hold copies of the stored subscription, which reach the bus through a weak pointer that
 * expires with it. Ids are random, so the calling order within a topic is not the order of
 * subscribing.
 */
#include "core/event_manager.hpp"

#include <vector>

#include "core/ids.hpp"

namespace vantrel {

void Subscription::unsubscribe() const {
  if (const auto manager = bus.lock()) (*manager)->unsubscribe(name, id);
}

EventManager::EventManager(std::mt19937_64& random) : random_(random), self_(std::make_shared<EventManager*>(this)) {}

Subscription EventManager::subscribe(const std::string& name, Subscription::Callback callback) {
  Subscription subscription;
  subscription.id = uuid(random_);
  subscription.name = name;
  subscription.callback = std::move(callback);
  subscription.bus = self_;
  events_[name][subscription.id] = subscription;
  return subscription;
}

void EventManager::unsubscribe(const std::string& name, const std::string& id) {
  const auto topic = events_.find(name);
  if (topic != events_.end()) topic->second.erase(id);
}

void EventManager::fire(const std::string& name, const Values& values) {
  const auto topic = events_.find(name);
  if (topic == events_.end()) return;
  // The ids are copied first because callbacks may change the map; a subscriber added during the
  // round waits for the next one.
  std::vector<std::string> ids;
  for (const auto& [id, subscription] : topic->second) ids.push_back(id);
  for (const std::string& id : ids) {
    // Looked up again each time: an earlier callback may have removed it.
    const auto current = events_.find(name);
    if (current == events_.end()) return;
    const auto it = current->second.find(id);
    if (it == current->second.end()) continue;
    // A copy, so that a callback that unsubscribes itself does not destroy the function while it
    // runs.
    const Subscription::Callback callback = it->second.callback;
    if (callback) callback(values);
  }
}

std::size_t EventManager::subscriberCount(const std::string& name) const {
  const auto topic = events_.find(name);
  return topic == events_.end() ? 0 : topic->second.size();
}

}  // namespace vantrel
