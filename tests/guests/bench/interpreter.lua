-- A mixed interpreter workload for the runtime benchmark: table building and sorting, string
-- building and pattern matching, closures and method calls. SCALE (set by the guest) repeats it.
local scale = SCALE or 1
local checksum = 0
for round = 1, scale do
  local t = {}
  for i = 1, 20000 do t[i] = (i * 7919 + round) % 10007 end
  table.sort(t)
  checksum = (checksum + t[1] + t[10000] + t[20000]) % 1000003

  local parts = {}
  for i = 1, 3000 do parts[#parts + 1] = string.format("%d:%x", i, i * round) end
  local text = table.concat(parts, ",")
  local hits = 0
  for a, b in text:gmatch("(%d+):(%x+)") do hits = hits + #a + #b end
  checksum = (checksum + hits + #text:gsub("%d", "")) % 1000003

  local Account = {}
  Account.__index = Account
  function Account.new(n) return setmetatable({balance = n}, Account) end
  function Account:deposit(v) self.balance = self.balance + v end
  local acc = Account.new(0)
  for i = 1, 50000 do acc:deposit(i % 7) end
  local function adder(k) return function(x) return x + k end end
  local f = adder(round)
  local s = 0
  for i = 1, 50000 do s = f(s) % 65521 end
  checksum = (checksum + acc.balance + s) % 1000003
end
print("checksum", checksum)
