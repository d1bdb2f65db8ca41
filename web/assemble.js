// tolvar.assemble(text, options): one run of the command line, from the
// text of a source, as the page and other scripts call it. Appended to the
// module Emscripten makes, where Module is the instance.

// Every option, with what the command line would take for it: a value it
// would refuse is refused here, by a TypeError for the wrong kind of
// value and a RangeError for a value of the right kind out of range.
const OPTIONS = {
  name: (value) => expect(typeof value === "string", TypeError, "a string"),
  listing: (value) => {
    if (typeof value === "boolean") return;
    expect(typeof value === "string", TypeError, 'true, false, "dec" or "hex"');
    expect(value === "dec" || value === "hex", RangeError, 'true, false, "dec" or "hex"');
  },
  warn: (value) => expect(typeof value === "boolean", TypeError, "true or false"),
  maxErrors: (value) => {
    expect(typeof value === "number", TypeError, "a whole number from 0 up");
    expect(Number.isInteger(value) && value >= 0, RangeError, "a whole number from 0 up");
  },
  reference: (value) => expect(typeof value === "string" || value instanceof Uint8Array, TypeError,
    "the text of a .hack, as a string or a Uint8Array"),
  referenceName: (value) => expect(typeof value === "string", TypeError, "a string"),
  profile: (value) => {
    if (typeof value === "boolean") return;
    expect(typeof value === "number", TypeError, "true, false or a number of rows from 1 up");
    expect(Number.isInteger(value) && value >= 1, RangeError, "true, false or a number of rows from 1 up");
  },
  map: (value) => expect(typeof value === "boolean", TypeError, "true or false"),
};

// A value refused, by the kind of error and what the option takes; the
// caller names the option.
function expect(good, kind, what) {
  if (!good) throw { refused: true, kind, what };
}

function shown(value) {
  if (typeof value === "string") return JSON.stringify(value);
  if (value === null || typeof value !== "object") return String(value);
  return value.constructor ? value.constructor.name : "an object";
}

function checkOptions(options) {
  if (options === undefined) return {};
  if (options === null || typeof options !== "object" || Array.isArray(options)) {
    throw new TypeError(`tolvar.assemble: the options must be an object, not ${shown(options)}`);
  }
  for (const [key, value] of Object.entries(options)) {
    if (!Object.hasOwn(OPTIONS, key)) throw new TypeError(`tolvar.assemble: there is no option "${key}"`);
    if (value === undefined) continue;
    try {
      OPTIONS[key](value);
    } catch (error) {
      if (!error || error.refused !== true) throw error;
      throw new error.kind(`tolvar.assemble: the option "${key}" must be ${error.what}, not ${shown(value)}`);
    }
  }
  return options;
}

// A string's UTF-8 bytes, or the bytes themselves (a Uint8Array, which a
// Node Buffer is), for a file that is not UTF-8.
function bytesOf(value, what, caller = "tolvar.assemble") {
  if (value instanceof Uint8Array) return value;
  if (typeof value === "string") return new TextEncoder().encode(value);
  throw new TypeError(`${caller}: ${what} must be a string or a Uint8Array, not ${shown(value)}`);
}

function copyIn(bytes) {
  const at = Module["_malloc"](bytes.length + 1);
  Module["HEAPU8"].set(bytes, at);
  Module["HEAPU8"][at + bytes.length] = 0;
  return at;
}

function outputOf(kind) {
  const start = Module["_tolvar_output"](kind);
  const size = Module["_tolvar_output_size"](kind);
  return new TextDecoder("utf-8").decode(Module["HEAPU8"].subarray(start, start + size));
}

function nameOf(kind) {
  return Module["UTF8ToString"](Module["_tolvar_output_name"](kind));
}

// The records the page reads instead of the texts, by the names a script
// uses.
function recordsOf(text) {
  if (text === "") return null;
  const records = JSON.parse(text);
  const result = { listingRows: records.listing_rows };
  if (records.differences !== undefined) {
    result.assembled = records.assembled;
    result.expected = records.expected;
    result.differences = records.differences.map(([address, line]) => ({ address, line }));
  }
  return result;
}

// The texts by their names; the documents parsed.
function resultOf(status) {
  const result = { status };
  for (let kind = 0; kind < Module["_tolvar_output_count"](); ++kind) {
    const name = nameOf(kind);
    const text = outputOf(kind);
    if (name === "diagnostics") result.diagnostics = JSON.parse(text).diagnostics;
    else if (name === "map") result.map = text === "" ? null : JSON.parse(text);
    else if (name === "records") result.records = recordsOf(text);
    else result[name] = text;
  }
  return result;
}

Module["assemble"] = function (text, options) {
  const bytes = bytesOf(text, "the source");
  const settings = Object.assign({}, checkOptions(options));
  const reference = settings.reference === undefined ? null : bytesOf(settings.reference, "the reference");
  delete settings.reference;
  // Past what a size_t of this build holds every limit is the same: none
  // of the errors a source can have is left out.
  if (settings.maxErrors > 0xffffffff) settings.maxErrors = 0xffffffff;
  const source = copyIn(bytes);
  const json = copyIn(new TextEncoder().encode(JSON.stringify(settings)));
  const given = reference === null ? 0 : copyIn(reference);
  const size = reference === null ? 0 : reference.length;
  const status = Module["_tolvar_assemble"](source, bytes.length, json, given, size);
  for (const at of [given, json, source]) if (at !== 0) Module["_free"](at);
  return resultOf(status);
};

// What --check would say of a reference named name, or "" when it is an
// object file.
Module["referenceProblem"] = function (reference, name) {
  const bytes = bytesOf(reference, "the reference", "tolvar.referenceProblem");
  const at = copyIn(bytes);
  const label = copyIn(new TextEncoder().encode(name === undefined ? "ref.hack" : String(name)));
  const problem = Module["UTF8ToString"](Module["_tolvar_reference_problem"](at, bytes.length, label));
  Module["_free"](label);
  Module["_free"](at);
  return problem;
};

Module["memoryInUse"] = function () {
  return Module["_tolvar_memory_in_use"]();
};

// tolvar.steps(text): the same run with the pass's trace on, for a page
// that shows the assembly step by step. The document has, by source line,
// null or [address, word] with the word as the pass left it (null while it
// waits for a name's value); the pass's steps ("label", "forward"), each
// with its line; then resolution's ("variable", "patch"), in its order;
// the predefined names and the lines of any errors (then `assembled` is
// false and there is no object file).
Module["steps"] = function (text) {
  const bytes = bytesOf(text, "the source", "tolvar.steps");
  const source = copyIn(bytes);
  const status = Module["_tolvar_steps"](source, bytes.length);
  Module["_free"](source);
  const start = Module["_tolvar_steps_output"]();
  const size = Module["_tolvar_steps_output_size"]();
  const steps = JSON.parse(new TextDecoder("utf-8").decode(Module["HEAPU8"].subarray(start, start + size)));
  steps.status = status;
  return steps;
};
