#pragma once
// A PAL C64 for the tests, with the rules a program meets on the real
// machine: the 6510's port at $01 banks the BASIC ROM, the KERNAL ROM and
// the I/O area over RAM (writes always reach RAM, reads see what is banked
// in); the VIC-II draws 312 lines of 63 cycles, stops the CPU for 43 cycles
// on each bad line and reads a character row (codes from the screen its
// registers name, colours from the colour RAM) only on that row's bad line;
// CIA 1's timer A raises the KERNAL's 60 Hz interrupt, whose routine scans
// the keyboard and costs its cycles; a raster line sets the VIC-II's latch.
//
// No ROM image is needed: the ROMs read as a fixed pattern (so a program that
// reads its own data from under a ROM gets garbage), with the KERNAL's
// vectors and the entry points the programs call (GETIN, SCINIT, the
// interrupt's entry and exits) carried out by the model. Anything else run
// inside a ROM is an error.
//
// Every video frame is kept as the VIC-II read it, row by row, so a test can
// say which frame of a clip each one showed and whether it mixed two.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Cpu6502.h"

namespace glyphmill::testing {

// A screen as the VIC-II read it in one video frame.
struct VideoFrame {
  bool shown = false;  // the display was on and every row was read
  int rowsRead = 0;
  std::array<std::uint8_t, 1000> codes{};
  std::array<std::uint8_t, 1000> colours{};
  int background = -1;  // -1: it changed between rows
  int charBase = -1;    // $D018's character bits, -1: they changed
  int screenBase = -1;  // the screen's address, -1: it changed between rows
  int border = -1;      // $D020 when row 0 was read
  int caseSwitch = -1;  // $0291 then: bit 7 set, SHIFT+C= cannot switch the set
};

class C64Model : public Bus {
 public:
  static constexpr int kCyclesPerLine = 63;
  static constexpr int kLines = 312;
  static constexpr int kCyclesPerFrame = kCyclesPerLine * kLines;
  // The KERNAL's PAL timer value: 60 interrupts a second.
  static constexpr int kKernalTimer = 0x4025;
  // Cycles of the KERNAL's interrupt routine ($EA31 to the RTI), taken as
  // when a key is held: the keyboard scan then walks the whole matrix.
  static constexpr int kKernalInterruptCycles = 2000;
  // Where a routine started with SYS returns to in BASIC.
  static constexpr std::uint16_t kBasicAfterSys = 0xE147;

  C64Model() : cpu(*this) { PowerOn(); }

  Cpu6502 cpu;
  std::array<std::uint8_t, 65536> ram{};
  std::vector<VideoFrame> frames;
  long cycle = 0;            // since the model started
  long keyDownAt = -1;       // a key is held from this cycle
  long keyUpAt = -1;         // until this one (-1: for ever)
  int interrupts = 0;        // how often the KERNAL's interrupt entry ran
  int kernalInterrupts = 0;  // how often the KERNAL's routine ran
  // Looks at the machine before each instruction, when a test wants to.
  std::function<void(const C64Model&)> watch;

  // Where CIA 1's timer stands when the program starts, against the raster.
  void SetTimerPhase(int value) { cia1Timer_ = value; }

  // The machine as BASIC leaves it when RUN reaches a SYS: ROMs and I/O
  // banked in, the KERNAL's interrupt running, a text screen showing.
  void PowerOn() {
    ram[0x00] = 0x2F;
    ram[0x01] = 0x37;
    ram[0x0314] = 0x31, ram[0x0315] = 0xEA;  // the KERNAL's IRQ routine
    ram[0x0288] = 0x04;
    vic_.fill(0);
    vic_[0x11] = 0x1B;
    vic_[0x16] = 0xC8;
    vic_[0x18] = 0x14;
    vic_[0x20] = 0x0E;
    vic_[0x21] = 0x06;
    std::fill(ram.begin() + 0x0400, ram.begin() + 0x07E8, 0x20);
    colourRam_.fill(0x0E);
    cia1Timer_ = kKernalTimer;
    cia1Latch_ = kKernalTimer;
    cia1Mask_ = 0x01;
    cia1Running_ = true;
    cia2PortA_ = 0x97;
  }

  // SYS address from BASIC: runs the routine until it returns to BASIC, at
  // most `limit` cycles. It must return with the ROMs banked in, as BASIC
  // needs them.
  void Sys(std::uint16_t address, long limit) {
    cpu.sp = 0xF6;
    cpu.Push16(static_cast<std::uint16_t>(kBasicAfterSys - 1));
    cpu.interrupt = false;
    cpu.pc = address;
    const long end = cycle + limit;
    while (cycle < end) {
      if (cpu.pc == kBasicAfterSys && KernalIn()) {
        return;
      }
      if (IrqLine() && !cpu.interrupt) {
        cpu.Irq();
        continue;
      }
      if (RunRom()) {
        continue;
      }
      if (watch) {
        watch(*this);
      }
      cpu.Step();
    }
    throw std::runtime_error("the routine did not return to BASIC within the cycle limit");
  }

