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

-- Named forms of the bit operations, for callers that spell them as calls.
function logicalor(a, b) return a | b end
function logicalxor(a, b) return a ~ b end
function logicaland(a, b) return a & b end
function logicalshl(a, b) return a << b end
function logicalshr(a, b) return a >> b end

return {}
