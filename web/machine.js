// tolvar.machine(hack): the Hack computer that runs the test scripts, for
// a page to step and run. Appended to the module Emscripten makes, after
// assemble.js, where Module is the instance.

const REGISTER = { a: 0, d: 1, pc: 2 };
const STOPS = ["ticks", "breakpoint", "watch"];
const ROM_WORDS = 32768;
const RAM_WORDS = 24577;

// The words of an object file (lines of 16 binary digits, LF or CR LF, the
// last line end optional), or of an array of numbers.
function wordsOf(hack) {
  if (hack instanceof Uint16Array) return hack;
  if (Array.isArray(hack)) {
    hack.forEach((word, i) => wordOf(word, `word ${i} of the program is not a word: ${shown(word)}`));
    return Uint16Array.from(hack);
  }
  const text = hack instanceof Uint8Array ? new TextDecoder("utf-8").decode(hack) : hack;
  if (typeof text !== "string") {
    throw new TypeError(`tolvar.machine: the program must be the text of a .hack, its bytes or an array of words, not ${shown(hack)}`);
  }
  const lines = text.split("\n");
  if (lines[lines.length - 1] === "") lines.pop();
  const words = new Uint16Array(lines.length);
  lines.forEach((line, i) => {
    const bits = line.endsWith("\r") ? line.slice(0, -1) : line;
    if (!/^[01]{16}$/.test(bits)) {
      throw new RangeError(`tolvar.machine: line ${i + 1} of the program is not 16 binary digits: ${JSON.stringify(bits.slice(0, 40))}`);
    }
    words[i] = parseInt(bits, 2);
  });
  return words;
}

function loadWords(handle, words) {
  if (words.length > ROM_WORDS) {
    throw new RangeError(`tolvar.machine: the program has ${words.length} words, more than the ROM's ${ROM_WORDS}`);
  }
  const at = Module["_malloc"](Math.max(1, words.length) * 2);
  Module["HEAPU16"].set(words, at >> 1);
  Module["_tolvar_machine_load"](handle, at, words.length);
  Module["_free"](at);
}

// A count past the whole numbers a double holds exactly would reach the
// machine as some other count.
function ticksOf(value, what) {
  const ticks = value === undefined ? 1 : value;
  if (typeof ticks !== "number" || !Number.isSafeInteger(ticks) || ticks < 0) {
    throw new RangeError(`tolvar.machine: ${what} takes a whole number of instructions from 0 up, not ${shown(value)}`);
  }
  return ticks;
}

// A word as given, signed or not: anything else would reach the machine
// as some other word (a PC of "abc" as 0).
function wordOf(value, problem) {
  if (typeof value !== "number" || !Number.isInteger(value) || value < -32768 || value > 65535) throw new RangeError(`tolvar.machine: ${problem}`);
  return value;
}

function registerOf(value, what) {
  return wordOf(value, `${what} takes a word, a whole number from -32768 to 65535, not ${shown(value)}`);
}

// An address of ROM or RAM as given: one past the end would reach the
// machine as another word, or as none.
function addressOf(value, words, what) {
  if (typeof value !== "number" || !Number.isInteger(value) || value < 0 || value >= words) {
    throw new RangeError(`tolvar.machine: ${what} takes an address from 0 to ${words - 1}, not ${shown(value)}`);
  }
  return value;
}

class Machine {
  constructor(hack) {
    const words = wordsOf(hack);
    this.handle = Module["_tolvar_machine_new"]();
    if (this.handle === 0) throw new RangeError("tolvar.machine: no memory for a machine");
    this.ranAt = Module["_malloc"](8);
    loadWords(this.handle, words);
  }

  // A new program in ROM; RAM and the registers are kept, as a script's
  // load keeps them.
  load(hack) {
    loadWords(this.live(), wordsOf(hack));
  }

  // RAM, registers and the clock to zero: the program from its start.
  reset() {
    Module["_tolvar_machine_reset"](this.live());
  }

  // n instructions (1 when not given), whatever stops are set.
  step(n) {
    Module["_tolvar_machine_step"](this.live(), ticksOf(n, "step"));
  }

  // Up to ticks instructions, stopping before a breakpoint's word (not the
  // first) or after the watched word changes: how many ran, and why it
  // ended ("ticks", "breakpoint" or "watch").
  run(ticks) {
    const most = ticksOf(ticks, "run");
    const stop = Module["_tolvar_machine_run"](this.live(), most, this.ranAt);
    return { ticks: Module["HEAPF64"][this.ranAt >> 3], stop: STOPS[stop] };
  }

  setBreakpoint(pc, on) {
    Module["_tolvar_machine_break"](this.live(), addressOf(pc, ROM_WORDS, "setBreakpoint"), on === undefined || on ? 1 : 0);
  }

  clearBreakpoints() {
    Module["_tolvar_machine_clear_breaks"](this.live());
  }

  // The RAM word a run stops on when it changes, or null.
  set watch(address) {
    this.watched = address === null || address === undefined ? null : addressOf(address, RAM_WORDS, "watch");
    Module["_tolvar_machine_watch"](this.live(), this.watched === null ? -1 : address);
  }

  get watch() {
    return this.watched ?? null;
  }

  get a() { return Module["_tolvar_machine_get"](this.live(), REGISTER.a); }
  set a(value) { Module["_tolvar_machine_set"](this.live(), REGISTER.a, registerOf(value, "A")); }
  get d() { return Module["_tolvar_machine_get"](this.live(), REGISTER.d); }
  set d(value) { Module["_tolvar_machine_set"](this.live(), REGISTER.d, registerOf(value, "D")); }
  get pc() { return Module["_tolvar_machine_get"](this.live(), REGISTER.pc); }
  set pc(value) { Module["_tolvar_machine_set"](this.live(), REGISTER.pc, registerOf(value, "the PC")); }
  get time() { return Module["_tolvar_machine_time"](this.live()); }

  // The machine's own words, read and written in place: data, screen
  // (16384-24575) and keyboard (24576). A new view each time, as the
  // module's memory may have grown since the last.
  get ram() {
    const at = Module["_tolvar_machine_ram"](this.live()) >> 1;
    return Module["HEAPU16"].subarray(at, at + RAM_WORDS);
  }

  // The ROM, to read: load() changes the program, which the machine
  // decodes when it is loaded.
  get rom() {
    const at = Module["_tolvar_machine_rom"](this.live()) >> 1;
    return Module["HEAPU16"].subarray(at, at + ROM_WORDS);
  }

  // The handle of a machine not yet freed: a freed one would run in
  // memory that is another's by then.
  live() {
    if (this.handle === 0) throw new Error("tolvar.machine: this machine has been freed");
    return this.handle;
  }

  // Gives the machine's memory back; the machine is not used after.
  free() {
    Module["_tolvar_machine_free"](this.live());
    Module["_free"](this.ranAt);
    this.handle = 0;
  }
}

Module["machine"] = function (hack) {
  return new Machine(hack);
};
