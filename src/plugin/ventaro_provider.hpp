/*
 * Lets the host create board devices through the Provider interface alone.
 */
#pragma once
#include "plugin/host/provider.hpp"

class ventaroProvider : public QZNSPDeviceProvider {
 public:
  ~ventaroProvider() override;
  QZNVDevice* create() const override;
};
