// Starts `tolvar --lsp` for Hack assembly files: the server is the one the
// setting tolvar.path names, restarted when the setting changes.
const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");

let client;

function start() {
  const command = vscode.workspace.getConfiguration("tolvar").get("path") || "tolvar";
  client = new LanguageClient(
    "tolvar",
    "tolvar",
    { command, args: ["--lsp"] },
    { documentSelector: [{ scheme: "file", language: "hack-asm" }, { scheme: "untitled", language: "hack-asm" }] }
  );
  return client.start();
}

function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (!event.affectsConfiguration("tolvar.path")) return;
      if (client) await client.stop();
      await start();
    })
  );
  return start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