  // The VIC-II's registers as written (not as read back).
  std::uint8_t VicRegister(int n) const { return vic_[static_cast<std::size_t>(n)]; }
  std::uint8_t Colour(int cell) const { return colourRam_[static_cast<std::size_t>(cell)] & 0x0F; }

  // Bus.
  std::uint8_t Peek(std::uint16_t at) override {
    if (BasicIn() && at >= 0xA000 && at < 0xC000) {
      return RomPattern(at);
    }
    if (KernalIn() && at >= 0xE000) {
      return KernalByte(at);
    }
    return ram[at];
  }

  std::uint8_t Read(std::uint16_t at) override {
    if (at >= 0xD000 && at < 0xE000 && IoIn()) {
      return ReadIo(at);
    }
    if (at >= 0xD000 && at < 0xE000 && CharRomIn()) {
      return RomPattern(at);
    }
    return Peek(at);
  }

  void Write(std::uint16_t at, std::uint8_t value) override {
    if (at >= 0xD000 && at < 0xE000 && IoIn()) {
      WriteIo(at, value);
      return;
    }
    ram[at] = value;
  }

  void Spend(int cycles) override {
    while (cycles > 0) {
      if (!Stalled()) {
        --cycles;
      }
      Tick();
    }
  }

 private:
  bool LoRam() const { return ram[0x01] & 1; }
  bool HiRam() const { return ram[0x01] & 2; }
  bool BasicIn() const { return LoRam() && HiRam(); }
  bool KernalIn() const { return HiRam(); }
  bool IoIn() const { return (LoRam() || HiRam()) && (ram[0x01] & 4); }
  bool CharRomIn() const { return (LoRam() || HiRam()) && !(ram[0x01] & 4); }

  static std::uint8_t RomPattern(std::uint16_t at) {
    return static_cast<std::uint8_t>(0x5A ^ (at & 0xFF) ^ (at >> 8));
  }
  static std::uint8_t KernalByte(std::uint16_t at) {
    // The hardware vectors: NMI, RESET and the IRQ entry at $FF48.
    static constexpr std::array<std::uint8_t, 6> kVectors = {0x43, 0xFE, 0xE2, 0xFC, 0x48, 0xFF};
    return at >= 0xFFFA ? kVectors[at - 0xFFFA] : RomPattern(at);
  }

  // The raster and the CPU's place on it.
  int Line() const { return static_cast<int>((cycle / kCyclesPerLine) % kLines); }
  int CycleInLine() const { return static_cast<int>(cycle % kCyclesPerLine); }
  bool BadLine(int line) const {
    return displayEnabled_ && line >= 0x30 && line <= 0xF7 && (line & 7) == (vic_[0x11] & 7);
  }
  // On a bad line the VIC-II holds the CPU from cycle 12 (BA low, three
  // cycles before its reads) to the end of its 40 reads at cycle 54.
  bool Stalled() const {
    const int c = CycleInLine();
    return c >= 12 && c < 55 && BadLine(Line());
  }

  void Tick() {
    ++cycle;
    const int c = CycleInLine();
    const int line = Line();
    if (c == 0) {
      StartLine(line);
    }
    if (c == 14 && BadLine(line) && frame_.rowsRead < 25) {
      ReadRow();
    }
    if (cia1Running_ && --cia1Timer_ < 0) {
      cia1Timer_ = cia1Latch_;
      cia1Flags_ |= 0x01;
    }
  }

  void StartLine(int line) {
    if (line == 0) {
      frame_.shown = frame_.rowsRead == 25;
      frames.push_back(frame_);
      frame_ = VideoFrame{};
    }
    if (line == 0x30) {
      displayEnabled_ = vic_[0x11] & 0x10;
    }
    if (line == RasterCompare()) {
      vic_[0x19] |= 0x01;
    }
  }

  int RasterCompare() const { return vic_[0x12] | ((vic_[0x11] & 0x80) << 1); }

  int VicBank() const { return (3 - (cia2PortA_ & 3)) * 0x4000; }
  std::uint8_t VicRead(int address) const {
    // Banks 0 and 2 see the character ROM at $1000-$1FFF.
    const int bank = VicBank();
    if ((bank == 0 || bank == 0x8000) && (address & 0x3000) == 0x1000) {
      return RomPattern(static_cast<std::uint16_t>(0xD000 + (address & 0x0FFF)));
    }
    return ram[static_cast<std::size_t>(bank + (address & 0x3FFF))];
  }

