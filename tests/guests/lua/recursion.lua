-- Deep recursion: non-tail recursion thousands deep, proper tail calls a million deep, mutual
-- recursion, recursion through pcall, and stack overflows caught as errors.
local function sum(n) if n == 0 then return 0 end return n + sum(n - 1) end
print("sum", sum(10000))

local function count(n, acc) if n == 0 then return acc end return count(n - 1, acc + 1) end
print("tail calls", count(1000000, 0))

local is_even, is_odd
function is_even(n) if n == 0 then return true end return is_odd(n - 1) end
function is_odd(n) if n == 0 then return false end return is_even(n - 1) end
print("mutual", is_even(100001), is_odd(7777))

local function ackermann(m, n)
  if m == 0 then return n + 1 end
  if n == 0 then return ackermann(m - 1, 1) end
  return ackermann(m - 1, ackermann(m, n - 1))
end
print("ackermann", ackermann(2, 3), ackermann(3, 3))

local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print("fib", fib(22))

local function hanoi(n, from, to, via, moves)
  if n == 0 then return moves end
  moves = hanoi(n - 1, from, via, to, moves)
  return hanoi(n - 1, via, to, from, moves + 1)
end
print("hanoi", hanoi(16, 1, 3, 2, 0))

local function unbounded(n) return 1 + unbounded(n + 1) end
local ok, message = pcall(unbounded, 1)
print("overflow", ok, message:match("stack overflow") ~= nil)

local function through_pcall(n)
  if n == 0 then return 0 end
  local okay, value = pcall(through_pcall, n - 1)
  return okay and value + 1 or -1
end
print("through pcall", through_pcall(150))

local function c_levels(n)
  return n == 0 and 0 or select(2, pcall(c_levels, n - 1)) + 1
end
local deep_ok, deep = pcall(c_levels, 1000)
print("C levels", deep_ok, type(deep))

local function flatten(t, out)
  for _, v in ipairs(t) do
    if type(v) == "table" then flatten(v, out) else out[#out + 1] = v end
  end
  return out
end
local nested = {}
local cur = nested
for i = 1, 150 do local nxt = {i}; cur[#cur + 1] = nxt; cur = nxt end
print("flatten", #flatten(nested, {}))

local function permutations(items, n, acc)
  n = n or #items
  acc = acc or {0}
  if n <= 1 then acc[1] = acc[1] + 1; return acc end
  for i = 1, n do
    items[i], items[n] = items[n], items[i]
    permutations(items, n - 1, acc)
    items[i], items[n] = items[n], items[i]
  end
  return acc
end
print("permutations", permutations({1, 2, 3, 4, 5, 6, 7})[1])
