/*
 * Holds what a device keeps between poll rounds: queued alarm rules, analog report rules with
 * their last reported value, and the round's time and validity. Protocol and board classes derive
 * from it and override the virtual hooks, while the checks are plain members. Round completion
 * stores the time and flag that value queries on other threads read.
 */
#pragma once
#include <json/value.h>

#include <atomic>
#include <boost/date_time/posix_time/ptime.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/host/host_api.hpp"
#include "plugin/host/rule_value.hpp"
#include "plugin/host/vdevice_interface.hpp"

// Named only inside std::weak_ptr here, so a forward declaration is enough.
class QZNController;

// The host's device class: alarm checks, reporting, history and the state the
// host keeps per device.
class HOST_API QZNVDevice : public VDeviceInterface {
 public:
  // Report rule of one analog signal, filled by the host.
  struct BAOSetting {
    bool absEnabled = false;
    float absDelta = 0;
    bool pctEnabled = false;
    float pctDelta = 0;
    bool periodEnabled = false;
    // A float, so 0.5 means 30 seconds.
    float periodMinutes = 0;
    std::uint32_t lastReportTime = 0;
    float lastReportValue = 0;
  };

  QZNVDevice();
  ~QZNVDevice() override;

  std::string Get_Value(unsigned int index, const std::string& name) const override;
  int DeviceIoControl(int code, const void* in, int inLen, void* out, int outLen,
                      int& written) override;

  virtual void Reset();
  virtual bool InitV(QZNVDevice* parent, unsigned int id, const Json::Value& settings);
  // The weak pointer does not keep the controller alive; it has to be locked before each use.
  virtual bool Init(std::weak_ptr<QZNController> controller, unsigned int id,
                    const Json::Value& settings);
  virtual bool InitSetting(const Json::Value& settings);
  virtual bool IsSupportDevice(const std::string& model) const;
  // A device without children keeps these two defaults: an empty pointer and an empty list.
  virtual std::shared_ptr<QZNVDevice> GetChildVDevice(unsigned int) { return {}; }
  virtual std::vector<std::shared_ptr<QZNVDevice>> GetAllChildVDevices() { return {}; }
  virtual void SendSP(int number, const unsigned char* bytes, unsigned int length, bool urgent);
  virtual void SendDelayData(int delay);
  virtual void SendDoData(int channel, char value);
  virtual int ReadDi(int channel);
  virtual float ReadAi(int channel);
  virtual std::string Get_SP_Value(unsigned int index, const std::string& name);
  virtual int RefreshStatus();

  bool CheckThreshold(const std::string& signalId, const std::string& signalName,
                      const float& value, int kind);
  bool CheckThresholdBool(int level, const std::string& signalId, const std::string& alarmId,
                          const std::string& valueText, const std::string& message, bool alarm,
                          unsigned short seq);
  // Not virtual: UniDataDevice's three-argument CheckAOReport hides this one, so calling it from
  // there takes a qualified name.
  bool CheckAOReport(const std::string& signalId, float value);
  bool DoBatchCheckThreshold(const std::vector<rule_value>& rules);
  bool SaveDeviceHistory(const unsigned char* bytes, unsigned int length);

  // Written by round completion, read by value queries on any host thread.
  // Atomic here; other hosts declare them plain (plugin/host_member.hpp
  // reads and writes either).
  std::atomic<boost::posix_time::ptime> roundTime_;
  // Store it after roundTime_: with the default sequentially consistent order, a reader that sees
  // true then also finds that round's time or a later one.
  std::atomic<bool> dataValid_{false};
  std::vector<rule_value> ruleValues_;
  bool alarmFlag_ = false;
  std::uint16_t alarmSeq_ = 0;
  std::map<std::string, BAOSetting> aoSettingMap_;
  std::map<std::string, int> signalLevelMap_;
  std::map<std::string, float> signalValueMap_;
};
