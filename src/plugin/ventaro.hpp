#pragma once
#include <cstdint>
#include <string>

#include "plugin/ventaro_base.hpp"

// Driver of one fresh-air ventilation main control board on one serial line.
class ventaro : public VentaroBase {
 public:
  ventaro();
  ~ventaro() override;

  std::string Get_Value(unsigned int index, const std::string& name) const override;
  int DeviceIoControl(int code, const void* in, int inLen, void* out, int outLen,
                      int& written) override;
  bool InitSetting(const Json::Value& settings) override;
  int RefreshStatus() override;
  int process_payload(tab_type tag, unsigned int length) override;
  void RunCheckThreshold() override;
  void GenJsonData() override;

  // Outcome of the last control write: -1 none or pending, 1 acknowledged as
  // expected, 3 acknowledgement differs.
  std::int32_t writeResult_ = -1;
  std::int32_t expectedEcho_ = -1;
};
