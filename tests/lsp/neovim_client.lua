-- Neovim's own language client against `xrefscan lsp`: opens a document,
-- waits for its diagnostics, asks for a definition, a completion and a
-- rename, and checks the answers. Started by lsp_neovim_test.sh with
-- XREFSCAN, DOCS and WININI in the environment; ends Neovim with status 0
-- when every check holds, 1 with the failures on standard error otherwise.
local failures = {}
local function check(ok, what)
  if not ok then table.insert(failures, what) end
end
local function finish()
  if #failures == 0 then
    io.stdout:write('neovim client: every check holds\n')
    vim.cmd('qall!')
  else
    io.stderr:write('neovim client: ' .. table.concat(failures, '\n  ') .. '\n')
    vim.cmd('cquit 1')
  end
end

local docs = os.getenv('DOCS')
local manual = docs .. '/manual.ide'
vim.cmd('edit ' .. vim.fn.fnameescape(manual))
local buf = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({
  name = 'xrefscan',
  cmd = { os.getenv('XREFSCAN'), 'lsp' },
  cmd_env = { WININI = os.getenv('WININI') },
  root_dir = docs,
})
check(client_id ~= nil, 'the server did not start')
vim.lsp.buf_attach_client(buf, client_id)

-- Diagnostics: the sample's six broken references, among them the hotspot
-- on line 13.
local got = vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 6 end, 50)
check(got, 'no diagnostics within 10 s')
local hotspot = false
for _, d in ipairs(vim.diagnostic.get(buf)) do
  if d.lnum == 12 and d.col == 2 and d.message:find("NOT FOUND: FRAME 'Troubleshooting'", 1, true) then
    hotspot = true
  end
end
check(hotspot, 'no diagnostic for the hotspot Troubleshooting at 13:3')

local function position_of(pattern, within)
  for n, line in ipairs(vim.api.nvim_buf_get_lines(buf, 0, -1, false)) do
    local s = line:find(pattern, 1, true)
    if s then return { line = n - 1, character = s - 1 + (within or 0) } end
  end
end
local function request(method, params)
  local answers, err = vim.lsp.buf_request_sync(buf, method, params, 10000)
  if not answers then return nil, err end
  local answer = answers[client_id]
  if answer == nil then return nil, 'no answer' end
  return answer.result, answer.error
end
local doc = { uri = vim.uri_from_bufnr(buf) }

-- Definition: a reference into the tutorial leads to its frame's start tag.
local at = position_of('NEXT="!tutorial.ide!LESSON 1"', 8)
local result = request('textDocument/definition', { textDocument = doc, position = at })
local location = result and (result[1] or result)
check(location and location.uri and location.uri:find('tutorial.ide$') ~= nil,
  'definition does not lead to tutorial.ide: ' .. vim.inspect(result))
check(location and location.range and location.range.start.line == 3,
  'definition is not the FRAME tag of LESSON 1 on line 4: ' .. vim.inspect(result))

-- Completion: the labels of the document named between the marks.
vim.api.nvim_buf_set_lines(buf, -2, -2, false, { '<BUTTON TYPE="FRAME" LINK="!tutorial.ide!LESSON' })
local last = vim.api.nvim_buf_line_count(buf) - 2
local typed = vim.api.nvim_buf_get_lines(buf, last, last + 1, false)[1]
result = request('textDocument/completion',
  { textDocument = doc, position = { line = last, character = #typed } })
local labels = {}
for _, item in ipairs((result and (result.items or result)) or {}) do labels[item.label] = true end
check(labels['LESSON 1'] and labels['LESSON 2'], 'completion lacks the tutorial\'s lessons: ' .. vim.inspect(result))
check(not labels['CONTENTS'], 'completion offers the manual\'s own labels for the tutorial')
vim.api.nvim_buf_set_lines(buf, last, last + 1, false, {})

-- Rename: INSTALLING is also the visible text of a hotspot, so the first
-- rename is refused with that hotspot named; asked again, it goes on.
at = position_of('LABEL="INSTALLING"', 8)
local _, refusal = request('textDocument/rename', { textDocument = doc, position = at, newName = 'SETUP' })
check(refusal and refusal.message and refusal.message:find('hotspot', 1, true) ~= nil,
  'the rename was not refused for the hotspot: ' .. vim.inspect(refusal))
local edit, failed = request('textDocument/rename', { textDocument = doc, position = at, newName = 'SETUP' })
check(edit ~= nil and failed == nil, 'the rename asked again did not go on: ' .. vim.inspect(failed))
if edit then
  vim.lsp.util.apply_workspace_edit(edit, 'utf-16')
  local text = table.concat(vim.api.nvim_buf_get_lines(buf, 0, -1, false), '\n')
  check(text:find('LABEL="SETUP"', 1, true), 'the label was not renamed')
  check(text:find('NEXT="SETUP"', 1, true) and text:find('PREVIOUS="SETUP"', 1, true),
    'the references were not renamed')
  check(text:find('<HOTSPOT>Installing</HOTSPOT>', 1, true), 'the hotspot text was changed')
  check(not text:find('INSTALLING', 1, true), 'a reference to INSTALLING is left')
end

vim.lsp.stop_client(client_id)
finish()
