#pragma once
#include <array>
#include <cstdint>

// A start value of one holding register of the simulated board.
struct DefaultRegister {
  int reg;
  std::uint16_t value;
};

// A running board in auto mode on a normal day: two roller units on line,
// one meter, no alarm. Temperatures and humidities in tenths; registers not
// listed start at 0.
inline constexpr std::array<DefaultRegister, 71> kDefaultRegisters = {{
    {0, 0},         // run mode: auto
    {1, 1},         // machine type: roller
    {5, 2},         // air-conditioner linkage: auto
    {7, 0},         // dust removal: by period
    {15, 5},        // run state: ventilating
    {16, 14},       // linkage state: fresh air only, air conditioner not linked
    {17, 0},        // alarm bits
    {18, 0},        // alarm bits
    {19, 186},      // outdoor temperature 18.6 °C
    {20, 553},      // outdoor humidity 55.3 %
    {21, 139},      // wet-bulb temperature 13.9 °C
    {22, 253},      // highest indoor temperature 25.3 °C
    {23, 481},      // highest indoor humidity 48.1 %
    {25, 2},        // fresh-air units configured
    {26, 2},        // fresh-air units online
    {27, 0},        // not a 精启 day
    {28, 0x0001},   // external switch enables: emergency stop
    {29, 1},        // cloud platform online
    {30, 2},        // network: Ethernet
    {31, 1},        // meters connected
    {32, 12345},    // run time, low 16 bits
    {33, 0},        // run time, high 16 bits
    {34, 6},        // run time, 0.1 h digit
    {35, 2345},     // linkage time, low 16 bits
    {36, 0},        // linkage time, high 16 bits
    {37, 3},        // linkage time, 0.1 h digit
    {39, 0},        // no dust removal running
    {40, 12},       // room micro-pressure 12 Pa
    {41, 0},        // no filter cotton used up
    {42, 35},       // PM2.5 35 µg/m³
    {96, 280},      // air-conditioner linkage at 28.0 °C
    {97, 800},      // air-conditioner linkage at 80.0 %
    {98, 20},       // temperature hysteresis 2.0 °C
    {99, 50},       // humidity hysteresis 5.0 %
    {100, 350},     // stop at 35.0 °C
    {101, 300},     // restart at 30.0 °C
    {102, 220},     // outdoor condition 22.0 °C
    {104, 50},      // low-temperature protection 5.0 °C
    {105, 380},     // high-temperature alarm 38.0 °C
    {106, 30},      // linkage switch-over interval
    {107, 5},       // room linkage pressure difference
    {108, 24},      // dust-removal period
    {110, 1},       // stop while removing dust
    {111, 3},       // roller: runs per dust removal
    {112, 10},      // roller: pulse interval time-out
    {113, 1000},    // roller: dust removals in total
    {114, 5},       // vacuum: strokes per dust removal
    {115, 10},      // vacuum: micro-switch interval time-out
    {116, 1000},    // vacuum: dust removals in total
    {117, 2},       // time point of the dust removal
    {121, 1},       // indoor probe 1 address
    {122, 2},       // indoor probe 2 address
    {129, 75},      // PM2.5 limit
    {130, 700},     // timed start
    {131, 1900},    // timed stop
    {256, 1},       // unit 1 configured
    {257, 1},       // unit 1 online
    {258, 161},     // unit 1 model 161
    {260, 42},      // unit 1 dust removals completed
    {512, 1},       // unit 2 configured
    {513, 1},       // unit 2 online
    {514, 162},     // unit 2 model 162
    {516, 17},      // unit 2 dust removals completed
    {4096, 12},     // meter 1 number, digits 1 and 2
    {4097, 34},     // meter 1 number, digits 3 and 4
    {4098, 56},     // meter 1 number, digits 5 and 6
    {4099, 1},      // meter 1 online
    {4101, 52000},  // meter 1 active power 520.00 (high word 4100 is 0)
    {4103, 682},    // meter 1 phase A current 6.82 A
    {4105, 675},    // meter 1 phase B current 6.75 A
    {4107, 690},    // meter 1 phase C current 6.90 A
}};

inline constexpr int kBoardRegisters = 4864;  // holding registers 0 to 4863

constexpr bool DefaultsInRange() {
  for (const DefaultRegister& row : kDefaultRegisters) {
    if (row.reg < 0 || row.reg >= kBoardRegisters) return false;
  }
  return true;
}
static_assert(DefaultsInRange(), "every default register is served by the board");
