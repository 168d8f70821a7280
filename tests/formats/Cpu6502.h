#pragma once
// A 6502 for the tests: the documented instructions with their cycle counts
// (page crossings and taken branches included), over a bus that decides what
// each address is and what the cycles cost. A test runs the C64 code the
// program writes on it (see C64Model.h for the machine around it). Decimal
// mode is not needed by the code under test and is not implemented.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace glyphmill::testing {

// What the CPU sees: memory with the machine's rules, and the clock.
class Bus {
 public:
  virtual ~Bus() = default;
  // A read as the CPU makes it (an I/O register may change when read).
  virtual std::uint8_t Read(std::uint16_t at) = 0;
  // The same byte without side effects: instruction fetches and the
  // look-ahead that decides an instruction's cycles.
  virtual std::uint8_t Peek(std::uint16_t at) = 0;
  virtual void Write(std::uint16_t at, std::uint8_t value) = 0;
  // The CPU needs `cycles` cycles of its own for the next instruction; the
  // machine runs them (and any it takes from the CPU) before it executes.
  virtual void Spend(int cycles) = 0;
};

class Cpu6502 {
 public:
  explicit Cpu6502(Bus& bus) : bus_(bus) {}

  std::uint16_t pc = 0;
  std::uint8_t a = 0, x = 0, y = 0, sp = 0xFD;
  bool carry = false, zero = false, interrupt = true, decimal = false, overflow = false,
       negative = false;

  // One instruction: its cycles are spent first, then it takes effect, so a
  // register read sees the machine as it is at the instruction's end.
  void Step() {
    const std::uint8_t op = bus_.Peek(pc);
    const Decoded d = Decode(op);
    bus_.Spend(d.cycles);
    Execute(op, d);
  }

  // The interrupt sequence of an IRQ: 7 cycles, the return address and the
  // flags (break clear) on the stack, the vector at $FFFE read as mapped.
  void Irq() {
    bus_.Spend(7);
    Push16(pc);
    Push(static_cast<std::uint8_t>(Flags() & ~0x10));
    interrupt = true;
    pc = static_cast<std::uint16_t>(bus_.Read(0xFFFE) | bus_.Read(0xFFFF) << 8);
  }

  void Push(std::uint8_t value) { bus_.Write(static_cast<std::uint16_t>(0x100 + sp--), value); }
  std::uint8_t Pull() { return bus_.Read(static_cast<std::uint16_t>(0x100 + ++sp)); }
  void Push16(std::uint16_t value) {
    Push(static_cast<std::uint8_t>(value >> 8));
    Push(static_cast<std::uint8_t>(value & 0xFF));
  }
  std::uint16_t Pull16() {
    const std::uint8_t low = Pull();
    return static_cast<std::uint16_t>(low | (Pull() << 8));
  }
  std::uint8_t Flags() const {
    return static_cast<std::uint8_t>(carry | zero << 1 | interrupt << 2 | decimal << 3 | 0x30 |
                                     overflow << 6 | negative << 7);
  }
  void SetFlags(std::uint8_t p) {
    carry = p & 1, zero = p & 2, interrupt = p & 4, decimal = p & 8, overflow = p & 0x40,
    negative = p & 0x80;
  }
  std::uint8_t Tested(std::uint8_t value) {
    zero = value == 0;
    negative = value & 0x80;
    return value;
  }

 private:
  enum class Mode {
    Implied,
    Accumulator,
    Immediate,
    ZeroPage,
    ZeroPageX,
    ZeroPageY,
    Absolute,
    AbsoluteX,
    AbsoluteY,
    IndirectX,
    IndirectY,
    Indirect,
    Relative
  };

  struct Decoded {
    Mode mode = Mode::Implied;
    std::uint16_t address = 0;  // the operand's address (or the branch target)
    int cycles = 2;
  };

