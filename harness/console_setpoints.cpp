#include "console_setpoints.hpp"

#include "set_points.hpp"
#include "view/setting_members.hpp"

// The same table and encoding as --set, so a set-point from the page and one
// from the command line go to the board as the same word.
SetpointCodec ConsoleSetpoints() {
  SetpointCodec codec;
  for (const view::MemberRow& row : view::kSettingMembers) {
    console::SetpointOffer offer;
    offer.label = row.label;
    if (row.rule == view::Rule::kText) {
      for (std::size_t i = 0; i < row.texts->count; ++i) {
        offer.choices.emplace_back(row.texts->rows[i].text);
      }
    } else if (const std::optional<SetPointRange> range = SetPointRangeOf(row)) {
      offer.min = range->lowest;
      offer.max = range->highest;
      offer.step = range->step;
    } else {
      continue;
    }
    codec.offers.push_back(std::move(offer));
  }
  // The same encoding as --set: the view's value back to its register word.
  codec.encode = [](const std::string& label, const std::string& value,
                    std::string& error) -> std::optional<RegisterWrite> {
    const view::MemberRow* setPoint = FindSetPoint(label);
    if (setPoint == nullptr) {
      error = "no set-point " + label;
      return std::nullopt;
    }
    const std::optional<std::uint16_t> word = EncodeSetPoint(*setPoint, value, error);
    if (!word) return std::nullopt;
    RegisterWrite write;
    write.kind = RegisterWrite::Kind::Single;
    write.address = static_cast<std::uint16_t>(setPoint->reg);
    write.values = {*word};
    return write;
  };
  return codec;
}
