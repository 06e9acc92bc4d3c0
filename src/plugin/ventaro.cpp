/*
 * Gives a new device its model name and serial line settings.
 */
#include "plugin/ventaro.hpp"

namespace {
constexpr int kBaudRate = 9600;
}

ventaro::ventaro() {
  model_ = "ventaro";
  baudRate_ = kBaudRate;
  portOption_ = 1;
  modbusOption_ = 1;
}

ventaro::~ventaro() = default;