  // Base cycles of each documented opcode; 0 marks the ones not implemented.
  // A read with an indexed address that crosses a page costs one more (the
  // `kPagePenalty` opcodes); stores and read-modify-writes always pay it.
  static constexpr std::array<std::uint8_t, 256> kCycles = {
      // x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
      7, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 0, 4, 6, 0,  // 0x
      2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 1x
      6, 6, 0, 0, 3, 3, 5, 0, 4, 2, 2, 0, 4, 4, 6, 0,  // 2x
      2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 3x
      6, 6, 0, 0, 0, 3, 5, 0, 3, 2, 2, 0, 3, 4, 6, 0,  // 4x
      2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 5x
      6, 6, 0, 0, 0, 3, 5, 0, 4, 2, 2, 0, 5, 4, 6, 0,  // 6x
      2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // 7x
      0, 6, 0, 0, 3, 3, 3, 0, 2, 0, 2, 0, 4, 4, 4, 0,  // 8x
      2, 6, 0, 0, 4, 4, 4, 0, 2, 5, 2, 0, 0, 5, 0, 0,  // 9x
      2, 6, 2, 0, 3, 3, 3, 0, 2, 2, 2, 0, 4, 4, 4, 0,  // Ax
      2, 5, 0, 0, 4, 4, 4, 0, 2, 4, 2, 0, 4, 4, 4, 0,  // Bx
      2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,  // Cx
      2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // Dx
      2, 6, 0, 0, 3, 3, 5, 0, 2, 2, 2, 0, 4, 4, 6, 0,  // Ex
      2, 5, 0, 0, 0, 4, 6, 0, 2, 4, 0, 0, 0, 4, 7, 0,  // Fx
  };

  static bool PagePenalty(std::uint8_t op) {
    // The loads, logic, arithmetic and compares through (zp),Y, abs,Y, abs,X.
    const int group = op & 3, mode = (op >> 2) & 7, instruction = op >> 5;
    if (group == 1) {
      return instruction != 4 && (mode == 4 || mode == 6 || mode == 7);
    }
    return op == 0xBE || op == 0xBC;  // LDX abs,Y and LDY abs,X
  }

  static Mode ModeOf(std::uint8_t op) {
    switch (op) {
      case 0x0A:
      case 0x2A:
      case 0x4A:
      case 0x6A:
        return Mode::Accumulator;
      case 0x20:
      case 0x4C:
        return Mode::Absolute;
      case 0x6C:
        return Mode::Indirect;
      case 0x96:
      case 0xB6:
        return Mode::ZeroPageY;
      case 0xBE:
        return Mode::AbsoluteY;
      case 0xA0:
      case 0xA2:
      case 0xC0:
      case 0xE0:
        return Mode::Immediate;
      default:
        break;
    }
    if ((op & 0x1F) == 0x10) {
      return Mode::Relative;
    }
    const int group = op & 3, mode = (op >> 2) & 7;
    if (group == 1) {
      constexpr Mode kModes[] = {Mode::IndirectX, Mode::ZeroPage,  Mode::Immediate,
                                 Mode::Absolute,  Mode::IndirectY, Mode::ZeroPageX,
                                 Mode::AbsoluteY, Mode::AbsoluteX};
      return kModes[mode];
    }
    switch (mode) {
      case 1:
        return Mode::ZeroPage;
      case 3:
        return Mode::Absolute;
      case 5:
        return Mode::ZeroPageX;
      case 7:
        return Mode::AbsoluteX;
      default:
        return Mode::Implied;
    }
  }

  static bool Crosses(std::uint16_t base, std::uint16_t address) {
    return (base & 0xFF00) != (address & 0xFF00);
  }

  bool BranchTaken(std::uint8_t op) const {
    switch (op) {
      case 0x10:
        return !negative;
      case 0x30:
        return negative;
      case 0x50:
        return !overflow;
      case 0x70:
        return overflow;
      case 0x90:
        return !carry;
      case 0xB0:
        return carry;
      case 0xD0:
        return !zero;
      default:
        return zero;  // 0xF0
    }
  }

  std::uint16_t PeekWord(std::uint16_t at) {
    return static_cast<std::uint16_t>(bus_.Peek(at) | bus_.Peek(static_cast<std::uint16_t>(at + 1))
                                                          << 8);
  }
  std::uint16_t PeekZeroPageWord(std::uint8_t at) {
    return static_cast<std::uint16_t>(bus_.Peek(at) | bus_.Peek(static_cast<std::uint8_t>(at + 1))
                                                          << 8);
  }

