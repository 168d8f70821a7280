#pragma once
// A small 6502 for the tests: the documented instructions over 64 KB of
// flat memory, so a test can run the C64 code the program writes and look at
// the memory afterwards. KERNAL entry points are caught by the test (see
// Run's `trap`), not emulated. Decimal mode is not needed by the code under
// test and is not implemented.

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace glyphmill::testing {

class Cpu6502 {
 public:
  std::array<std::uint8_t, 65536> memory{};
  std::uint16_t pc = 0;
  std::uint8_t a = 0, x = 0, y = 0, sp = 0xFD;
  bool carry = false, zero = false, interrupt = true, decimal = false, overflow = false,
       negative = false;

  // Runs from `start` as if called with JSR until that call returns, at most
  // `limit` instructions. Before each instruction `trap` may handle the
  // address (a KERNAL routine): it returns true when it did, and the CPU
  // then returns from it as from a subroutine.
  void Run(std::uint16_t start, const std::function<bool(Cpu6502&)>& trap,
           long limit = 10'000'000) {
    constexpr std::uint16_t kReturnTo = 0xFFF0;  // a marker no real code uses here
    Push16(kReturnTo - 1);
    pc = start;
    for (long n = 0; n < limit; ++n) {
      if (pc == kReturnTo) {
        return;
      }
      if (trap && trap(*this)) {
        pc = static_cast<std::uint16_t>(Pull16() + 1);
        continue;
      }
      Step();
    }
    throw std::runtime_error("the code did not return within the instruction limit");
  }

  std::uint16_t Word(std::uint16_t at) const {
    return static_cast<std::uint16_t>(memory[at] |
                                      (memory[static_cast<std::uint16_t>(at + 1)] << 8));
  }

 private:
  std::uint8_t Read(std::uint16_t at) const { return memory[at]; }
  void Write(std::uint16_t at, std::uint8_t value) { memory[at] = value; }
  std::uint8_t Fetch() { return Read(pc++); }
  std::uint16_t Fetch16() {
    const std::uint16_t value = Word(pc);
    pc = static_cast<std::uint16_t>(pc + 2);
    return value;
  }
  void Push(std::uint8_t value) { Write(static_cast<std::uint16_t>(0x100 + sp--), value); }
  std::uint8_t Pull() { return Read(static_cast<std::uint16_t>(0x100 + ++sp)); }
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

  // The effective address of each addressing mode.
  std::uint16_t ZeroPage() { return Fetch(); }
  std::uint16_t ZeroPageX() { return static_cast<std::uint8_t>(Fetch() + x); }
  std::uint16_t ZeroPageY() { return static_cast<std::uint8_t>(Fetch() + y); }
  std::uint16_t Absolute() { return Fetch16(); }
  std::uint16_t AbsoluteX() { return static_cast<std::uint16_t>(Fetch16() + x); }
  std::uint16_t AbsoluteY() { return static_cast<std::uint16_t>(Fetch16() + y); }
  std::uint16_t IndirectX() {
    const std::uint8_t zp = static_cast<std::uint8_t>(Fetch() + x);
    return static_cast<std::uint16_t>(Read(zp) | Read(static_cast<std::uint8_t>(zp + 1)) << 8);
  }
  std::uint16_t IndirectY() {
    const std::uint8_t zp = Fetch();
    const std::uint16_t base =
        static_cast<std::uint16_t>(Read(zp) | Read(static_cast<std::uint8_t>(zp + 1)) << 8);
    return static_cast<std::uint16_t>(base + y);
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
  void Branch(bool taken) {
    const auto offset = static_cast<std::int8_t>(Fetch());
    if (taken) {
      pc = static_cast<std::uint16_t>(pc + offset);
    }
  }
  // Shifts and rotates on memory or (address -1) the accumulator.
  template <typename Op>
  void Modify(int address, Op op) {
    if (address < 0) {
      a = Tested(op(a));
    } else {
      const auto at = static_cast<std::uint16_t>(address);
      Write(at, Tested(op(Read(at))));
    }
  }
  std::uint8_t Asl(std::uint8_t v) {
    carry = v & 0x80;
    return static_cast<std::uint8_t>(v << 1);
  }
  std::uint8_t Lsr(std::uint8_t v) {
    carry = v & 1;
    return static_cast<std::uint8_t>(v >> 1);
  }
  std::uint8_t Rol(std::uint8_t v) {
    const bool in = carry;
    carry = v & 0x80;
    return static_cast<std::uint8_t>(v << 1 | (in ? 1 : 0));
  }
  std::uint8_t Ror(std::uint8_t v) {
    const bool in = carry;
    carry = v & 1;
    return static_cast<std::uint8_t>(v >> 1 | (in ? 0x80 : 0));
  }

  // The operand address for the usual groups of opcodes (aaa bbb cc).
  std::uint16_t GroupOneAddress(int mode) {  // cc = 01
    switch (mode) {
      case 0:
        return IndirectX();
      case 1:
        return ZeroPage();
      case 3:
        return Absolute();
      case 4:
        return IndirectY();
      case 5:
        return ZeroPageX();
      case 6:
        return AbsoluteY();
      case 7:
        return AbsoluteX();
    }
    throw std::logic_error("no address");
  }

  void Step() {
    const std::uint8_t op = Fetch();
    const int group = op & 3;
    const int mode = (op >> 2) & 7;
    const int instruction = op >> 5;
    // ORA AND EOR ADC STA LDA CMP SBC
    if (group == 1) {
      if (instruction == 4 && mode == 2) {
        Unknown(op);
      }
      std::uint8_t value = 0;
      std::uint16_t address = 0;
      if (mode == 2) {
        value = Fetch();  // immediate
      } else {
        address = GroupOneAddress(mode);
        if (instruction != 4) {
          value = Read(address);
        }
      }
      switch (instruction) {
        case 0:
          a = Tested(a | value);
          break;
        case 1:
          a = Tested(a & value);
          break;
        case 2:
          a = Tested(a ^ value);
          break;
        case 3:
          Add(value);
          break;
        case 4:
          Write(address, a);
          break;
        case 5:
          a = Tested(value);
          break;
        case 6:
          Compare(a, value);
          break;
        case 7:
          Add(static_cast<std::uint8_t>(~value));
          break;
      }
      return;
    }
    switch (op) {
      // Shifts and rotates.
      case 0x0A:
        Modify(-1, [this](std::uint8_t v) { return Asl(v); });
        return;
      case 0x06:
        Modify(ZeroPage(), [this](std::uint8_t v) { return Asl(v); });
        return;
      case 0x16:
        Modify(ZeroPageX(), [this](std::uint8_t v) { return Asl(v); });
        return;
      case 0x0E:
        Modify(Absolute(), [this](std::uint8_t v) { return Asl(v); });
        return;
      case 0x1E:
        Modify(AbsoluteX(), [this](std::uint8_t v) { return Asl(v); });
        return;
      case 0x4A:
        Modify(-1, [this](std::uint8_t v) { return Lsr(v); });
        return;
      case 0x46:
        Modify(ZeroPage(), [this](std::uint8_t v) { return Lsr(v); });
        return;
      case 0x56:
        Modify(ZeroPageX(), [this](std::uint8_t v) { return Lsr(v); });
        return;
      case 0x4E:
        Modify(Absolute(), [this](std::uint8_t v) { return Lsr(v); });
        return;
      case 0x5E:
        Modify(AbsoluteX(), [this](std::uint8_t v) { return Lsr(v); });
        return;
      case 0x2A:
        Modify(-1, [this](std::uint8_t v) { return Rol(v); });
        return;
      case 0x26:
        Modify(ZeroPage(), [this](std::uint8_t v) { return Rol(v); });
        return;
      case 0x36:
        Modify(ZeroPageX(), [this](std::uint8_t v) { return Rol(v); });
        return;
      case 0x2E:
        Modify(Absolute(), [this](std::uint8_t v) { return Rol(v); });
        return;
      case 0x3E:
        Modify(AbsoluteX(), [this](std::uint8_t v) { return Rol(v); });
        return;
      case 0x6A:
        Modify(-1, [this](std::uint8_t v) { return Ror(v); });
        return;
      case 0x66:
        Modify(ZeroPage(), [this](std::uint8_t v) { return Ror(v); });
        return;
      case 0x76:
        Modify(ZeroPageX(), [this](std::uint8_t v) { return Ror(v); });
        return;
      case 0x6E:
        Modify(Absolute(), [this](std::uint8_t v) { return Ror(v); });
        return;
      case 0x7E:
        Modify(AbsoluteX(), [this](std::uint8_t v) { return Ror(v); });
        return;
      // Increments and decrements.
      case 0xE6:
        Modify(ZeroPage(), [](std::uint8_t v) { return std::uint8_t(v + 1); });
        return;
      case 0xF6:
        Modify(ZeroPageX(), [](std::uint8_t v) { return std::uint8_t(v + 1); });
        return;
      case 0xEE:
        Modify(Absolute(), [](std::uint8_t v) { return std::uint8_t(v + 1); });
        return;
      case 0xFE:
        Modify(AbsoluteX(), [](std::uint8_t v) { return std::uint8_t(v + 1); });
        return;
      case 0xC6:
        Modify(ZeroPage(), [](std::uint8_t v) { return std::uint8_t(v - 1); });
        return;
      case 0xD6:
        Modify(ZeroPageX(), [](std::uint8_t v) { return std::uint8_t(v - 1); });
        return;
      case 0xCE:
        Modify(Absolute(), [](std::uint8_t v) { return std::uint8_t(v - 1); });
        return;
      case 0xDE:
        Modify(AbsoluteX(), [](std::uint8_t v) { return std::uint8_t(v - 1); });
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
      // Loads and stores of X and Y.
      case 0xA2:
        x = Tested(Fetch());
        return;
      case 0xA6:
        x = Tested(Read(ZeroPage()));
        return;
      case 0xB6:
        x = Tested(Read(ZeroPageY()));
        return;
      case 0xAE:
        x = Tested(Read(Absolute()));
        return;
      case 0xBE:
        x = Tested(Read(AbsoluteY()));
        return;
      case 0xA0:
        y = Tested(Fetch());
        return;
      case 0xA4:
        y = Tested(Read(ZeroPage()));
        return;
      case 0xB4:
        y = Tested(Read(ZeroPageX()));
        return;
      case 0xAC:
        y = Tested(Read(Absolute()));
        return;
      case 0xBC:
        y = Tested(Read(AbsoluteX()));
        return;
      case 0x86:
        Write(ZeroPage(), x);
        return;
      case 0x96:
        Write(ZeroPageY(), x);
        return;
      case 0x8E:
        Write(Absolute(), x);
        return;
      case 0x84:
        Write(ZeroPage(), y);
        return;
      case 0x94:
        Write(ZeroPageX(), y);
        return;
      case 0x8C:
        Write(Absolute(), y);
        return;
      // Compares of X and Y, BIT.
      case 0xE0:
        Compare(x, Fetch());
        return;
      case 0xE4:
        Compare(x, Read(ZeroPage()));
        return;
      case 0xEC:
        Compare(x, Read(Absolute()));
        return;
      case 0xC0:
        Compare(y, Fetch());
        return;
      case 0xC4:
        Compare(y, Read(ZeroPage()));
        return;
      case 0xCC:
        Compare(y, Read(Absolute()));
        return;
      case 0x24:
      case 0x2C: {
        const std::uint8_t v = Read(op == 0x24 ? ZeroPage() : Absolute());
        zero = (a & v) == 0;
        negative = v & 0x80;
        overflow = v & 0x40;
        return;
      }
      // Transfers and the stack.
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
      // Flags.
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
      // Jumps, calls, branches.
      case 0x4C:
        pc = Absolute();
        return;
      case 0x6C: {
        const std::uint16_t at = Absolute();  // with the page-wrap of the real chip
        pc = static_cast<std::uint16_t>(
            Read(at) | Read(static_cast<std::uint16_t>((at & 0xFF00) | ((at + 1) & 0xFF))) << 8);
        return;
      }
      case 0x20: {
        const std::uint16_t target = Absolute();
        Push16(static_cast<std::uint16_t>(pc - 1));
        pc = target;
        return;
      }
      case 0x60:
        pc = static_cast<std::uint16_t>(Pull16() + 1);
        return;
      case 0x40:
        SetFlags(Pull());
        pc = Pull16();
        return;
      case 0x10:
        Branch(!negative);
        return;
      case 0x30:
        Branch(negative);
        return;
      case 0x50:
        Branch(!overflow);
        return;
      case 0x70:
        Branch(overflow);
        return;
      case 0x90:
        Branch(!carry);
        return;
      case 0xB0:
        Branch(carry);
        return;
      case 0xD0:
        Branch(!zero);
        return;
      case 0xF0:
        Branch(zero);
        return;
      case 0xEA:
        return;
      default:
        Unknown(op);
    }
  }

  [[noreturn]] void Unknown(std::uint8_t op) {
    throw std::runtime_error("undocumented or unhandled opcode " + std::to_string(op) + " at " +
                             std::to_string(pc - 1));
  }
};

}  // namespace glyphmill::testing
