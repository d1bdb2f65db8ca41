// The assembler, off the page's thread: each message is a source and its
// options, each reply the run's result with the number it was asked with,
// or what went wrong. A run that fails leaves the module unusable, so the
// page starts another worker after one.
import createTolvar from "tolvar.mjs";
import { machineMessage } from "./machine-worker.js";
import { failureText, pageReply } from "./reply.js";
import { testMessage } from "./test-worker.js";

const tolvar = createTolvar();

self.onmessage = async ({ data }) => {
  // The page's other workers, started from this same script: the machine,
  // the Steps tab's and the test scripts'.
  if (data.machine !== undefined) {
    machineMessage(await tolvar, data.machine);
    return;
  }
  // The Steps tab's worker: the steps of one source's assembly.
  if (data.steps !== undefined) {
    try {
      self.postMessage({ id: data.id, steps: (await tolvar).steps(data.steps) });
    } catch (error) {
      self.postMessage({ id: data.id, steps: null, failure: failureText(error) });
    }
    return;
  }
  if (data.test !== undefined) {
    testMessage(await tolvar, data.test);
    return;
  }
  try {
    const result = pageReply(await tolvar, data.text, data.options);
    self.postMessage({ id: data.id, result }, [result.wordLines.buffer]);
  } catch (error) {
    self.postMessage({ id: data.id, failure: failureText(error) });
  }
};