  // The operand's address and the instruction's cycles, from the bytes and
  // the registers as they are before the instruction.
  Decoded Decode(std::uint8_t op) {
    if (kCycles[op] == 0) {
      Unknown(op);
    }
    Decoded d;
    d.mode = ModeOf(op);
    d.cycles = kCycles[op];
    const auto operand = static_cast<std::uint16_t>(pc + 1);
    std::uint16_t base = 0;
    switch (d.mode) {
      case Mode::Implied:
      case Mode::Accumulator:
        break;
      case Mode::Immediate:
        d.address = operand;
        break;
      case Mode::ZeroPage:
        d.address = bus_.Peek(operand);
        break;
      case Mode::ZeroPageX:
        d.address = static_cast<std::uint8_t>(bus_.Peek(operand) + x);
        break;
      case Mode::ZeroPageY:
        d.address = static_cast<std::uint8_t>(bus_.Peek(operand) + y);
        break;
      case Mode::Absolute:
        d.address = PeekWord(operand);
        break;
      case Mode::AbsoluteX:
        base = PeekWord(operand);
        d.address = static_cast<std::uint16_t>(base + x);
        d.cycles += PagePenalty(op) && Crosses(base, d.address);
        break;
      case Mode::AbsoluteY:
        base = PeekWord(operand);
        d.address = static_cast<std::uint16_t>(base + y);
        d.cycles += PagePenalty(op) && Crosses(base, d.address);
        break;
      case Mode::IndirectX:
        d.address = PeekZeroPageWord(static_cast<std::uint8_t>(bus_.Peek(operand) + x));
        break;
      case Mode::IndirectY:
        base = PeekZeroPageWord(bus_.Peek(operand));
        d.address = static_cast<std::uint16_t>(base + y);
        d.cycles += PagePenalty(op) && Crosses(base, d.address);
        break;
      case Mode::Indirect: {
        const std::uint16_t at = PeekWord(operand);  // with the page wrap of the real chip
        d.address = static_cast<std::uint16_t>(
            bus_.Peek(at) | bus_.Peek(static_cast<std::uint16_t>((at & 0xFF00) | ((at + 1) & 0xFF)))
                                << 8);
        break;
      }
      case Mode::Relative: {
        const auto next = static_cast<std::uint16_t>(pc + 2);
        d.address = static_cast<std::uint16_t>(next + static_cast<std::int8_t>(bus_.Peek(operand)));
        if (BranchTaken(op)) {
          d.cycles += 1 + Crosses(next, d.address);
        }
        break;
      }
    }
    return d;
  }

  static int Length(Mode mode) {
    switch (mode) {
      case Mode::Implied:
      case Mode::Accumulator:
        return 1;
      case Mode::Absolute:
      case Mode::AbsoluteX:
      case Mode::AbsoluteY:
      case Mode::Indirect:
        return 3;
      default:
        return 2;
    }
  }

  void Compare(std::uint8_t reg, std::uint8_t value) {
    carry = reg >= value;
    Tested(static_cast<std::uint8_t>(reg - value));
  }
  void Add(std::uint8_t value) {
    const unsigned sum = a + value + (carry ? 1u : 0u);
    overflow = (~(a ^ value) & (a ^ sum) & 0x80) != 0;
    carry = sum > 0xFF;
    a = Tested(static_cast<std::uint8_t>(sum));
  }

  // A read-modify-write on memory or, in accumulator mode, on A.
  template <typename Op>
  void Modify(const Decoded& d, Op op) {
    if (d.mode == Mode::Accumulator) {
      a = Tested(op(a));
    } else {
      bus_.Write(d.address, Tested(op(bus_.Read(d.address))));
    }
  }

