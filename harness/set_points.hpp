#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "register_write.hpp"
#include "view/member_rows.hpp"

// The board's set-points as the data view shows them: the plug-in's own
// setting members, so the label, the register and the decoding rule have one
// source. A value in the view's units goes back to its register word through
// the rule in reverse.

// The registers of the set-points; a raw write elsewhere needs --force.
int FirstSetPointRegister();
int LastSetPointRegister();
bool InSetPointRange(int reg);

// The set-point under a data-view label, or at a register; nullptr for none.
const view::MemberRow* FindSetPoint(std::string_view label);
const view::MemberRow* SetPointAt(int reg);

// The numbers a set-point takes, in the view's units, and how finely;
// nothing for a text setting.
struct SetPointRange {
  double lowest;
  double highest;
  double step;
};
std::optional<SetPointRange> SetPointRangeOf(const view::MemberRow& setPoint);

// True where the view reads the register as a signed number, so a raw write
// may give it a negative value.
bool IsSignedRegister(int reg);

// The register word for a value in the view's units ("26.5" for tenths, "是"
// for a yes/no setting); nothing, with a one-line reason, for a value the
// register cannot hold or that has more decimals than it keeps.
std::optional<std::uint16_t> EncodeSetPoint(const view::MemberRow& setPoint, std::string_view value,
                                            std::string& error);

// What the view shows for the word, as the harness writes it: 26.5, 80.0,
// or "是".
std::string SetPointValueJson(const view::MemberRow& setPoint, std::uint16_t word);

// LABEL=VALUE, as --set and --commands take it; DATA_ID:LABEL=VALUE for a
// board of a site.
struct SetPointCommand {
  const view::MemberRow* setPoint = nullptr;
  RegisterWrite write;  // a single write of the encoded word, setPoint set
};
std::optional<SetPointCommand> ParseSetPoint(const std::string& text, std::string& error);
