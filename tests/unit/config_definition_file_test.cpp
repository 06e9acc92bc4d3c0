/*
 * Exercises LoadDefinitionFile with YAML and INI text and checks what it stores, what it prints
 * and which exceptions leave it. A test writes its files below the scratch working directory that
 * ConfigFixture sets up, loads them by relative name with stdout captured, then compares the
 * output with aiSignalMap_ and alarmSignalIdMap_. Both maps keep their entries from one load to
 * the next on the same device, so several tests build a new ventaro for each case. Signals are
 * stored before alarms are looked at, which is why some failing loads leave signals behind but no
 * alarms.
 */
#include <gtest/gtest.h>
#include <yaml-cpp/exceptions.h>

#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/ini_parser.hpp>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "unit/config_fixture.hpp"
#include "vhost/device_hooks.hpp"

using config_test::ConfigFixture;
using test_support::StdoutCapture;

namespace {

using SignalTable = std::map<std::string, std::pair<std::string, std::string>>;
using AlarmTable = std::map<std::string, std::string>;

class DefinitionFileTest : public ConfigFixture {
 protected:
  // The id 12 given here is the number in the "AI 12" line that heads the signal listing. A device
  // that a test makes for itself does not have it until AssignDataId is called again.
  void SetUp() override {
    ConfigFixture::SetUp();
    vhost::AssignDataId(*device, 12);
  }
  // The capture begins before the load and ends when out is destroyed, also when the load throws.
  // An unexpected exception is not caught here, so it fails the calling test.
  std::string Load(const std::string& name) {
    StdoutCapture out;
    device->LoadDefinitionFile(name);
    return out.Take();
  }
  // Output of a load that is expected to fail with E.
  template <class E>
  std::string LoadFailing(const std::string& name) {
    StdoutCapture out;
    // EXPECT_THROW also accepts types derived from E, so a library's base exception can stand for
    // its whole family. It does not end the function on a mismatch, so the output is still
    // returned and compared.
    EXPECT_THROW(device->LoadDefinitionFile(name), E) << name;
    return out.Take();
  }
};

// The listing comes in two parts: a line for the alarm while the INI file is read, then the "AI"
// header with the signals. The text before the comma becomes the id and the text after it the
// name.
TEST_F(DefinitionFileTest, IniFileWithOneSignalAndOneAlarm) {
  WriteFile("ini/12.ini", "[AI]\n室外温度=T00000001,室外温度\n[ALARM]\n新风通讯故障=A00000001\n");
  EXPECT_EQ(Load("ini/12.ini"),
            "alarmSignalIdMap_ 新风通讯故障 : A00000001\n"
            "AI 12\n"
            "first:室外温度 second:T00000001 name:室外温度\n");
  EXPECT_EQ(device->aiSignalMap_, (SignalTable{{"室外温度", {"T00000001", "室外温度"}}}));
  EXPECT_EQ(device->alarmSignalIdMap_, (AlarmTable{{"新风通讯故障", "A00000001"}}));
}

// One raw value and what both sections make of it: a signal keeps id and name, an alarm keeps the
// id alone.
struct SplitCase {
  const char* text;
  const char* signalId;
  const char* signalName;
  const char* alarmId;
};

// A value without a comma serves as both id and name, so "T00000001" gives that text twice. With a
// comma, the rest is kept as written: "a,b,c" gives id "a" and name "b,c", and the blank in "T1,
// 室外温度" stays in the name. "x," has a comma, so its name is empty and does not fall back to "x".
TEST_F(DefinitionFileTest, BothFormsSplitValuesAtTheFirstComma) {
  const SplitCase cases[] = {
      {"T00000001", "T00000001", "T00000001", "T00000001"},
      {"a,b,c", "a", "b,c", "a"},
      {"A00000001,外部急停, 注释", "A00000001", "外部急停, 注释", "A00000001"},
      {"T1, 室外温度", "T1", " 室外温度", "T1"},
      {",x", "", "x", ""},
      {"x,", "x", "", "x"},
      {"", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    for (const char* name : {"split.yaml", "split.ini"}) {
      SCOPED_TRACE(std::string(name) + " [" + c.text + "]");
      // The YAML value is quoted so that the empty case stays an empty string. Left bare it would
      // be a null, which loads as the text "null".
      if (std::string(name) == "split.yaml") {
        WriteFile(name, std::string("AI:\n  室外温度: \"") + c.text + "\"\nALARM:\n  外部急停: \"" +
                            c.text + "\"\n");
      } else {
        WriteFile(name,
                  std::string("[AI]\n室外温度=") + c.text + "\n[ALARM]\n外部急停=" + c.text + "\n");
      }
      // Entries outlive a load, so on a shared device the INI pass would also succeed on what the
      // YAML pass had just stored.
      ventaro fresh;
      StdoutCapture out;
      fresh.LoadDefinitionFile(name);
      out.Take();
      EXPECT_EQ(fresh.aiSignalMap_, (SignalTable{{"室外温度", {c.signalId, c.signalName}}}));
      EXPECT_EQ(fresh.alarmSignalIdMap_, (AlarmTable{{"外部急停", c.alarmId}}));
    }
  }
}

// The signal listing walks a std::map, which orders its keys by bytes: "P" is ASCII and comes
// first, then 室 (E5), 机 (E6 9C) and 湿 (E6 B9). The order in the files has no influence on it.
TEST_F(DefinitionFileTest, LoadsAccumulateAndTheListingIsInByteOrder) {
  WriteFile("first.yaml",
            "AI:\n"
            "  机房微压差: T00000016,微压差\n"
            "  室外温度: T00000001,室外温度\n"
            "  PM2.5 实测浓度: T00000018,PM2.5\n"
            "ALARM:\n"
            "  外部急停: A00000004\n");
  // The YAML load stores its alarm without printing a line for it; the alarm lines belong to the
  // INI form.
  EXPECT_EQ(Load("first.yaml"),
            "AI 12\n"
            "first:PM2.5 实测浓度 second:T00000018 name:PM2.5\n"
            "first:室外温度 second:T00000001 name:室外温度\n"
            "first:机房微压差 second:T00000016 name:微压差\n");

  // Two keys repeat ones from first.yaml with new values. The later file wins for those, while
  // 机房微压差 and PM2.5 实测浓度 stay as they were.
  WriteFile("second.ini",
            "[AI]\n湿球温度=T00000003,湿球温度\n室外温度=T00000099,外温\n"
            "[ALARM]\n外部消防=A00000005,fire\n外部急停=A00000044\n");
  // Alarm lines follow the file, not the map: 外部消防 is printed first although 外部急停 has the lower
  // bytes (急 is E6 80, 消 is E6 B6). The signal listing shows the whole map, including what the
  // first file brought.
  EXPECT_EQ(Load("second.ini"),
            "alarmSignalIdMap_ 外部消防 : A00000005\n"
            "alarmSignalIdMap_ 外部急停 : A00000044\n"
            "AI 12\n"
            "first:PM2.5 实测浓度 second:T00000018 name:PM2.5\n"
            "first:室外温度 second:T00000099 name:外温\n"
            "first:机房微压差 second:T00000016 name:微压差\n"
            "first:湿球温度 second:T00000003 name:湿球温度\n");
  EXPECT_EQ(device->alarmSignalIdMap_,
            (AlarmTable{{"外部急停", "A00000044"}, {"外部消防", "A00000005"}}));
}

// A YAML file may leave out either part, unlike an INI file, where a missing section stops the
// load. Unknown parts such as OTHER are passed over.
TEST_F(DefinitionFileTest, YamlPartsAreOptional) {
  WriteFile("ai.yaml", "AI:\n  室外温度: T00000001,室外温度\n");
  Load("ai.yaml");
  WriteFile("alarm.yaml", "ALARM:\n  外部急停: A00000004\nOTHER:\n  x: y\n");
  EXPECT_EQ(Load("alarm.yaml"), "AI 12\nfirst:室外温度 second:T00000001 name:室外温度\n");
  EXPECT_EQ(device->aiSignalMap_.size(), 1u);
  EXPECT_EQ(device->alarmSignalIdMap_, (AlarmTable{{"外部急停", "A00000004"}}));

  // An empty document, one with comments alone, parts without a value and a document with neither
  // part load nothing. They also clear nothing, so the signal from ai.yaml is still listed.
  for (const char* text : {"", "# nothing yet\n", "AI:\nALARM:\n", "OTHER: 1\n"}) {
    SCOPED_TRACE(text);
    WriteFile("empty.yaml", text);
    EXPECT_EQ(Load("empty.yaml"), "AI 12\nfirst:室外温度 second:T00000001 name:室外温度\n");
  }
  EXPECT_EQ(device->aiSignalMap_.size(), 1u);
  EXPECT_EQ(device->alarmSignalIdMap_.size(), 1u);
}

// Values are taken as text, with no number or boolean conversion: 0123 keeps its leading zero and
// 1.50 its trailing one. A missing value and ~ are both nulls and are stored as "null", whereas ''
// is stored as an empty id. When a key repeats, the last value wins (T00000022), where the INI
// form stops with an error.
TEST_F(DefinitionFileTest, YamlScalarsAreTakenAsWritten) {
  WriteFile("scalars.yaml",
            "AI:\n"
            "  室外温度: 0123\n"
            "  室外湿度: T00000002,first\n"
            "  室外湿度: T00000022,second\n"
            "  湿球温度: 1.50\n"
            "ALARM:\n"
            "  外部急停:\n"
            "  外部消防: ~\n"
            "  外部烟感: ''\n"
            "  外部水浸: true\n");
  Load("scalars.yaml");
  EXPECT_EQ(device->aiSignalMap_, (SignalTable{{"室外温度", {"0123", "0123"}},
                                               {"室外湿度", {"T00000022", "second"}},
                                               {"湿球温度", {"1.50", "1.50"}}}));
  EXPECT_EQ(
      device->alarmSignalIdMap_,
      (AlarmTable{
          {"外部急停", "null"}, {"外部消防", "null"}, {"外部烟感", ""}, {"外部水浸", "true"}}));
}

TEST_F(DefinitionFileTest, OtherEndingsReadNothingButStillList) {
  WriteFile("ai.yaml", "AI:\n  室外温度: T00000001,室外温度\n");
  Load("ai.yaml");
  WriteFile("ventaro.txt", "[AI]\n室外湿度=T00000002,室外湿度\n[ALARM]\n外部急停=A1\n");
  WriteFile("ventaro.YAML", "AI:\n  室外湿度: T00000002,室外湿度\n");
  for (const char* name : {"ventaro.txt", "ventaro.YAML", "missing.json", "yaml", ".ini.bak"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Load(name), "AI 12\nfirst:室外温度 second:T00000001 name:室外温度\n");
  }
  EXPECT_EQ(device->aiSignalMap_.size(), 1u);
  EXPECT_TRUE(device->alarmSignalIdMap_.empty());
}

// The content of a failing file and the signal keys that must remain afterwards. The keys have to
// be given in byte order, because they are compared with a walk over the map.
struct FailingFile {
  const char* content;
  std::vector<const char*> storedSignals;
};

// AI is stored before ALARM is looked up. Without ALARM the signals therefore remain, and without
// AI the load stops before it gets to the alarms. A section holding just a comment counts as
// missing, and keys above the first heading belong to no section. The output is empty because the
// listing comes after both sections.
TEST_F(DefinitionFileTest, IniWithoutASectionStopsWithBadPath) {
  const FailingFile cases[] = {
      {"[AI]\n室外温度=T00000001,室外温度\n湿球温度=T00000003,湿球温度\n",
       {"室外温度", "湿球温度"}},
      {"[AI]\n室外温度=T00000001,室外温度\n[ALARM]\n; no ids yet\n", {"室外温度"}},
      {"[ALARM]\n外部急停=A00000004\n", {}},
      {"室外温度=T00000001,室外温度\n", {}},
      {"", {}},
  };
  for (const FailingFile& c : cases) {
    SCOPED_TRACE(c.content);
    // Signals stored by one case would still be in the maps for the next, so each case gets its
    // own device.
    device = std::make_unique<ventaro>();
    WriteFile("bad.ini", c.content);
    EXPECT_EQ(LoadFailing<boost::property_tree::ptree_bad_path>("bad.ini"), "");
    std::vector<std::string> stored;
    for (const auto& entry : device->aiSignalMap_) stored.push_back(entry.first);
    EXPECT_EQ(stored, std::vector<std::string>(c.storedSignals.begin(), c.storedSignals.end()));
    EXPECT_TRUE(device->alarmSignalIdMap_.empty());
  }
}

// The file is parsed as a whole before anything is stored, so even a fault in its last line leaves
// both maps empty. The cases are a repeated key, two repeated sections, a line without "=", an
// unclosed heading and an empty key. One device can serve them all for that reason, and the maps
// are checked once at the end.
TEST_F(DefinitionFileTest, BrokenIniStopsBeforeAnythingIsStored) {
  for (const char* content : {
           "[AI]\n室外温度=T1,a\n室外温度=T2,b\n[ALARM]\n外部急停=A1\n",
           "[AI]\n室外温度=T1,a\n[ALARM]\n外部急停=A1\n[AI]\n湿球温度=T3,c\n",
           // A repeat stops the load even when it is empty itself.
           "[AI]\n室外温度=T1,a\n[ALARM]\n外部急停=A1\n[AI]\n",
           "[AI]\n室外温度 T1\n[ALARM]\n外部急停=A1\n",
           "[AI\n室外温度=T1,a\n[ALARM]\n外部急停=A1\n",
           "[AI]\n=T1,a\n[ALARM]\n外部急停=A1\n",
       }) {
    SCOPED_TRACE(content);
    WriteFile("bad.ini", content);
    EXPECT_EQ(LoadFailing<boost::property_tree::ini_parser_error>("bad.ini"), "");
  }
  // A file that cannot be opened raises the same exception type as a malformed one.
  EXPECT_EQ(LoadFailing<boost::property_tree::ini_parser_error>("absent.ini"), "");
  EXPECT_TRUE(device->aiSignalMap_.empty());
  EXPECT_TRUE(device->alarmSignalIdMap_.empty());
}

// The INI reader drops a section without lines, so a section that was empty
// the first time it was given is not repeated by its second heading.
TEST_F(DefinitionFileTest, AnIniSectionEmptyTheFirstTimeIsTakenFromItsSecondHeading) {
  WriteFile("twice.ini", "[AI]\n[ALARM]\n[AI]\n室外温度=T1,a\n[ALARM]\n外部急停=A1\n");
  Load("twice.ini");
  EXPECT_EQ(device->aiSignalMap_, (SignalTable{{"室外温度", {"T1", "a"}}}));
  EXPECT_EQ(device->alarmSignalIdMap_, (AlarmTable{{"外部急停", "A1"}}));
}

// There are two points of failure. A syntax error or a root that is no mapping stops the load
// before anything is stored. An entry that cannot be read as text stops it midway: 室外温度 stays, the
// nested 室内最高温度 throws, and 湿球温度 after it is not reached.
TEST_F(DefinitionFileTest, BrokenYamlStopsWithTheLibrarysErrorAndKeepsWhatWasStored) {
  const FailingFile cases[] = {
      {"AI: [unclosed\n", {}},
      {"AI:\n  室外温度: T1\n   bad indent: x\n", {}},
      {"just a line of text\n", {}},
      {"- AI\n- ALARM\n", {}},
      {"AI:\n  - T00000001\n", {}},
      {"AI:\n  室外温度: T1,a\n  室内最高温度:\n    x: y\n  湿球温度: T3,c\n", {"室外温度"}},
      {"AI:\n  室外温度: T1,a\n  [a, b]: T2,b\n", {"室外温度"}},
      {"AI:\n  室外温度: T1,a\nALARM:\n  外部急停: [A1]\n", {"室外温度"}},
  };
  for (const FailingFile& c : cases) {
    SCOPED_TRACE(c.content);
    device = std::make_unique<ventaro>();
    WriteFile("bad.yaml", c.content);
    // YAML::Exception is the common base of the library's errors, so parse errors and conversion
    // errors both match.
    EXPECT_EQ(LoadFailing<YAML::Exception>("bad.yaml"), "");
    std::vector<std::string> stored;
    for (const auto& entry : device->aiSignalMap_) stored.push_back(entry.first);
    EXPECT_EQ(stored, std::vector<std::string>(c.storedSignals.begin(), c.storedSignals.end()));
    EXPECT_TRUE(device->alarmSignalIdMap_.empty());
  }
  EXPECT_THROW(device->LoadDefinitionFile("absent.yaml"), YAML::BadFile);
}

// A part that is there but is no mapping would load nothing; the load stops
// with the YAML library's representation error naming the part, and what
// was stored before stays.
TEST_F(DefinitionFileTest, AYamlPartThatIsNoMappingStopsTheLoad) {
  struct Case {
    const char* content;
    const char* part;
    std::vector<const char*> storedSignals;
  };
  // AI is checked first: with "AI: 0" the well-formed ALARM part is not loaded either. A sequence
  // is refused even if its items are mappings. Where ALARM is the wrong part, the signals have
  // already been stored.
  const Case cases[] = {
      {"AI: T00000001,室外温度\n", "AI", {}},
      {"AI: []\n", "AI", {}},
      {"AI:\n  - 室外温度: T1,a\n", "AI", {}},
      {"AI: 0\nALARM:\n  外部急停: A1\n", "AI", {}},
      {"AI:\n  室外温度: T1,a\nALARM: A00000001\n", "ALARM", {"室外温度"}},
      {"AI:\n  室外温度: T1,a\nALARM: [A1, A2]\n", "ALARM", {"室外温度"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    device = std::make_unique<ventaro>();
    WriteFile("part.yaml", c.content);
    StdoutCapture out;
    // The message has to be looked at, which EXPECT_THROW does not offer. An exception of another
    // type leaves the test body and is reported by gtest as a failure.
    try {
      device->LoadDefinitionFile("part.yaml");
      ADD_FAILURE() << "loaded";
    } catch (const YAML::RepresentationException& e) {
      // The blank after the part name makes the match end at the whole name.
      EXPECT_NE(std::string(e.what()).find(std::string("part ") + c.part + " "), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(out.Take(), "");
    std::vector<std::string> stored;
    for (const auto& entry : device->aiSignalMap_) stored.push_back(entry.first);
    EXPECT_EQ(stored, std::vector<std::string>(c.storedSignals.begin(), c.storedSignals.end()));
    EXPECT_TRUE(device->alarmSignalIdMap_.empty());
  }
}

// Holds viewMutex_ as a round would and expects a load on another thread to wait for it. Both
// forms are tried, because each has to take the lock before it changes the map.
TEST_F(DefinitionFileTest, SignalsAreNotChangedUnderARunningRoundWalk) {
  WriteFile("ai.ini", "[AI]\n室外温度=T00000001,室外温度\n[ALARM]\n外部急停=A1\n");
  for (const char* name : {"ai.ini", "ai.yaml"}) {
    if (std::string(name) == "ai.yaml") WriteFile(name, "AI:\n  室外湿度: T00000002,室外湿度\n");
    SCOPED_TRACE(name);
    StdoutCapture out;
    // Declared outside the locked block on purpose. The destructor of a future from std::async
    // waits for its task, so inside the block it would wait for a load that is itself waiting for
    // the lock.
    std::future<void> load;
    {
      std::lock_guard<std::mutex> round(device->viewMutex_);
      load = std::async(std::launch::async, [&] { device->LoadDefinitionFile(name); });
      // A timeout means the load is still unfinished after 100 ms. A load that ignored the mutex
      // would be done long before.
      EXPECT_EQ(load.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    }
    // Runs after the lock is released, and rethrows here whatever the load threw on its own
    // thread.
    load.get();
    out.Take();
  }
  EXPECT_EQ(device->aiSignalMap_.size(), 2u);
}

}  // namespace
