#pragma once

#include <memory>

#include "model/model_context.hpp"
#include "online/server_api.hpp"
#include "scene_fixture.hpp"

namespace vantrel::testing {

// Scenes over match records: the model's app pieces on the harness (a backend
// client that sends nothing unless a test asks it to).
class MatchFixture : public SceneFixture {
 protected:
  ~MatchFixture() override { stopMatchScenes(); }

  void startMatchScenes(const Device& device, const std::string& language) {
    stopMatchScenes();
    startScenes(device, language);
    engine::App& app = harness().app();
    useHttp(&app.http());
    api_ = std::make_shared<ServerAPI>(ServerApiContext{app.loop(), app.http(), config(), &app.files(),
                                                        services_.random, *services_.log, services_.shell, [] {}});
    modelApp_ = std::make_unique<ModelServices>(ModelServices{app.loop(), app.files(), app.wallClock(), config(),
                                                              *services_.log, services_.random, *api_,
                                                              *services_.downloads, services_.texts});
    model_.app = modelApp_.get();
  }

  // The scenes (which hold the match) go before the model's pieces.
  void stopMatchScenes() {
    stopScenes();
    forgetMatch();
    model_.app = nullptr;
    modelApp_.reset();
    api_.reset();
    useHttp(nullptr);
  }
  virtual void forgetMatch() {}

  ModelContext model_;

 private:
  std::shared_ptr<ServerAPI> api_;
  std::unique_ptr<ModelServices> modelApp_;
};

}  // namespace vantrel::testing
