/*
 * Declares a device class on top of QZNVDevice that adds overridable steps for opening a port,
 * sending and processing bytes, and keeps the port's state in public fields.
 */
#pragma once
#include <json/value.h>

#include <memory>
#include <string>

#include "plugin/host/qzn_vdevice.hpp"

// Numbered from 0 by position, so reordering or inserting a name changes the values of those after
// it.
enum EnumParity { PARITY_NONE, PARITY_ODD, PARITY_EVEN, PARITY_MARK, PARITY_SPACE };

class QZNSPDevice : public QZNVDevice {
 public:
  QZNSPDevice();
  ~QZNSPDevice() override;

  void Reset() override;
  // The weak_ptr does not keep the controller alive; an override must lock it and expect null.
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

  // With this host's own portName_ and stallCount_.
  unsigned char modbusOption_ = 0;
  std::string portName_;
  unsigned int portOption_ = 0;
  int stallCount_ = 0;
  int baudRate_ = 0;
};
