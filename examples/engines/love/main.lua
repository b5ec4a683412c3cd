-- The spell in shield.glsl on sprite.png, as the preview shows it:
--   spell-frames --spell Shield --out shield.glsl
--   love .
local Spell = require("spell")
local sprite, shield

function love.load()
  love.graphics.setDefaultFilter("nearest", "nearest")
  sprite = love.graphics.newImage("sprite.png")
  shield = Spell.new("shield.glsl")
end

function love.draw()
  love.graphics.clear(0.5, 0.5, 0.5)
  shield:draw(sprite, 100, 100)
end
