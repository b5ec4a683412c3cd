-- A spell shader written by spell-frames (--out NAME.glsl), played on sprites.
--   local Spell = require("spell")
--   local shield = Spell.new("shield.glsl")
--   shield:start()                      -- the spell starts now
--   shield:draw(image, x, y)            -- in love.draw, with its tick from the clock
--   shield:draw(image, x, y, quad)      -- one frame of a sheet
-- The window needs gamma correction off (LOVE's default), and images drawn
-- at whole pixels, at scale 1 or with nearest filtering.
local Spell = {}
Spell.__index = Spell

function Spell.new(file)
  local self = setmetatable({}, Spell)
  self.shader = love.graphics.newShader(love.filesystem.read(file))
  self.started = love.timer.getTime()
  return self
end

function Spell:start()
  self.started = love.timer.getTime()
end

-- The tick from whole milliseconds, as the preview counts them.
function Spell:tickNow()
  return math.floor(math.floor((love.timer.getTime() - self.started) * 1000) / 75)
end

-- LOVE refuses a value for a uniform that the shader's compiler left out
-- (a spell that does not change with the tick has no use for it).
function Spell:set(name, value)
  if self.shader:hasUniform(name) then self.shader:send(name, value) end
end

function Spell:draw(image, x, y, quad, tick)
  self:set("tick", tick or self:tickNow())
  if quad then
    local qx, qy, qw, qh = quad:getViewport()
    self:set("frame", {qx, qy, qw, qh})
  else
    self:set("frame", {0, 0, 0, 0})
  end
  love.graphics.setShader(self.shader)
  if quad then love.graphics.draw(image, quad, x, y) else love.graphics.draw(image, x, y) end
  love.graphics.setShader()
end

return Spell
