#pragma once

#include <filesystem>
#include <string>

#include "catalogue/catalogue.hpp"
#include "catalogue/catalogue_media.hpp"
#include "store/store.hpp"

namespace backend::game {

struct SeedReport {
  bool ok = true;
  std::string error;
  std::size_t playlistsWritten = 0;  // rows added or brought up to date
  std::size_t musicWritten = 0;
  MediaReport media;
};

// The address of the files folder as clients reach it, such as "http://127.0.0.1:1337/files/".
std::string filesAddress(const std::string& host, int port, const std::string& mountPrefix);

// Brings the Playlist and Music rows in line with the catalogue (a row per category label
// and per song id; addresses under `filesUrl`). Rows already right are left alone, so a
// second run writes nothing.
SeedReport seedCatalogueRows(Store& store, const Catalogue& catalogue, const std::string& filesUrl);

// The rows, then every preview, cover and icon into `filesDir` (files already made are kept).
SeedReport seedCatalogue(Store& store, const Catalogue& catalogue, const std::filesystem::path& filesDir,
                         const std::string& filesUrl, const MediaTools& tools = {});

}  // namespace backend::game
