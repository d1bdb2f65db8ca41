-- Drives `tolvar --lsp` from Neovim's own client, as an author would:
-- opens a program with a misspelt label, a case slip and a bad comp,
-- waits for the diagnostics, then asks for a definition, the references,
-- a hover, a rename (applied to the buffer) and a quick fix (applied
-- too). Prints a line for each check and leaves with status 1 if any
-- failed.
--   nvim --headless -u NONE -i NONE -n -c "luafile neovim.lua" PROG.asm
-- with TOLVAR naming the binary.
local failures = 0
local function check(what, ok, detail)
  print((ok and "ok " or "FAILED ") .. what .. (ok and "" or (": " .. vim.inspect(detail))))
  if not ok then failures = failures + 1 end
end

local function finish()
  io.stdout:flush()
  vim.cmd(failures == 0 and "qall!" or "cquit! 1")
end

local function run()
local buffer = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({
  name = "tolvar",
  cmd = { os.getenv("TOLVAR"), "--lsp" },
  root_dir = vim.fn.getcwd(),
})
check("the server starts", client_id ~= nil, client_id)
vim.lsp.buf_attach_client(buffer, client_id)

local got = vim.wait(10000, function() return #vim.diagnostic.get(buffer) >= 3 end, 50)
local diagnostics = vim.diagnostic.get(buffer)
table.sort(diagnostics, function(a, b) return a.lnum < b.lnum end)
check("three diagnostics", got and #diagnostics == 3, diagnostics)
local codes = {}
for _, d in ipairs(diagnostics) do
  codes[#codes + 1] = string.format("%d:%d %s %s", d.lnum, d.col, d.code or "?", d.message)
  print("  " .. codes[#codes])
end
check("the misspelt label at its name", diagnostics[1] and diagnostics[1].lnum == 2 and diagnostics[1].col == 5 and diagnostics[1].code == "misspelt-label", codes)
check("the case slip", diagnostics[2] and diagnostics[2].code == "case-slip", codes)
check("the bad comp, an error", diagnostics[3] and diagnostics[3].code == "unknown-comp" and diagnostics[3].severity == vim.diagnostic.severity.ERROR, codes)

local function at(line, character)
  return { textDocument = { uri = vim.uri_from_bufnr(buffer) }, position = { line = line, character = character } }
end
local function ask(method, params)
  local replies = vim.lsp.buf_request_sync(buffer, method, params, 5000)
  local reply = replies and replies[client_id]
  return reply and reply.result, reply and reply.error
end

-- Line 4 is "    @LOOP": its definition is the name in "(LOOP)" on line 0.
-- A client that takes location links (Neovim does) gets one.
local definition = ask("textDocument/definition", at(4, 6))
local target = definition and (definition.range or
  (definition[1] and (definition[1].targetSelectionRange or definition[1].range)))
check("definition of LOOP", target and target.start.line == 0 and target.start.character == 1, definition)

local params = at(0, 2)
params.context = { includeDeclaration = true }
local references = ask("textDocument/references", params)
check("references of LOOP: its name and its use", references and #references == 2, references)

local hover = ask("textDocument/hover", at(4, 6))
local hover_text = hover and hover.contents and (hover.contents.value or hover.contents)
print("  hover: " .. vim.inspect(hover_text))
check("hover of LOOP", type(hover_text) == "string" and hover_text:find("label at ROM address 0", 1, true) ~= nil, hover)

local rename_params = at(4, 6)
rename_params.newName = "TOP"
local edit = ask("textDocument/rename", rename_params)
if edit then vim.lsp.util.apply_workspace_edit(edit, "utf-16") end
local lines = vim.api.nvim_buf_get_lines(buffer, 0, -1, false)
check("rename applied", lines[1] == "(TOP)" and lines[5] == "    @TOP", lines)

-- The bad comp is on line 6: "    D=m+1"; its fix is "M+1".
local action_params = { textDocument = { uri = vim.uri_from_bufnr(buffer) },
  range = { start = { line = 6, character = 6 }, ["end"] = { line = 6, character = 6 } },
  context = { diagnostics = {} } }
local actions = ask("textDocument/codeAction", action_params)
local fix = actions and actions[1]
if fix and fix.edit then vim.lsp.util.apply_workspace_edit(fix.edit, "utf-16") end
lines = vim.api.nvim_buf_get_lines(buffer, 0, -1, false)
check("quick fix applied", fix and fix.kind == "quickfix" and lines[7] == "    D=M+1", { actions, lines })

for i, line in ipairs(lines) do print(string.format("  %d| %s", i - 1, line)) end
vim.lsp.stop_client(client_id)
end

local ok, err = pcall(run)
check("the checks ran to their end", ok, err)
finish()
