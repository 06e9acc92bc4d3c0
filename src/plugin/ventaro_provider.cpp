/*
 * Makes a separate device on each call and keeps no pointer to it.
 */
#include "plugin/ventaro_provider.hpp"

#include "plugin/ventaro.hpp"

ventaroProvider::~ventaroProvider() = default;

QZNVDevice* ventaroProvider::create() const {
  return new ventaro();
}
