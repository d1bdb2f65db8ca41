// tolvar.assemble(text, options): one run of the command line, from the
// text of a source, as the page and other scripts call it. Appended to the
// module Emscripten makes, where Module is the instance.
const TEXTS = ["hack", "listing", "compare", "profile"];

function outputOf(kind) {
  const start = Module["_tolvar_output"](kind);
  const size = Module["_tolvar_output_size"](kind);
  return new TextDecoder("utf-8").decode(Module["HEAPU8"].subarray(start, start + size));
}

// The source is a string, whose UTF-8 bytes are assembled, or the bytes
// themselves (a Uint8Array), for a file that is not UTF-8.
Module["assemble"] = function (text, options) {
  const bytes = text instanceof Uint8Array ? text : new TextEncoder().encode(String(text));
  const source = Module["_malloc"](bytes.length + 1);
  Module["HEAPU8"].set(bytes, source);
  const json = new TextEncoder().encode(JSON.stringify(options || {}) + "\0");
  const settings = Module["_malloc"](json.length);
  Module["HEAPU8"].set(json, settings);
  const status = Module["_tolvar_assemble"](source, bytes.length, settings);
  Module["_free"](settings);
  Module["_free"](source);
  const result = { status };
  TEXTS.forEach((name, kind) => { result[name] = outputOf(kind); });
  result.diagnostics = JSON.parse(outputOf(4)).diagnostics;
  const map = outputOf(5);
  result.map = map === "" ? null : JSON.parse(map);
  return result;
};

Module["memoryInUse"] = function () {
  return Module["_tolvar_memory_in_use"]();
};
