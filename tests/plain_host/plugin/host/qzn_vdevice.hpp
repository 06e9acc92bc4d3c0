/*
 * Declares the base class that the host gives its devices, keeping report settings, alarm state
 * and last values in public members that deriving classes and tests reach directly. Setup enters
 * through the Init variants. Polling and port traffic go through virtual methods, while the
 * threshold, report and history checks are not virtual, so a deriving class can hide them but not
 * override them.
 */
#pragma once
#include <json/value.h>

#include <boost/date_time/posix_time/ptime.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/host/rule_value.hpp"
#include "plugin/host/vdevice_interface.hpp"

// The forward declaration is enough because the controller appears here only inside std::weak_ptr.
class QZNController;

// Still abstract: the byte form of LoadFromCache() and RoundDone() are not overridden here, so a
// deriving class must supply both.
class QZNVDevice : public VDeviceInterface {
 public:
  // The report settings in this host's own order, with a member of its own.
  struct BAOSetting {
    // Clock seconds in 32 unsigned bits; 0 lies so far back that a five-minute period has long run
    // out.
    std::uint32_t lastReportTime = 0;
    float periodMinutes = 0;
    float lastReportValue = 0;
    bool periodEnabled = false;
    float pctDelta = 0;
    std::uint8_t reportChannel = 0;
    bool pctEnabled = false;
    float absDelta = 0;
    bool absEnabled = false;
  };

  QZNVDevice();
  ~QZNVDevice() override;

  std::string Get_Value(unsigned int index, const std::string& name) const override;
  int DeviceIoControl(int code, const void* in, int inLen, void* out, int outLen,
                      int& written) override;

  virtual void Reset();
  virtual bool InitV(QZNVDevice* parent, unsigned int id, const Json::Value& settings);
  virtual bool Init(std::weak_ptr<QZNController> controller, unsigned int id,
                    const Json::Value& settings);
  virtual bool InitSetting(const Json::Value& settings);
  virtual bool IsSupportDevice(const std::string& model) const;
  // The defaults suit a device without children: a null pointer here, which callers must check,
  // and an empty list below.
  virtual std::shared_ptr<QZNVDevice> GetChildVDevice(unsigned int) { return nullptr; }
  virtual std::vector<std::shared_ptr<QZNVDevice>> GetAllChildVDevices() {
    return std::vector<std::shared_ptr<QZNVDevice>>();
  }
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
  bool CheckAOReport(const std::string& signalId, float value);
  bool DoBatchCheckThreshold(const std::vector<rule_value>& rules);
  bool SaveDeviceHistory(const unsigned char* bytes, unsigned int length);

  // Plain members throughout, dataValid_ and roundTime_ too, in this host's
  // own order and with members of its own (lastAlarmText_, historyCount_,
  // controller_).
  std::map<std::string, float> signalValueMap_;
  // Wraps from 65535 to 0; CheckThresholdBool() takes its sequence number in the same type.
  unsigned short alarmSeq_ = 0;
  std::vector<rule_value> ruleValues_;
  std::string lastAlarmText_;
  bool alarmFlag_ = false;
  boost::posix_time::ptime roundTime_;
  std::map<std::string, BAOSetting> aoSettingMap_;
  std::uint32_t historyCount_ = 0;
  bool dataValid_ = false;
  std::map<std::string, int> signalLevelMap_;
  // Does not keep the controller alive, so lock it and test the result before each use.
  std::weak_ptr<QZNController> controller_;
};
