// InitSetting with any settings document that parses as JSON, as sites edit
// it by hand, in a working directory where chosen definition files lie under
// ./ini/. A round completes afterwards, also after settings the device
// refused (the host carries on polling), so the tables the settings loaded
// are walked too.
//
// Input: which definition files exist (one bit each, see kDefinitionFiles),
// the data id pick, then the JSON text.
#include <json/reader.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/entry_guard.hpp"
#include "support/fuzz_device.hpp"
#include "support/fuzz_environment.hpp"
#include "support/view_checks.hpp"
#include "vhost/device_hooks.hpp"

namespace {

struct DefinitionFile {
  const char* path;
  const char* text;
};

// Files of the kinds a site leaves: a board's own file, the model's file,
// a vendor file, and one whose INI syntax is broken.
constexpr std::array<DefinitionFile, 4> kDefinitionFiles{{
    {"ini/12.yaml",
     "AI:\n  室外温度: T00300000001,室外温度\n  室外湿度: T003\n  运行模式: T00300000003,运行模式\n"
     "ALARM:\n  新风通讯故障: A00300000001,note\n  室外温湿度传感器故障:\n"},
    {"ini/ventaro.ini",
     "[AI]\n室内最高温度=T00300000004,室内最高温度\n机房微压差=T00300000016\n"
     "[ALARM]\n新风通讯故障=A00300000001\n"},
    {"ini/ostrand/ventaro.yaml", "AI:\n  PM2.5 实测浓度: T00300000018,PM2.5\n"},
    {"ini/0.ini", "[AI]\n室外温度=a\n室外温度=b\n[ALARM]\n"},
}};

constexpr std::array<std::uint32_t, 4> kDataIds{{12, 0, 7, 4294967295u}};

void PlaceDefinitionFiles(std::uint8_t present) {
  for (std::size_t i = 0; i < kDefinitionFiles.size(); ++i) {
    const std::filesystem::path path = WorkDirectory() / kDefinitionFiles[i].path;
    if ((present >> i & 1) == 0) {
      std::filesystem::remove(path);
      continue;
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << kDefinitionFiles[i].text;
  }
}

bool ParseSettings(const std::string& text, Json::Value& settings) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), &settings, &errors);
  } catch (const Json::Exception&) {
    return false;  // nested deeper than the reader goes: no document for the host either
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t files = input.Byte();
  const std::uint32_t dataId = kDataIds[input.Byte() % kDataIds.size()];
  Json::Value settings;
  if (!ParseSettings(input.Rest(), settings)) return 0;

  PlaceDefinitionFiles(files);
  FuzzDevice fuzz;
  ventaro& device = fuzz.device;
  vhost::AssignDataId(device, dataId);
  // The host may configure a device again; tables of modes 1 and 3 grow.
  const InDirectory hostDirectory(WorkDirectory());
  for (int call = 0; call < 2; ++call) {
    CallEntry([&] { device.InitSetting(settings); });
  }
  CheckStillPolling(device);
  return 0;
}
