-- The runtime module of the Lua source form of a Pascal program: the names
-- the generated chunks use besides those of Lua itself.

NULL = nil

-- Records and arrays are values in Pascal: an assignment or a value
-- argument copies them, nested tables included.
function pascalcopy(value)
   if type(value) ~= "table" then
      return value
   end
   local copy = {}
   for k, v in pairs(value) do
      copy[k] = pascalcopy(v)
   end
   return setmetatable(copy, getmetatable(value))
end

-- Ends the program at once.
function halt()
   os.exit(0)
end

-- Pascal integers have 32 bits; Lua's have 64. The value of the low 32 bits
-- as a signed number.
local function wrap32(v)
   v = v & 0xFFFFFFFF
   if v >= 0x80000000 then
      v = v - 0x100000000
   end
   return v
end

-- The bit operations, which the chunks write as calls: at 32 bits, shift
-- counts taken modulo 32 and shr keeping the sign, as the Pascal machine
-- does them.
function logicalor(a, b) return wrap32(a | b) end
function logicalxor(a, b) return wrap32(a ~ b) end
function logicaland(a, b) return wrap32(a & b) end
function logicalshl(a, b) return wrap32(a << (b & 31)) end
function logicalshr(a, b) return wrap32(a) // (1 << (b & 31)) end

-- div and mod round the quotient towards zero (Lua's // and % towards minus
-- infinity).
function pascaldiv(a, b)
   if b == 0 then
      error("Runtime error: division by zero", 2)
   end
   local q = a // b
   if q < 0 and q * b ~= a then
      q = q + 1
   end
   return wrap32(q)
end

function pascalmod(a, b)
   if b == 0 then
      error("Runtime error: division by zero", 2)
   end
   return wrap32(a - pascaldiv(a, b) * b)
end

-- The built-in library as the Pascal machine computes it.
sin, cos, tan = math.sin, math.cos, math.tan
arcsin, arccos, arctan = math.asin, math.acos, math.atan
exp = math.exp
function sqrt(x) return math.sqrt(x) end
function sqrf(x) return x * x end
function sqri(x) return wrap32(x * x) end
-- absf and absi answer 0 for a negative argument, as the machine does.
function absf(x) if x >= 0 then return x + 0.0 end return 0.0 end
function absi(x) if x >= 0 then return x end return 0 end
function maxf(a, b) if a > b then return a + 0.0 end return b + 0.0 end
function minf(a, b) if a < b then return a + 0.0 end return b + 0.0 end
function maxi(a, b) if a > b then return a end return b end
function mini(a, b) if a < b then return a end return b end
function clampi(v, lo, hi) return mini(hi, maxi(v, lo)) end
function clampf(v, lo, hi) return minf(hi, maxf(v, lo)) end
function frac(x) return math.fmod(x + 0.0, 1.0) end
-- The rounding routines answer reals, as in Pascal.
function round(x)
   local r = math.floor(x) + 0.0
   local d = x - r
   if d > 0.5 or (d == 0.5 and math.fmod(r, 2.0) ~= 0.0) then
      r = r + 1.0
   end
   return r
end
function trunc(x)
   if x >= 0 then return math.floor(x) + 0.0 end
   return math.ceil(x) + 0.0
end
function floor(x) return math.floor(x) + 0.0 end
function ceil(x) return math.ceil(x) + 0.0 end
function ln(x) return math.log(x) end
function log2(x) return math.log(x, 2) end
function log10(x) return math.log(x, 10) end
function power(a, b) return (a + 0.0) ^ b end

-- The game's generator (0..32767), seeded with 1.
local randomState = 1
local function pascalRand()
   randomState = (randomState * 214013 + 2531011) & 0xFFFFFFFF
   return (randomState >> 16) & 0x7FFF
end
function randomf() return pascalRand() / 32767.0 end
function randomi(n) if n > 0 then return pascalRand() % n end return 0 end

-- write and writeln show values as the Pascal machine does: integers in
-- decimal, reals with six significant digits ("%g"), booleans as 1 and 0.
local function pascalText(v)
   if math.type(v) == "float" then
      return string.format("%g", v)
   elseif v == true then
      return "1"
   elseif v == false then
      return "0"
   end
   return tostring(v)
end

local rawPrint, rawWrite = print, io.write

function print(...)
   local parts = table.pack(...)
   for i = 1, parts.n do
      parts[i] = pascalText(parts[i])
   end
   rawWrite(table.concat(parts, "\t", 1, parts.n), "\n")
end

function io.write(...)
   local parts = table.pack(...)
   for i = 1, parts.n do
      parts[i] = pascalText(parts[i])
   end
   return rawWrite(table.concat(parts, "", 1, parts.n))
end

return {}
