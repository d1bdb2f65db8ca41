// One run for the page, as its worker answers it. The map's words go back
// as one array of their lines rather than an object each, which would cost
// more to copy from the worker than the assembly took. A reference that is
// no object file is the compare's problem, not the source's: the source is
// then assembled without it, and the problem goes back beside the result.
export function pageReply(tolvar, text, options) {
  const started = performance.now();
  const settings = { ...options, map: true };
  let referenceProblem = "";
  if (settings.reference !== undefined) {
    referenceProblem = tolvar.referenceProblem(settings.reference, settings.referenceName);
    if (referenceProblem !== "") delete settings.reference;
  }
  const { map, ...result } = tolvar.assemble(text, settings);
  result.referenceProblem = referenceProblem;
  result.codeSize = map?.code_size ?? 0;
  result.wordLines = Int32Array.from(map?.instructions ?? [], (word) => word.line);
  result.symbols = map?.symbols ?? [];
  result.milliseconds = performance.now() - started;
  return result;
}

// What the page says of a run that threw: the module ends a run that has
// no more memory by exiting, or by aborting when an allocation fails.
export function failureText(error) {
  const text = String(error?.message ?? error);
  if (error?.name === "ExitStatus" || /Aborted|out of memory|memory access out of bounds|Cannot enlarge/i.test(text)) {
    return "the assembler ran out of memory";
  }
  return `the assembler failed: ${text}`;
}
