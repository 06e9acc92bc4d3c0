#include <memory>

#include "plugin/host/provider.hpp"
#include "plugin/ventaro_provider.hpp"

// The host looks this up by its plain name after loading the library.
extern "C" __attribute__((visibility("default"))) ProviderList get_providers() {
  return {std::make_shared<ventaroProvider>()};
}
