-- String formatting and patterns: format conversions, find/match/gmatch/gsub with captures,
-- anchors, balanced and frontier patterns, and the utf8 library.
print(string.format("%d|%5d|%-5d|%05d|%+d|%x|%X|%o|%c", 42, 42, 42, 42, 42, 255, 255, 8, 65))
print(string.format("%s|%10s|%-10s|%.3s|%q", "lua", "lua", "lua", "interpreter", 'say "hi"\n'))
print(string.format("%.3f|%10.2f|%-10.1f|%e|%.2E|%g|%g|%g", 3.14159, -2.5, 0.25, 12345.678, 0.000123, 1e20, 0.0001, 100))
print(string.format("%5.1f%%", 99.5), ("x"):rep(5, "-"), ("abc"):reverse(), ("MiXeD"):lower(), ("MiXeD"):upper())
print(1/3, -2/3, 2^24, 2^-10, 1e15, 123456789, 3.0, -0.5, 7 // 2, 7.5 // 2, 7 % -3, -7 % 3, 5.5 % 2)
print(math.sqrt(2), math.sin(1), math.cos(1), math.exp(1), math.log(10), math.log(8, 2), math.log(1000, 10))
print(math.floor(-3.5), math.ceil(-3.5), math.fmod(7, 3), math.fmod(-7.5, 2), math.abs(-4), math.max(3, 9, 1), math.min(2.5, -1))
print(math.tointeger(3.0), math.tointeger(3.5), math.ult(1, -1), math.maxinteger, math.mininteger, math.pi)
print(tonumber("0x1F"), tonumber("  12  "), tonumber("1e3"), tonumber("z", 36), tonumber("777", 8), tonumber("1.5e-3"), tonumber("abc"))

local s = "The quick brown fox jumps over the lazy dog 1234 times"
print(s:find("quick"), s:find("o", 15, true), s:find("%d+"), s:match("(%a+) dog"), s:match("^(%w+)"))
local words = {}
for w in s:gmatch("%a+") do words[#words + 1] = w:sub(1, 1) end
print(table.concat(words), #words)
print(s:gsub("(%w+) (%w+)", "%2 %1", 3))
print(("hello world"):gsub("o", {o = "0"}), ("abc"):gsub("%w", function(c) return c:byte() .. "," end))
print(("f(a(b)c)d"):match("%b()"), ("THE (quick) fox"):find("%f[%a]%a+%f[%A]"), ("key = value"):match("^(%w+)%s*=%s*(%w+)$"))
print(("  trim me  "):match("^%s*(.-)%s*$") .. "|", ("a,b,,c"):gsub(",", ";"), ("x"):byte(), string.char(76, 117, 97))
local date = "2024-03-15"
local y, m, d = date:match("(%d+)-(%d+)-(%d+)")
print(y + 0, m * 1, d // 1, ("%d%%"):format(50), ("[%s]"):rep(2, ","):format("a", "b"))

local text = "héllo wörld ☃"
print(utf8.len(text), #text, utf8.char(72, 228, 8364, 128512), utf8.codepoint(text, 2), utf8.offset(text, 3))
local points = {}
for _, c in utf8.codes("añ€") do points[#points + 1] = c end
print(table.concat(points, " "), utf8.charpattern)

local pieces = {}
for i = 1, 200 do pieces[#pieces + 1] = string.format("%03d:%s", i, string.rep(string.char(97 + i % 26), i % 7)) end
local joined = table.concat(pieces, ";")
print(#joined, joined:sub(1, 40), select(2, joined:gsub(";", ";")), joined:find("100:", 1, true))
