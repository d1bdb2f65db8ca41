// The least a Hack assembler must do: read every line and write one
// 17-byte line per non-blank line.  tolvar's speed is measured against it.
//
//   io_floor prog.asm out.hack
#include <cstdio>

int main(int argc, char** argv) {
  char line[1000];
  if (argc != 3) {
    std::fputs("usage: io_floor SOURCE OUTPUT\n", stderr);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "r");
  std::FILE* out = std::fopen(argv[2], "w");
  if (in == nullptr || out == nullptr) {
    std::perror("io_floor");
    return 1;
  }
  while (fgets(line, sizeof line, in) != nullptr) {
    if (line[0] != '\n') std::fputs("0000000000000000\n", out);
  }
  std::fclose(in);
  return std::fclose(out) == 0 ? 0 : 1;
}
