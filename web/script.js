// tolvar.test(script, files, options): one test script run as
// `tolvar --test` runs it, from memory. Appended to the module Emscripten
// makes, after assemble.js, where Module is the instance.

const FORMS = { classic: 0, gnu: 1, json: 2 };

function testOptions(options) {
  const given = options === undefined ? {} : options;
  if (given === null || typeof given !== "object" || Array.isArray(given)) {
    throw new TypeError(`tolvar.test: the options must be an object, not ${shown(given)}`);
  }
  const settings = { name: "test.tst", maxTicks: 100000000, quiet: false, diagnostics: "classic" };
  for (const [key, value] of Object.entries(given)) {
    if (!Object.hasOwn(settings, key)) throw new TypeError(`tolvar.test: there is no option "${key}"`);
    if (value !== undefined) settings[key] = value;
  }
  if (typeof settings.name !== "string" || settings.name === "" || settings.name.includes("\0")) {
    throw new TypeError(`tolvar.test: the option "name" must be a file name, not ${shown(settings.name)}`);
  }
  if (!Number.isSafeInteger(settings.maxTicks) || settings.maxTicks < 1) {
    throw new RangeError(`tolvar.test: the option "maxTicks" must be a whole number from 1 up, not ${shown(settings.maxTicks)}`);
  }
  if (typeof settings.quiet !== "boolean") {
    throw new TypeError(`tolvar.test: the option "quiet" must be true or false, not ${shown(settings.quiet)}`);
  }
  if (!Object.hasOwn(FORMS, settings.diagnostics)) {
    throw new RangeError(`tolvar.test: the option "diagnostics" must be "classic", "gnu" or "json", not ${shown(settings.diagnostics)}`);
  }
  return settings;
}

function testBytes(value, what) {
  if (value instanceof Uint8Array) return value;
  if (typeof value === "string") return new TextEncoder().encode(value);
  throw new TypeError(`tolvar.test: ${what} must be a string or a Uint8Array, not ${shown(value)}`);
}

function testOutput(kind) {
  const start = Module["_tolvar_test_output"](kind);
  const size = Module["_tolvar_test_output_size"](kind);
  return new TextDecoder("utf-8").decode(Module["HEAPU8"].subarray(start, start + size));
}

// The files, checked whole before any is handed to the runner.
function testFiles(files) {
  const given = files === undefined || files === null ? {} : files;
  if (typeof given !== "object" || Array.isArray(given) || given instanceof Map) {
    throw new TypeError(`tolvar.test: the files must be an object of names and texts, not ${shown(given)}`);
  }
  return Object.entries(given).map(([name, value]) => {
    // The runner takes names as C strings, which end at a NUL.
    if (name.includes("\0")) throw new RangeError(`tolvar.test: the file name ${JSON.stringify(name)} holds a NUL`);
    return [name, testBytes(value, `the file "${name}"`)];
  });
}

Module["test"] = function (script, files, options) {
  const text = testBytes(script, "the script");
  const settings = testOptions(options);
  const named = testFiles(files);
  const allocated = [];
  const copy = (bytes) => {
    const at = copyIn(bytes);
    allocated.push(at);
    return at;
  };
  // A run that ran out of memory left its files behind.
  Module["_tolvar_test_begin"]();
  // The optimizer of this Emscripten mangles a destructuring for-of.
  named.forEach((file) => {
    Module["_tolvar_test_file"](copy(new TextEncoder().encode(file[0])), copy(file[1]), file[1].length);
  });
  const status = Module["_tolvar_test"](copy(new TextEncoder().encode(settings.name)), copy(text),
    text.length, settings.maxTicks, settings.quiet ? 1 : 0, FORMS[settings.diagnostics]);
  for (const at of allocated) Module["_free"](at);
  const result = { status };
  for (let kind = 0; kind < Module["_tolvar_test_output_count"](); ++kind) {
    result[Module["UTF8ToString"](Module["_tolvar_test_output_name"](kind))] = testOutput(kind);
  }
  result.results = JSON.parse(result.results);
  // What --test prints, its two outputs as they are apart.
  result.text = result.stdout;
  return result;
};

// The files a script names, as the runner reads it: { load, compareTo,
// outputFile }, each the names in the order the commands come. A script
// with an error names those before it; test() says what the error is.
Module["testNames"] = function (script) {
  const text = testBytes(script, "the script");
  const at = copyIn(text);
  const lines = Module["UTF8ToString"](Module["_tolvar_test_names"](at, text.length)).split("\n");
  Module["_free"](at);
  const names = { load: [], compareTo: [], outputFile: [] };
  const keys = { "load": "load", "compare-to": "compareTo", "output-file": "outputFile" };
  lines.filter((line) => line !== "").forEach((line) => {
    const space = line.indexOf(" ");
    names[keys[line.slice(0, space)]].push(line.slice(space + 1));
  });
  return names;
};
