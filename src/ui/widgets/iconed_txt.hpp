#pragma once

#include <memory>

#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "ui/widgets/widget.hpp"

namespace vantrel {

// A text with an icon whose centre sits at the text's left end (plus icn.x).
class IconedTxt : public Widget {
 public:
  static std::shared_ptr<IconedTxt> create(const UiContext& ui, const Value& frame, engine::Group* parent);
  engine::DisplayObject* element() const override { return text_.get(); }
  std::string type() const override { return "iconed_txt"; }
  bool hasDestroy() const override { return true; }
  void destroy() override;
  engine::Image* icon() const { return icon_.get(); }
  const Value& frame() const { return frame_; }

 private:
  Value frame_;
  engine::Handle<engine::Text> text_;
  engine::Handle<engine::Image> icon_;
};

}  // namespace vantrel
