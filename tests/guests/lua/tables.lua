-- Tables with many keys: string and integer keys, growth and shrink, sort with comparators,
-- concat, insert/remove/move/unpack, and metatables.
local t = {}
for i = 1, 20000 do t["key" .. i] = i * 2 end
local count, sum = 0, 0
for k, v in pairs(t) do count = count + 1; sum = sum + v end
print("string keys", count, sum, t.key1, t.key20000, t.key20001)
for i = 1, 20000, 2 do t["key" .. i] = nil end
count = 0
for _ in pairs(t) do count = count + 1 end
print("after removing half", count, t.key2, t.key3)

local a = {}
for i = 1, 5000 do a[i] = (i * 7919) % 5003 end
table.sort(a)
print("sorted", a[1], a[2], a[2500], a[5000], #a)
table.sort(a, function(x, y) return x > y end)
print("descending", a[1], a[5000])
local names = {"pear", "apple", "fig", "banana", "cherry", "date", "elderberry", "grape"}
table.sort(names, function(x, y) if #x ~= #y then return #x < #y end return x < y end)
print(table.concat(names, " "))

local list = {1, 2, 3}
table.insert(list, 4); table.insert(list, 1, 0); table.remove(list, 2)
print("list", table.concat(list, ","), #list, table.remove(list), select("#", table.unpack(list)))
print("move", table.concat(table.move({1, 2, 3, 4, 5}, 2, 4, 1), ","), table.unpack({10, 20, 30}, 2))
print("pack", table.pack(1, nil, 3).n, #{n = 1}, next({}), rawlen({1, 2}), rawequal(t, t))

local sparse = {}
for i = 1, 100 do sparse[i * i] = i end
local keys = {}
for k in pairs(sparse) do keys[#keys + 1] = k end
table.sort(keys)
print("sparse", #keys, keys[1], keys[50], keys[100], sparse[2500])

local mixed = {10, 20, 30, x = 1, y = 2, [3.5] = "f", [true] = "t"}
print("mixed", #mixed, mixed.x, mixed[3.5], mixed[true], mixed[2])

local Vector = {}
Vector.__index = Vector
Vector.__add = function(p, q) return setmetatable({x = p.x + q.x, y = p.y + q.y}, Vector) end
Vector.__eq = function(p, q) return p.x == q.x and p.y == q.y end
Vector.__tostring = function(p) return "(" .. p.x .. "," .. p.y .. ")" end
Vector.__len = function(p) return math.sqrt(p.x * p.x + p.y * p.y) end
Vector.__call = function(p, k) return p.x * k end
Vector.__lt = function(p, q) return #p < #q end
local function vec(x, y) return setmetatable({x = x, y = y}, Vector) end
local v = vec(1, 2) + vec(3, 4)
print("metatables", tostring(v), v == vec(4, 6), #vec(3, 4), v(10), vec(1, 1) < vec(2, 2))

local defaults = setmetatable({}, {__index = function(_, k) return k .. "?" end, __newindex = function(tb, k, val) rawset(tb, k, val * 10) end})
defaults.a = 5
print("index", defaults.a, defaults.b, rawget(defaults, "b"))

local grid = {}
for r = 1, 60 do
  grid[r] = {}
  for c = 1, 60 do grid[r][c] = (r * c) % 11 end
end
local total = 0
for r = 1, 60 do for c = 1, 60 do total = total + grid[r][c] end end
print("grid", total, #grid, #grid[60])

local words = {}
for w in ("the cat and the dog and the bird saw the cat"):gmatch("%a+") do words[w] = (words[w] or 0) + 1 end
local report = {}
for w, n in pairs(words) do report[#report + 1] = w .. "=" .. n end
table.sort(report)
print("counts", table.concat(report, " "))

-- The traversal order of string keys follows their hashes, and so the hash seed.
local order = {}
for k in pairs({alpha = 1, beta = 2, gamma = 3, delta = 4, epsilon = 5, zeta = 6, eta = 7, theta = 8, iota = 9}) do
  order[#order + 1] = k
end
print("hash order", table.concat(order, " "))