  void Execute(std::uint8_t op, const Decoded& d) {
    pc = static_cast<std::uint16_t>(pc + Length(d.mode));
    const auto value = [&] { return bus_.Read(d.address); };
    const int group = op & 3, instruction = op >> 5;
    if (group == 1) {  // ORA AND EOR ADC STA LDA CMP SBC
      switch (instruction) {
        case 0:
          a = Tested(a | value());
          return;
        case 1:
          a = Tested(a & value());
          return;
        case 2:
          a = Tested(a ^ value());
          return;
        case 3:
          Add(value());
          return;
        case 4:
          bus_.Write(d.address, a);
          return;
        case 5:
          a = Tested(value());
          return;
        case 6:
          Compare(a, value());
          return;
        default:
          Add(static_cast<std::uint8_t>(~value()));
          return;
      }
    }
    switch (op) {
      case 0x0A:
      case 0x06:
      case 0x16:
      case 0x0E:
      case 0x1E:
        Modify(d, [this](std::uint8_t v) {
          carry = v & 0x80;
          return std::uint8_t(v << 1);
        });
        return;
      case 0x4A:
      case 0x46:
      case 0x56:
      case 0x4E:
      case 0x5E:
        Modify(d, [this](std::uint8_t v) {
          carry = v & 1;
          return std::uint8_t(v >> 1);
        });
        return;
      case 0x2A:
      case 0x26:
      case 0x36:
      case 0x2E:
      case 0x3E:
        Modify(d, [this](std::uint8_t v) {
          const bool in = carry;
          carry = v & 0x80;
          return std::uint8_t(v << 1 | (in ? 1 : 0));
        });
        return;
      case 0x6A:
      case 0x66:
      case 0x76:
      case 0x6E:
      case 0x7E:
        Modify(d, [this](std::uint8_t v) {
          const bool in = carry;
          carry = v & 1;
          return std::uint8_t(v >> 1 | (in ? 0x80 : 0));
        });
        return;
      case 0xE6:
      case 0xF6:
      case 0xEE:
      case 0xFE:
        Modify(d, [](std::uint8_t v) { return std::uint8_t(v + 1); });
        return;
      case 0xC6:
      case 0xD6:
      case 0xCE:
      case 0xDE:
        Modify(d, [](std::uint8_t v) { return std::uint8_t(v - 1); });
        return;
      case 0xE8:
        x = Tested(static_cast<std::uint8_t>(x + 1));
        return;
      case 0xC8:
        y = Tested(static_cast<std::uint8_t>(y + 1));
        return;
      case 0xCA:
        x = Tested(static_cast<std::uint8_t>(x - 1));
        return;
      case 0x88:
        y = Tested(static_cast<std::uint8_t>(y - 1));
        return;
      case 0xA2:
      case 0xA6:
      case 0xB6:
      case 0xAE:
      case 0xBE:
        x = Tested(value());
        return;
      case 0xA0:
      case 0xA4:
      case 0xB4:
      case 0xAC:
      case 0xBC:
        y = Tested(value());
        return;
      case 0x86:
      case 0x96:
      case 0x8E:
        bus_.Write(d.address, x);
        return;
      case 0x84:
      case 0x94:
      case 0x8C:
        bus_.Write(d.address, y);
        return;
      case 0xE0:
      case 0xE4:
      case 0xEC:
        Compare(x, value());
        return;
      case 0xC0:
      case 0xC4:
      case 0xCC:
        Compare(y, value());
        return;
      case 0x24:
      case 0x2C: {
        const std::uint8_t v = value();
        zero = (a & v) == 0;
        negative = v & 0x80;
        overflow = v & 0x40;
        return;
      }
      case 0xAA:
        x = Tested(a);
        return;
      case 0x8A:
        a = Tested(x);
        return;
      case 0xA8:
        y = Tested(a);
        return;
      case 0x98:
        a = Tested(y);
        return;
      case 0xBA:
        x = Tested(sp);
        return;
      case 0x9A:
        sp = x;
        return;
      case 0x48:
        Push(a);
        return;
      case 0x68:
        a = Tested(Pull());
        return;
      case 0x08:
        Push(Flags());
        return;
      case 0x28:
        SetFlags(Pull());
        return;
      case 0x18:
        carry = false;
        return;
      case 0x38:
        carry = true;
        return;
      case 0x58:
        interrupt = false;
        return;
      case 0x78:
        interrupt = true;
        return;
      case 0xB8:
        overflow = false;
        return;
      case 0xD8:
        decimal = false;
        return;
      case 0xF8:
        decimal = true;
        return;
      case 0x4C:
      case 0x6C:
        pc = d.address;
        return;
      case 0x20:
        Push16(static_cast<std::uint16_t>(pc - 1));
        pc = d.address;
        return;
      case 0x60:
        pc = static_cast<std::uint16_t>(Pull16() + 1);
        return;
      case 0x40:
        SetFlags(Pull());
        pc = Pull16();
        return;
      case 0x00:
        Push16(static_cast<std::uint16_t>(pc + 1));
        Push(Flags());
        interrupt = true;
        pc = static_cast<std::uint16_t>(bus_.Read(0xFFFE) | bus_.Read(0xFFFF) << 8);
        return;
      case 0xEA:
        return;
      default:
        if ((op & 0x1F) == 0x10) {
          if (BranchTaken(op)) {
            pc = d.address;
          }
          return;
        }
        Unknown(op);
    }
  }

  [[noreturn]] void Unknown(std::uint8_t op) {
    throw std::runtime_error("undocumented or unhandled opcode " + std::to_string(op) + " at " +
                             std::to_string(pc));
  }

  Bus& bus_;
};

}  // namespace glyphmill::testing