  void ReadRow() {
    const int row = frame_.rowsRead++;
    const int screen = VicBank() + ((vic_[0x18] >> 4) & 0x0F) * 0x400;
    for (int column = 0; column < 40; ++column) {
      const int cell = row * 40 + column;
      frame_.codes[static_cast<std::size_t>(cell)] = VicRead(screen + cell);
      frame_.colours[static_cast<std::size_t>(cell)] =
          colourRam_[static_cast<std::size_t>(cell)] & 0x0F;
    }
    const auto same = [row](int& kept, int now) { kept = row == 0 || kept == now ? now : -1; };
    same(frame_.background, vic_[0x21] & 0x0F);
    same(frame_.charBase, vic_[0x18] & 0x0E);
    same(frame_.screenBase, screen);
    if (row == 0) {
      frame_.border = vic_[0x20] & 0x0F;
      frame_.caseSwitch = ram[0x0291];
    }
  }

  bool IrqLine() const {
    return (vic_[0x19] & vic_[0x1A] & 0x0F) != 0 || (cia1Flags_ & cia1Mask_ & 0x1F) != 0;
  }

  std::uint8_t ReadIo(std::uint16_t at) {
    if (at < 0xD400) {
      const int n = at & 0x3F;
      switch (n) {
        case 0x11:
          return static_cast<std::uint8_t>((vic_[0x11] & 0x7F) | ((Line() & 0x100) >> 1));
        case 0x12:
          return static_cast<std::uint8_t>(Line() & 0xFF);
        case 0x18:
          return vic_[0x18] | 0x01;
        case 0x19:
          return static_cast<std::uint8_t>(vic_[0x19] | 0x70 |
                                           ((vic_[0x19] & vic_[0x1A] & 0x0F) ? 0x80 : 0));
        case 0x1A:
          return vic_[0x1A] | 0xF0;
        default:
          return n >= 0x20 && n <= 0x2E ? static_cast<std::uint8_t>(vic_[n] | 0xF0)
                 : n < 0x2F             ? vic_[static_cast<std::size_t>(n)]
                                        : 0xFF;
      }
    }
    if (at >= 0xD800 && at < 0xDC00) {
      // Only four bits are there; the others are whatever the bus held.
      return static_cast<std::uint8_t>((colourRam_[at - 0xD800] & 0x0F) | ((cycle * 37) & 0xF0));
    }
    if (at >= 0xDC00 && at < 0xDD00) {
      switch (at & 0x0F) {
        case 0x00:
          return cia1PortA_;
        case 0x01:
          return KeyboardRows();
        case 0x04:
          return static_cast<std::uint8_t>(cia1Timer_ & 0xFF);
        case 0x05:
          return static_cast<std::uint8_t>(cia1Timer_ >> 8);
        case 0x0D: {
          const auto flags =
              static_cast<std::uint8_t>(cia1Flags_ | ((cia1Flags_ & cia1Mask_ & 0x1F) ? 0x80 : 0));
          cia1Flags_ = 0;  // reading acknowledges
          return flags;
        }
        default:
          return 0;
      }
    }
    if (at >= 0xDD00 && at < 0xDE00 && (at & 0x0F) == 0) {
      return cia2PortA_;
    }
    return 0;
  }

  void WriteIo(std::uint16_t at, std::uint8_t value) {
    if (at < 0xD400) {
      const int n = at & 0x3F;
      if (n == 0x19) {
        vic_[0x19] &= static_cast<std::uint8_t>(~value & 0x0F);  // a 1 clears the latch
      } else if (n < 0x2F) {
        vic_[static_cast<std::size_t>(n)] = value;
        if ((n == 0x11 || n == 0x12) && Line() == RasterCompare()) {
          vic_[0x19] |= 0x01;
        }
      }
    } else if (at >= 0xD800 && at < 0xDC00) {
      colourRam_[at - 0xD800] = value & 0x0F;
    } else if (at >= 0xDC00 && at < 0xDD00) {
      switch (at & 0x0F) {
        case 0x00:
          cia1PortA_ = value;
          break;
        case 0x04:
          cia1Latch_ = (cia1Latch_ & 0xFF00) | value;
          break;
        case 0x05:
          cia1Latch_ = (cia1Latch_ & 0x00FF) | value << 8;
          break;
        case 0x0D:
          cia1Mask_ = value & 0x80 ? (cia1Mask_ | (value & 0x1F)) : (cia1Mask_ & ~value & 0x1F);
          break;
        case 0x0E:
          cia1Running_ = value & 1;
          if (value & 0x10) {
            cia1Timer_ = cia1Latch_;
          }
          break;
        default:
          break;
      }
    } else if (at >= 0xDD00 && at < 0xDE00 && (at & 0x0F) == 0) {
      cia2PortA_ = value;
    }
  }

