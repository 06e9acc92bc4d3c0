/*
 * Declares the serial layer between QZNVDevice and a protocol class such as SPModbus, which
 * overrides process and InitSetting. The line settings start at zero; a driver's constructor fills
 * them in, as ventaro does with 9600 baud.
 */
#pragma once
#include "plugin/host/qzn_vdevice.hpp"

enum class EnumParity { None, Even, Odd };

// The host's serial-line device: owns the port and the exchange state.
class HOST_API QZNSPDevice : public QZNVDevice {
 public:
  QZNSPDevice();
  ~QZNSPDevice() override;

  void Reset() override;
  bool Init(std::weak_ptr<QZNController> controller, unsigned int id,
            const Json::Value& settings) override;
  int RefreshStatus() override;

  virtual int process(unsigned char* bytes, unsigned int length);
  virtual bool IsProcessing();
  virtual bool IsStalled();
  virtual int SendData(const unsigned char* bytes, unsigned int length);
  virtual int SendParityData(const unsigned char* bytes, unsigned int length, EnumParity parity);
  virtual bool OpenPort();
  virtual void ClosePort();

  int baudRate_ = 0;
  std::uint32_t portOption_ = 0;
  std::uint8_t modbusOption_ = 0;
};
