#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vhost/exchange.hpp"
#include "vhost/plugin_entry.hpp"
#include "vhost/scripted_transport.hpp"

namespace {

struct Library {
  void* handle = dlopen(VENTARO_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Library() {
    if (handle) dlclose(handle);
  }
};

// Whether a file is mapped into this process, as /proc/self/maps lists it.
bool Mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.size() >= path.size() &&
        line.compare(line.size() - path.size(), path.size(), path) == 0)
      return true;
  }
  return false;
}

std::string RealPath(const char* path) {
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(path, nullptr), &std::free);
  return real ? real.get() : path;
}

struct DynamicSymbol {
  std::string name;
  unsigned char binding;
};

// The symbols that a shared library defines in its dynamic symbol table:
// what a loading process can bind to.
std::vector<DynamicSymbol> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> image((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  std::vector<DynamicSymbol> symbols;
  if (image.size() < sizeof(ElfW(Ehdr))) return symbols;
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(image.data());
  const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(image.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    const char* names = image.data() + sections[sections[i].sh_link].sh_offset;
    const auto* table = reinterpret_cast<const ElfW(Sym)*>(image.data() + sections[i].sh_offset);
    for (std::size_t s = 0; s < sections[i].sh_size / sizeof(ElfW(Sym)); ++s) {
      // The binding sits in the same bits in both ELF classes.
      const unsigned char binding = ELF64_ST_BIND(table[s].st_info);
      if (table[s].st_shndx == SHN_UNDEF || binding == STB_LOCAL) continue;
      symbols.push_back({names + table[s].st_name, binding});
    }
  }
  return symbols;
}

TEST(PluginLoad, ProvidersFromThePlainEntryCreateWorkingDevices) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  auto entry = reinterpret_cast<vhost::GetProvidersFn>(dlsym(lib.handle, "get_providers"));
  ASSERT_NE(entry, nullptr) << "get_providers is not exported under its plain name";

  vhost::ProviderList first = entry();
  vhost::ProviderList second = entry();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(first[0].get(), second[0].get());

  std::unique_ptr<QZNVDevice> device(first[0]->create());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->DeviceType(), "ventaro");

  auto* modbus = dynamic_cast<SPModbus*>(device.get());
  ASSERT_NE(modbus, nullptr);
  vhost::ScriptedTransport board;
  board.registers[4608] = 0xBEEF;
  modbus->RefreshStatus();
  testing::internal::CaptureStdout();
  const vhost::ExchangeOutcome outcome = vhost::RunExchange(*modbus, board);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(outcome.completed);
  EXPECT_EQ(outcome.requests, 19);
  EXPECT_TRUE(device->dataValid_);
}

// A host binds to the entry and nothing else. A unique symbol would make the
// dynamic linker keep the library loaded for good.
TEST(PluginLoad, OnlyTheEntryIsExported) {
  std::set<std::string> names;
  for (const DynamicSymbol& symbol : DefinedDynamicSymbols(RealPath(VENTARO_PLUGIN_PATH))) {
    EXPECT_NE(symbol.binding, STB_GNU_UNIQUE) << symbol.name;
    names.insert(symbol.name);
  }
  EXPECT_EQ(names, std::set<std::string>{"get_providers"});
}

// A host that reloads the plug-in (a new version put in place) must get the
// new copy: once its devices and providers are gone, dlclose unloads it.
TEST(PluginLoad, UnloadsAndLoadsAgain) {
  const std::string path = RealPath(VENTARO_PLUGIN_PATH);
  ASSERT_FALSE(Mapped(path)) << "an earlier test left the library loaded";
  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE(load);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_TRUE(Mapped(path));
    {
      auto entry = reinterpret_cast<vhost::GetProvidersFn>(dlsym(handle, "get_providers"));
      ASSERT_NE(entry, nullptr);
      const vhost::ProviderList providers = entry();
      std::unique_ptr<QZNVDevice> device(providers.at(0)->create());
      auto& modbus = dynamic_cast<SPModbus&>(*device);
      vhost::ScriptedTransport board;
      modbus.RefreshStatus();
      testing::internal::CaptureStdout();
      EXPECT_TRUE(vhost::RunExchange(modbus, board).completed);
      int written = 0;
      char out[4];
      modbus.DeviceIoControl(0, nullptr, 0, out, sizeof out, written);
      testing::internal::GetCapturedStdout();
    }
    ASSERT_EQ(dlclose(handle), 0) << dlerror();
    EXPECT_FALSE(Mapped(path)) << "dlclose left the library loaded";
  }
}

}  // namespace
