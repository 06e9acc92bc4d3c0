#pragma once
#include <memory>
#include <vector>

#include "plugin/host/provider.hpp"

namespace vhost {

// What a loader finds under the plug-in's exported name get_providers.
using ProviderList = std::vector<std::shared_ptr<Provider>>;
using GetProvidersFn = ProviderList (*)();

}  // namespace vhost
