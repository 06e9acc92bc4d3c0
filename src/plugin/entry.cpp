#include <memory>
#include <vector>

#include "plugin/host/provider.hpp"
#include "plugin/ventaro_provider.hpp"

// The host looks this up by its plain name after loading the library and
// takes the list by value: both sides are C++ built with the same compiler,
// so only the name needs C linkage. Clang warns that a C caller could not
// use the return type; there is none.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" __attribute__((visibility("default"))) std::vector<std::shared_ptr<Provider>>
get_providers() {
  return {std::make_shared<ventaroProvider>()};
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
