-- Coroutines: generators, producer and consumer, wrap, status, passing values both ways,
-- yields across pcall, errors inside coroutines and closing them.
local function range(n)
  return coroutine.wrap(function() for i = 1, n do coroutine.yield(i) end end)
end
local sum = 0
for i in range(100) do sum = sum + i end
print("generator", sum)

local co = coroutine.create(function(a, b)
  print("start", a, b)
  local c = coroutine.yield(a + b)
  print("got", c)
  local d, e = coroutine.yield(c * 2)
  print("got", d, e)
  return "done", d + e
end)
print(coroutine.status(co), coroutine.resume(co, 1, 2))
print(coroutine.status(co), coroutine.resume(co, 10))
print(coroutine.status(co), coroutine.resume(co, 3, 4))
print(coroutine.status(co), coroutine.resume(co))

local function producer()
  return coroutine.create(function()
    for _, item in ipairs({"alpha", "beta", "gamma", "delta"}) do coroutine.yield(item) end
  end)
end
local function filter(source)
  return coroutine.create(function()
    while true do
      local ok, item = coroutine.resume(source)
      if not item then return end
      coroutine.yield(item:upper())
    end
  end)
end
local consumer = filter(producer())
local out = {}
while true do
  local _, item = coroutine.resume(consumer)
  if not item then break end
  out[#out + 1] = item
end
print("pipeline", table.concat(out, " "))

local failing = coroutine.create(function() coroutine.yield(1); error("inside coroutine") end)
print(coroutine.resume(failing))
print(coroutine.resume(failing))
print(coroutine.status(failing), coroutine.resume(failing))

local yielder = coroutine.wrap(function()
  local ok, value = pcall(function()
    local got = coroutine.yield("from inside pcall")
    error({code = got})
  end)
  coroutine.yield(ok, type(value), value.code)
  return "finished"
end)
print(yielder())
print(yielder(42))
print(yielder())

print("yieldable", coroutine.isyieldable(), select(2, coroutine.running()))
local closable = coroutine.create(function() coroutine.yield() end)
coroutine.resume(closable)
print("close", coroutine.close(closable), coroutine.status(closable))

-- Many live coroutines, resumed round robin.
local workers = {}
for w = 1, 50 do
  workers[w] = coroutine.create(function()
    local acc = 0
    for step = 1, 20 do acc = acc + w * step; coroutine.yield(acc) end
    return acc
  end)
end
local last = {}
for _ = 1, 21 do
  for w = 1, 50 do
    local ok, value = coroutine.resume(workers[w])
    if ok and value then last[w] = value end
  end
end
print("round robin", last[1], last[25], last[50], coroutine.status(workers[1]))
