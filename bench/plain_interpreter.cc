// The obvious Hack interpreter, as a reader would write it: fetch the word
// at the PC, decode it on every tick, the ALU from its six control bits
// with a branch each, the writes, the jump. The machine of `tolvar --test`
// is measured against it.
//
//   plain_interpreter PROGRAM.hack TICKS
//
// It prints the registers and a sum of RAM after the run, so that the loop
// cannot be left out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static uint16_t rom[32768];
static uint16_t ram[24577];

static bool read_program(const char* path) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  int c;
  uint32_t count = 0;
  uint16_t word = 0;
  int digits = 0;
  while ((c = std::fgetc(in)) != EOF && count < 32768) {
    if (c == '0' || c == '1') {
      word = static_cast<uint16_t>(word << 1 | (c - '0'));
      if (++digits == 16) {
        rom[count++] = word;
        word = 0;
        digits = 0;
      }
    }
  }
  std::fclose(in);
  return true;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: plain_interpreter PROGRAM.hack TICKS\n", stderr);
    return 2;
  }
  if (!read_program(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  unsigned long long ticks = std::strtoull(argv[2], nullptr, 10);
  uint16_t a = 0, d = 0, pc = 0;
  for (unsigned long long t = 0; t < ticks; ++t) {
    uint16_t word = rom[pc & 0x7FFF];
    if ((word & 0x8000) == 0) {
      a = word;
      pc = static_cast<uint16_t>(pc + 1);
      continue;
    }
    uint16_t x = d;
    uint16_t y = a;
    if (word & 0x1000) y = a <= 24576 ? ram[a] : 0;
    if (word & 0x0800) x = 0;
    if (word & 0x0400) x = static_cast<uint16_t>(~x);
    if (word & 0x0200) y = 0;
    if (word & 0x0100) y = static_cast<uint16_t>(~y);
    uint16_t out = (word & 0x0080) ? static_cast<uint16_t>(x + y) : x & y;
    if (word & 0x0040) out = static_cast<uint16_t>(~out);
    uint16_t address = a;
    if (word & 0x0020) a = out;
    if (word & 0x0010) d = out;
    if ((word & 0x0008) && address <= 24576) ram[address] = out;
    int16_t value = static_cast<int16_t>(out);
    bool jump = ((word & 4) && value < 0) || ((word & 2) && value == 0) ||
                ((word & 1) && value > 0);
    pc = jump ? address : static_cast<uint16_t>(pc + 1);
  }
  unsigned long sum = 0;
  for (uint16_t word : ram)
    sum += word;
  std::printf("A=%u D=%u PC=%u RAM sum=%lu\n", a, d, pc & 0x7FFF, sum);
  return 0;
}
