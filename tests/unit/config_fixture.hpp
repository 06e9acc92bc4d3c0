#pragma once
#include <json/reader.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "scratch_dir.hpp"
#include "support/device_fixture.hpp"

namespace config_test {

// A device whose working directory is a fresh, empty directory, as a host
// process started in a site's configuration folder would have.
class ConfigFixture : public test_support::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    site_.emplace("config");
    inSite_.emplace(site_->Path());
  }
  void TearDown() override {
    inSite_.reset();
    site_.reset();
    DeviceFixture::TearDown();
  }

  // Writes a file below the working directory, making its directories.
  static void WriteFile(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  std::optional<ScratchDir> site_;
  std::optional<InDirectory> inSite_;
};

inline Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, value)) << text;
  return value;
}

}  // namespace config_test
