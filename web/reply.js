// One run for the page, as its worker answers it. The map's words go back
// as one array of their lines rather than an object each, which would cost
// more to copy from the worker than the assembly took.
export function pageReply(tolvar, text, options) {
  const started = performance.now();
  const { map, ...result } = tolvar.assemble(text, options);
  result.codeSize = map?.code_size ?? 0;
  result.wordLines = Int32Array.from(map?.instructions ?? [], (word) => word.line);
  result.symbols = map?.symbols ?? [];
  result.milliseconds = performance.now() - started;
  return result;
}
