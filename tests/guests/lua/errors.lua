-- pcall, error and xpcall, which unwind through longjmp: string and table errors, levels,
-- nested handlers, errors from the libraries and from metamethods, and tracebacks.
print(pcall(error, "plain"))
print(select("#", pcall(error, {code = 7})), select(2, pcall(error, {code = 7})).code)
print(select(2, pcall(error, setmetatable({}, {__tostring = function() return "custom" end}))) ~= nil)
local function fails(level) error("at level " .. level, level) end
print(pcall(fails, 1))
print(pcall(fails, 2))
print(pcall(function() local x = nil; return x.field end))
print(pcall(function() return 1 + {} end))
print(pcall(function() return #5 end))
print(pcall(string.rep))
print(pcall(string.format, "%d", "x"))
print(pcall(setmetatable, 1, {}))
print(pcall(function() return ("x"):bad() end))
print(pcall(function() local t = setmetatable({}, {__index = function() error("from __index") end}); return t.k end))
print(select("#", pcall(function() return 1, 2, 3 end)), pcall(function() return 1, 2, 3 end))
print(pcall(assert, false, "assert message"), pcall(assert, 1, 2))
print(pcall(error))

local depth = 0
local function nest(n)
  if n == 0 then error("bottom") end
  local ok, err = pcall(nest, n - 1)
  depth = depth + 1
  error(err, 0)
end
print(pcall(nest, 50), depth)

print(xpcall(function() error("traced") end, function(m) return "handled: " .. m end))
print(xpcall(function() local t = {} ; t.x.y = 1 end, debug and debug.traceback or function(m) return m end))
print(xpcall(function(a, b) return a + b end, print, 3, 4))

local function thrower() error({ok = false, where = "thrower"}) end
local ok, e = pcall(thrower)
print(ok, type(e), e.where)

-- An error while an error is being handled.
print(xpcall(function() error("first") end, function(m) error("second") end))

-- Errors inside sort comparators and gsub callbacks unwind through C functions.
print(pcall(table.sort, {3, 2, 1}, function(a, b) error("cmp") end))
print(pcall(string.gsub, "abc", "%w", function(c) if c == "b" then error("cb " .. c) end end))

-- Errors in loops: each caught, state kept.
local caught = 0
for i = 1, 1000 do
  local okay = pcall(function() if i % 3 == 0 then error(i) end end)
  if not okay then caught = caught + 1 end
end
print("caught", caught)

-- Syntax errors from load.
print(load("return 1 +"))
print(load("x = = 2", "=chunk"))
local f = load("local a, b = ...; return a * b")
print(f(6, 7))
print(pcall(load("error('from loaded chunk')", "=loaded")))
