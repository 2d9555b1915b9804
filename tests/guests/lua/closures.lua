-- Closures and upvalues: counters, shared upvalues, closures made in loops, varargs.
local function counter(start, step)
  local n = start
  return function() n = n + step; return n end
end
local a, b = counter(0, 1), counter(100, -7)
for _ = 1, 5 do a() end
print("counters", a(), b(), b())

local getters = {}
for i = 1, 10 do getters[i] = function() return i * i end end
local sum = 0
for i = 1, 10 do sum = sum + getters[i]() end
print("loop closures", sum)

local function shared()
  local value = 0
  return function(d) value = value + d end, function() return value end
end
local add, get = shared()
add(3); add(4.5)
print("shared upvalue", get())

local function pack(...) return select("#", ...), {...} end
local count, items = pack(1, nil, "three", nil)
print("varargs", count, items[1], items[3], select(-1, 10, 20, 30))

local function compose(...)
  local fs = {...}
  return function(x)
    for i = #fs, 1, -1 do x = fs[i](x) end
    return x
  end
end
print("compose", compose(function(x) return x + 1 end, function(x) return x * 2 end, math.abs)(-21))

local memo = setmetatable({}, {__mode = "k", __index = function(t, k) local v = k * 3; rawset(t, k, v); return v end})
print("memo", memo[7], memo[7] + memo[8])
