// The module in a worker thread against the native build: one program
// assembled by each in paired rounds, the module's time taken from posting
// the text to having the result back, the native one from starting the
// process to its end. Medians, and their ratio. The first row is a caller
// that takes the whole result; the second, the page's worker.
//
//   node bench.mjs MODULE TOLVAR PROGRAM.asm [ROUNDS]
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Worker, isMainThread, parentPort, workerData } from "node:worker_threads";
import { pageReply } from "./reply.js";

if (!isMainThread) {
  const { default: createTolvar } = await import(workerData);
  const tolvar = await createTolvar();
  // A caller's whole result, or the page's reply.
  parentPort.on("message", ({ text, options, page }) => {
    if (!page) {
      parentPort.postMessage(tolvar.assemble(text, options));
      return;
    }
    const reply = pageReply(tolvar, text, options);
    parentPort.postMessage(reply, [reply.wordLines.buffer]);
  });
} else {
  await main();
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

async function main() {
  const [modulePath, tolvar, program, rounds = "7"] = process.argv.slice(2);
  const worker = new Worker(new URL(import.meta.url), { workerData: path.resolve(modulePath) });
  const reply = () => new Promise((resolve) => worker.once("message", resolve));
  const text = fs.readFileSync(program, "utf8");
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "tolvar-bench-"));
  fs.copyFileSync(program, path.join(scratch, "prog.asm"));
  const lines = text.split("\n").length - 1;
  const rows = [
    { what: "-q --warn", args: ["-q", "--warn"], options: { warn: true, map: false } },
    { what: "the page's run (-l --warn --max-errors=0 --profile --map)",
      args: ["-q", "-l", "--warn", "--max-errors=0", "--profile", "--map=prog.json"],
      options: { warn: true, listing: true, maxErrors: 0, profile: true }, page: true },
  ];
  console.log(`${lines} lines, ${rounds} paired rounds, medians in ms`);
  for (const row of rows) {
    const native = [];
    const module = [];
    for (let round = 0; round < Number(rounds); ++round) {
      let started = performance.now();
      spawnSync(path.resolve(tolvar), [...row.args, "prog.asm"], { cwd: scratch, stdio: "ignore" });
      native.push(performance.now() - started);
      started = performance.now();
      worker.postMessage({ text, options: row.options, page: row.page });
      await reply();
      module.push(performance.now() - started);
    }
    const ratio = median(module) / median(native);
    console.log(`${row.what}: native ${median(native).toFixed(1)}, module in a worker ` +
                `${median(module).toFixed(1)}, ratio ${ratio.toFixed(2)}`);
  }
  await worker.terminate();
  fs.rmSync(scratch, { recursive: true, force: true });
}
