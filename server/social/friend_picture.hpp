#pragma once

#include <string>

namespace backend::social {

// The stand-in network's picture of a person: a flat silhouette on a disc whose
// colours follow the id, so every friend looks the same each time and friends
// differ. SVG, which the game's picture loader reads whatever the file is called.
std::string friendPicture(const std::string& id);

}  // namespace backend::social