  bool KeyHeld() const {
    return keyDownAt >= 0 && cycle >= keyDownAt && (keyUpAt < 0 || cycle < keyUpAt);
  }

  // The space bar sits at column 7 (PA7), row 4 (PB4) of the matrix.
  std::uint8_t KeyboardRows() const { return KeyHeld() && !(cia1PortA_ & 0x80) ? 0xEF : 0xFF; }

  // The KERNAL entry points the programs use, carried out here; anything
  // else executed inside a ROM that is banked in is an error.
  bool RunRom() {
    const std::uint16_t pc = cpu.pc;
    const bool inKernal = KernalIn() && pc >= 0xE000;
    const bool inBasic = BasicIn() && pc >= 0xA000 && pc < 0xC000;
    if (inBasic) {
      throw std::runtime_error("the program ran into the BASIC ROM at " + Hex(pc));
    }
    if (!inKernal) {
      return false;
    }
    switch (pc) {
      case 0xFF48:  // the IRQ entry: A, X, Y saved, then through $0314
        ++interrupts;
        Spend(29);
        cpu.Push(cpu.a);
        cpu.Push(cpu.x);
        cpu.Push(cpu.y);
        cpu.pc = static_cast<std::uint16_t>(ram[0x0314] | ram[0x0315] << 8);
        return true;
      case 0xEA31:  // the KERNAL's routine: clock, keyboard, acknowledge
        ++kernalInterrupts;
        Spend(kKernalInterruptCycles);
        KernalClockAndKeyboard();
        Read(0xDC0D);
        [[fallthrough]];
      case 0xEA81:  // restore Y, X, A and return from the interrupt
        Spend(22);
        cpu.y = cpu.Pull();
        cpu.x = cpu.Pull();
        cpu.a = cpu.Pull();
        cpu.SetFlags(cpu.Pull());
        cpu.pc = cpu.Pull16();
        return true;
      case 0xFFE4:  // GETIN from the keyboard buffer
        Getin();
        Return();
        return true;
      case 0xFF81:  // SCINIT: the VIC-II's defaults, a cleared screen, the timer
        Scinit();
        Return();
        return true;
      default:
        throw std::runtime_error("the program ran into the KERNAL ROM at " + Hex(pc));
    }
  }

  void Return() { cpu.pc = static_cast<std::uint16_t>(cpu.Pull16() + 1); }

  void KernalClockAndKeyboard() {
    if (++ram[0xA2] == 0 && ++ram[0xA1] == 0) {
      ++ram[0xA0];
    }
    // A new key goes into the buffer at $0277, its count in $C6.
    const bool held = KeyHeld();
    if (held && !keyWasHeld_ && ram[0xC6] < 10) {
      ram[0x0277 + ram[0xC6]] = ' ';
      ++ram[0xC6];
    }
    keyWasHeld_ = held;
  }

  void Getin() {
    Spend(40);
    cpu.carry = false;
    if (ram[0x99] != 0 || ram[0xC6] == 0) {
      cpu.a = cpu.Tested(0);
      return;
    }
    Spend(40);
    cpu.a = cpu.Tested(ram[0x0277]);
    std::copy(ram.begin() + 0x0278, ram.begin() + 0x0278 + 9, ram.begin() + 0x0277);
    --ram[0xC6];
    cpu.interrupt = false;  // its SEI ... CLI
  }

  void Scinit() {
    Spend(25000);
    vic_[0x11] = 0x1B;
    vic_[0x16] = 0xC8;
    vic_[0x18] = 0x14;
    vic_[0x1A] = 0x00;
    vic_[0x20] = 0x0E;
    vic_[0x21] = 0x06;
    std::fill(ram.begin() + 0x0400, ram.begin() + 0x07E8, 0x20);
    colourRam_.fill(0x0E);
    vic_[0x19] = 0;
    ram[0x0291] = 0;
    ram[0x0288] = 0x04;
    cia1Latch_ = kKernalTimer;
    cia1Timer_ = kKernalTimer;
    cia1Mask_ = 0x01;
    cia1Running_ = true;
  }

  static std::string Hex(std::uint16_t at) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "$";
    for (int shift = 12; shift >= 0; shift -= 4) {
      text += kDigits[(at >> shift) & 0xF];
    }
    return text;
  }

  std::array<std::uint8_t, 0x40> vic_{};
  std::array<std::uint8_t, 1024> colourRam_{};
  bool displayEnabled_ = true;
  VideoFrame frame_;
  int cia1Timer_ = kKernalTimer, cia1Latch_ = kKernalTimer;
  std::uint8_t cia1Flags_ = 0, cia1Mask_ = 0x01, cia1PortA_ = 0xFF, cia2PortA_ = 0x97;
  bool cia1Running_ = true;
  bool keyWasHeld_ = false;
};

}  // namespace glyphmill::testing
