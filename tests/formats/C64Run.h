#pragma once
// A C64 program run the way a user runs it: loaded at its address over a
// machine in BASIC's state (a user who had picked the lower-case set and
// other colours), RUN with SYS, a key pressed at a given moment (and let go
// a tenth of a second later), and the state afterwards that BASIC relies on.

#include <cstdint>
#include <vector>

#include "C64Model.h"

namespace glyphmill::testing {

struct C64Run {
  std::vector<VideoFrame> frames;         // every video frame, as the VIC-II read it, and two after
  int port = 0;                           // $01 when the program returned
  int rs232Low = 0, rs232High = 0;        // $F7/$F8
  int memory = 0, border = 0, paper = 0;  // $D018, $D020, $D021 as read
  int mode = 0;                           // $0291
  int stack = 0;                          // the stack pointer back in BASIC
  int interrupts = 0;                     // the KERNAL's timer interrupts
};

// BASIC's state before RUN, which the program must give back.
inline constexpr int kUserMemory = 0x17;  // lower-case set
inline constexpr int kUserBorder = 0x05, kUserPaper = 0x0B;
inline constexpr int kBasicStack = 0xF6;

inline C64Run RunOnC64(const std::vector<std::uint8_t>& prg, long keyAt, long limit,
                       int timerPhase = 0) {
  C64Model c64;
  if (timerPhase > 0) {
    c64.SetTimerPhase(timerPhase);
  }
  const auto load = static_cast<std::size_t>(prg[0] | prg[1] << 8);
  std::copy(prg.begin() + 2, prg.end(), c64.ram.begin() + static_cast<std::ptrdiff_t>(load));
  c64.Write(0xD018, kUserMemory);
  c64.Write(0xD020, kUserBorder);
  c64.Write(0xD021, kUserPaper);
  c64.keyDownAt = keyAt;
  c64.keyUpAt = keyAt + 5 * C64Model::kCyclesPerFrame;
  const int sys = 2061;
  c64.Sys(static_cast<std::uint16_t>(sys), limit);
  c64.Spend(2 * C64Model::kCyclesPerFrame);  // what BASIC's screen shows then
  C64Run run;
  run.frames = c64.frames;
  run.port = c64.ram[0x01];
  run.rs232Low = c64.ram[0xF7];
  run.rs232High = c64.ram[0xF8];
  run.memory = c64.Read(0xD018);
  run.border = c64.Read(0xD020) & 0x0F;
  run.paper = c64.Read(0xD021) & 0x0F;
  run.mode = c64.ram[0x0291];
  run.stack = c64.cpu.sp;
  run.interrupts = c64.interrupts;
  return run;
}

}  // namespace glyphmill::testing
