/*
 * Checks what the device hands its host and aborts through Finding() at the first broken promise.
 * CheckViewResult() takes a finished DeviceIoControl call: a view text is parsed and compared with
 * ReferenceView(), a view pointer with the address of the device's own view, and other codes pass
 * unchecked. FetchViewText() and CheckStillPolling() make their device calls inside CallEntry(),
 * so a deliberate library error ends that call without a finding.
 */
#include "support/view_checks.hpp"

#include <json/reader.h>
#include <json/writer.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/command_codes.hpp"
#include "support/entry_guard.hpp"
#include "support/fuzz_device.hpp"

namespace {

bool Parse(const std::string& text, Json::Value& value) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

bool ParsesAsJson(const std::string& text) {
  Json::Value ignored;
  return Parse(text, ignored);
}

enum class Kind { kNull, kNumber, kText, kFlag, kObject, kOther };

Kind KindOf(const Json::Value& value) {
  if (value.isNull()) return Kind::kNull;
  // Integers and fractions are one kind, so 25 in place of 25.3 is no change. Flags are kept
  // apart, so a flag that turns into 0 or 1 is one.
  if (value.isNumeric() && !value.isBool()) return Kind::kNumber;
  if (value.isString()) return Kind::kText;
  if (value.isBool()) return Kind::kFlag;
  if (value.isObject()) return Kind::kObject;
  return Kind::kOther;
}

// Each member keeps its kind whatever the registers hold: the view of any
// record has the reference view's members with the same kinds, nested ones
// included. Round completion in mode 1 may add a null member for a
// configured label the view lacks; nothing else may be added.
void CheckViewShape(const Json::Value& view, const Json::Value& reference, const std::string& at) {
  if (!view.isObject()) Finding("view is no object at " + at);
  for (const std::string& name : reference.getMemberNames()) {
    // find() tells a missing member (nullptr) from one that is null; operator[] would give a null
    // value for both.
    const Json::Value* member = view.find(name.data(), name.data() + name.size());
    if (member == nullptr) Finding("view lacks " + at + name);
    if (KindOf(*member) != KindOf(reference[name]))
      Finding("view member of another kind: " + at + name);
    if (member->isObject()) CheckViewShape(*member, reference[name], at + name + "/");
  }
  for (const std::string& name : view.getMemberNames()) {
    if (!reference.isMember(name) && !view[name].isNull())
      Finding("view member added: " + at + name);
  }
}

// The bytes the device may write. A missing buffer or a length of zero or less counts as 0; cast
// directly, -5 would become a huge size.
std::size_t Room(const void* out, int outLen) {
  return out != nullptr && outLen > 0 ? static_cast<std::size_t>(outLen) : 0;
}

void CheckViewText(int result, const void* out, int outLen, int written) {
  if (written < 0) Finding("801 reported a negative size");
  const auto size = static_cast<std::size_t>(written);
  if (result != 0) {
    // A refusal must be -1 and name a size above the room: with 100 bytes of room, 300 is in order
    // and 100 is a finding.
    if (result != -1 || size <= Room(out, outLen)) Finding("801 refused a view text that fits");
    return;
  }
  if (size > Room(out, outLen)) Finding("801 reported more text than the buffer holds");
  const std::string text(static_cast<const char*>(out), size);
  Json::Value view;
  if (!Parse(text, view)) Finding("801 text is no JSON: " + text);
  // A device that has not completed a round has no members to compare yet, so a null view is
  // accepted.
  if (!view.isNull()) CheckViewShape(view, ReferenceView(), "");
}

void CheckViewPointer(ventaro& device, int result, const void* out, int outLen, int written) {
  if (written != static_cast<int>(sizeof(Json::Value*))) Finding("803 reported another size");
  if (result != 0) {
    if (result != -1 || Room(out, outLen) >= sizeof(Json::Value*)) {
      Finding("803 refused a buffer that holds a pointer");
    }
    return;
  }
  const Json::Value* view = nullptr;
  std::memcpy(&view, out, sizeof view);
  // The address is compared before it is used, because the next line reads through it and a wrong
  // pointer must end in a finding first.
  if (view != &device.dataView_) Finding("803 handed out another address than the view's");
  if (!ParsesAsJson(Json::FastWriter().write(*view))) Finding("view behind 803 writes no JSON");
}

}  // namespace

void CheckViewResult(ventaro& device, int code, int result, const void* out, int outLen,
                     int written) {
  if (code == kCodeViewText) CheckViewText(result, out, outLen, written);
  if (code == kCodeViewPointer) CheckViewPointer(device, result, out, outLen, written);
}

void FetchViewText(ventaro& device) {
  int written = 0;
  int result = 0;
  if (!CallEntry([&] {
        result = device.DeviceIoControl(kCodeViewText, nullptr, 0, nullptr, 0, written);
      })) {
    return;
  }
  // With no room, a success could only carry an empty text, which is no JSON, and a refusal must
  // name a size above 0. So written is at least 1 from here on and the cast below cannot wrap.
  CheckViewResult(device, kCodeViewText, result, nullptr, 0, written);
  std::vector<char> out(static_cast<std::size_t>(written));
  // The second call overwrites written, so the size asked for is kept to serve as buffer length
  // and to compare with afterwards.
  const int size = written;
  if (!CallEntry([&] {
        result = device.DeviceIoControl(kCodeViewText, nullptr, 0, out.data(), size, written);
      })) {
    return;
  }
  if (written != size) Finding("801 changed its size without a new round");
  CheckViewResult(device, kCodeViewText, result, out.data(), size, written);
}

void CheckStillPolling(ventaro& device) {
  bool taken = false;
  // A library error leaves taken false as well, so a refusal counts only when the call returned.
  if (CallEntry([&] { taken = device.LoadFromCache(StoredRecord()); }) && !taken) {
    Finding("a stored record of the right size was refused");
  }
  FetchViewText(device);
}

void CheckValueQuery(const ventaro& device) {
  CallEntry([&] {
    try {
      device.Get_Value(0, "室外温度");
    } catch (const std::out_of_range& status) {
      // The time library's errors for a bad year, month or day derive from std::out_of_range too;
      // they go on to CallEntry(), which accepts them, instead of being measured against the
      // status texts.
      if (IsDeliberateLibraryError(status)) throw;
      const std::string text = status.what();
      if (text != "数据未就绪" && text != "数据已超时" && text != "不支持变量") {
        Finding("Get_Value threw the text " + text);
      }
      return;
    }
    Finding("Get_Value returned");
  });
}
