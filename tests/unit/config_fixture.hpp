#pragma once
#include <json/reader.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/device_fixture.hpp"

namespace config_test {

// A device whose working directory is a fresh, empty directory, as a host
// process started in a site's configuration folder would have.
class ConfigFixture : public test_support::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    previous_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ventaro-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
    DeviceFixture::TearDown();
  }

  // Writes a file below the working directory, making its directories.
  static void WriteFile(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  std::filesystem::path previous_;
  std::filesystem::path directory_;
};

inline Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, value)) << text;
  return value;
}

}  // namespace config_test
