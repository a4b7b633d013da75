#pragma once

#include <memory>
#include <optional>

#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

class SpecialButton;
class ImageWidget;

// A list-row button: background, text, right arrow and left icon in one group.
class RichButton : public Widget {
 public:
  static std::shared_ptr<RichButton> create(const UiContext& ui, const Value& frame, engine::Group* parent,
                                            std::optional<double> fontSize = std::nullopt);
  explicit RichButton(const UiContext& ui) : ui_(ui) {}

  engine::DisplayObject* element() const override { return group_.get(); }
  std::string type() const override { return "rich_btn"; }
  bool hasRefresh() const override { return true; }
  // Properties of the text, usually {"text": key}; the text shown is its translation.
  void refresh(const Value& data) override;
  // These reach the background button; a picture background has none to reach, so they do nothing.
  void onClick(EventHandler handler) override;
  void enable();
  void disable(double alpha = 0.5);
  void show();
  void hide();
  void toggle();
  void takeFocus(const engine::TouchEvent& event);

  SpecialButton* button() const { return button_.get(); }
  engine::Text* txt() const { return txt_.get(); }
  engine::Image* arrow() const { return arrow_.get(); }
  ImageWidget* icon() const { return icon_.get(); }

 private:
  UiContext ui_;
  Value info_;
  engine::Handle<engine::Group> parent_, group_;
  std::shared_ptr<SpecialButton> button_;
  engine::Handle<engine::Image> background_;
  engine::Handle<engine::Text> txt_;
  engine::Handle<engine::Image> arrow_;
  std::shared_ptr<ImageWidget> icon_;
  Value txtFrame_;
  std::optional<double> newFontSize_;
};

}  // namespace vantrel
