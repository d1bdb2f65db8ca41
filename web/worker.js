// The assembler, off the page's thread: each message is a source and its
// options, each reply the run's result with the number it was asked with.
import createTolvar from "tolvar.mjs";
import { pageReply } from "./reply.js";

const tolvar = createTolvar();

self.onmessage = async ({ data }) => {
  const result = pageReply(await tolvar, data.text, data.options);
  self.postMessage({ id: data.id, result }, [result.wordLines.buffer]);
};
