// The machine, run in the page's second worker: the page sends what a
// person does (load, run, pause, step, reset, a key, the breakpoints, the
// RAM to show) and the worker answers with the machine's state and its
// screen, up to 60 times a second while it runs. Running goes in slices
// of about a frame, with a turn of the worker's event loop between them,
// so that a key or Pause is taken within a frame.

const SCREEN = 16384;
const SCREEN_WORDS = 8192;
const KEYBOARD = 24576;
const SLICE_MS = 15;
const FIRST_CHUNK = 100000;
// The pointers whose neighbourhoods the page shows, by their addresses.
const POINTERS = [["SP", 0], ["LCL", 1], ["ARG", 2], ["THIS", 3], ["THAT", 4]];
const AROUND = 8;

const state = {
  tolvar: null,
  machine: null,
  running: false,
  stop: "",
  chunk: FIRST_CHUNK,  // instructions a run() call takes, grown to about a millisecond's
  shown: null,         // the address the person typed, or null
  variables: [],       // the addresses of the program's variables
  peek: null,          // the address of the name under the editor's cursor
  breakpoints: new Set(),  // the person's, by ROM address
  target: null,        // where a step over stops, or null
  ranTicks: 0,         // instructions and milliseconds of running, for the speed
  ranMs: 0,
  rate: 0,             // instructions a second; 0 for as fast as it goes
  due: 0,              // instructions owed at that rate, and since when
  dueSince: 0,
};

const channel = new MessageChannel();
channel.port1.onmessage = () => slice();

// A view of the words around an address.
function around(ram, start) {
  const from = Math.max(0, Math.min(start, ram.length - AROUND));
  return { from, words: Array.from(ram.subarray(from, from + AROUND)) };
}

function report(extra) {
  const m = state.machine;
  const ram = m.ram;
  const windows = POINTERS.map(([name, at]) => ({ name, pointer: ram[at], ...around(ram, name === "SP" ? ram[at] - AROUND + 2 : ram[at]) }));
  if (state.shown !== null) windows.push({ name: "typed", pointer: state.shown, ...around(ram, state.shown) });
  const screen = ram.slice(SCREEN, SCREEN + SCREEN_WORDS);
  self.postMessage({
    machine: {
      pc: m.pc, a: m.a, d: m.d, time: m.time, keyboard: ram[KEYBOARD], running: state.running, stop: state.stop,
      low: Array.from(ram.subarray(0, 16)), windows, screen,
      variables: state.variables.map((address) => ram[address]),
      peek: state.peek === null ? null : { address: state.peek, word: ram[state.peek] },
      speed: state.ranMs > 0 ? (state.ranTicks / state.ranMs) * 1000 : 0, ...extra,
    },
  }, [screen.buffer]);
}

// About a frame of running: chunks of the machine's run, each about a
// millisecond, until the frame's time is used or a stop is reached.
function slice() {
  if (!state.running) return;
  if (state.rate > 0) {
    slowSlice();
    return;
  }
  const started = performance.now();
  let now = started;
  while (now - started < SLICE_MS) {
    const before = now;
    const { ticks, stop } = state.machine.run(state.chunk);
    now = performance.now();
    state.ranTicks += ticks;
    state.ranMs += now - before;
    if (stop !== "ticks") {
      stopAt(stop);
      break;
    }
    if (now - before < 0.5) state.chunk = Math.min(state.chunk * 2, 1 << 28);
    else if (now - before > 2) state.chunk = Math.max(1000, Math.floor(state.chunk / 2));
  }
  report();
  if (state.running) channel.port2.postMessage(0);
}

// At a set rate: what is owed since the last slice, then a frame's wait.
function slowSlice() {
  const now = performance.now();
  state.due += (state.rate * (now - state.dueSince)) / 1000;
  state.dueSince = now;
  const ticks = Math.floor(state.due);
  state.due -= ticks;
  if (ticks > 0) {
    const ran = state.machine.run(ticks);
    if (ran.stop !== "ticks") stopAt(ran.stop);
  }
  report();
  if (state.running) setTimeout(slice, Math.max(16, Math.min(1000, 1000 / state.rate)));
}

// A stop of the machine's run: a step over's own breakpoint is its end.
function stopAt(stop) {
  state.running = false;
  state.stop = stop === "breakpoint" && state.machine.pc === state.target ? "stepped over" : stop;
  endStepOver();
}

function endStepOver() {
  if (state.target !== null && !state.breakpoints.has(state.target)) state.machine.setBreakpoint(state.target, false);
  state.target = null;
}

// The word after this one, or after the pair of an @ word and the jump
// that follows it: a call into a label's code is stepped over whole.
function afterThis() {
  const { pc, rom } = state.machine;
  const next = (pc + 1) & 0x7fff;
  const isJump = (word) => (word & 0x8000) !== 0 && (word & 7) !== 0;
  if ((rom[pc] & 0x8000) === 0 && isJump(rom[next])) return (pc + 2) & 0x7fff;
  return next;
}

function load(words, breakpoints) {
  if (state.machine === null) state.machine = state.tolvar.machine(words);
  else state.machine.load(words);
  state.machine.reset();
  setBreakpoints(breakpoints);
}

function setBreakpoints(pcs) {
  state.breakpoints = new Set(pcs ?? []);
  state.machine.clearBreakpoints();
  for (const pc of state.breakpoints) state.machine.setBreakpoint(pc);
  if (state.target !== null) state.machine.setBreakpoint(state.target);
}

const ACTIONS = {
  load: (message) => {
    state.running = false;
    state.target = null;
    state.stop = "";
    state.variables = message.variables ?? [];
    load(message.words, message.breakpoints);
  },
  run: (message) => {
    state.rate = message.rate ?? 0;
    state.due = 1;
    state.dueSince = performance.now();
    state.stop = "";
    state.ranTicks = 0;
    state.ranMs = 0;
    state.running = true;
    channel.port2.postMessage(0);
  },
  pause: () => { state.running = false; state.stop = state.stop || "paused"; endStepOver(); },
  step: (message) => { state.running = false; state.stop = "step"; endStepOver(); state.machine.step(message.count ?? 1); },
  stepOver: () => {
    endStepOver();
    state.target = afterThis();
    state.machine.setBreakpoint(state.target);
    ACTIONS.run({ rate: 0 });
  },
  reset: () => { state.running = false; state.stop = ""; endStepOver(); state.machine.reset(); },
  peek: (message) => { state.peek = message.address; },
  key: (message) => {
    const changed = state.machine.ram[KEYBOARD] !== message.code;
    state.machine.ram[KEYBOARD] = message.code;
    // The machine sees a key only between its runs, each of which takes
    // the word as it finds it: a watch on the keyboard is the page's.
    if (changed && state.running && state.machine.watch === KEYBOARD) stopAt("watch");
  },
  breakpoints: (message) => setBreakpoints(message.pcs),
  watch: (message) => { state.machine.watch = message.address; },
  show: (message) => { state.shown = message.address; },
  set: (message) => { state.machine.ram[message.address] = message.value; },
};

// One message of the page; a state goes back for each but a key, which
// the next frame shows while running.
export function machineMessage(tolvar, message) {
  state.tolvar = tolvar;
  if (state.machine === null && message.kind !== "load") return;
  ACTIONS[message.kind](message);
  if (!state.running || message.kind === "run" || message.kind === "stepOver") report({ answer: message.kind });
}
