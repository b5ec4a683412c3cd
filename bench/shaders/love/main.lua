-- Times each shader of the list (a Lua file, the first argument): the time
-- from its text to its first frame read back, and the median frame after,
-- a sprite of side x side drawn into a canvas at the list's tick; a line of
-- "compile-ms frame-ms" for each, or LOVE's error.
function love.load(args)
  local plan = dofile(args[1])
  local side = plan.side
  love.graphics.setDefaultFilter("nearest", "nearest")
  local data = love.image.newImageData(side, side)
  data:mapPixel(function(x, y)
    local inside = (x - side / 2) ^ 2 + (y - side / 2) ^ 2 < (side * 0.4) ^ 2
    return ((x * 7) % 256) / 255, ((y * 5) % 256) / 255, (bit.bxor(x, y) % 256) / 255, inside and 1 or 0
  end)
  local image = love.graphics.newImage(data)
  local canvas = love.graphics.newCanvas(side, side)
  for _, job in ipairs(plan.list) do
    local out = assert(io.open(job.out, "w"))
    local source = assert(io.open(job.shader, "rb")):read("*a")
    local function frame(shader)
      love.graphics.setCanvas(canvas)
      love.graphics.clear(0, 0, 0, 0)
      love.graphics.setShader(shader)
      love.graphics.draw(image, 0, 0)
      love.graphics.setShader()
      love.graphics.setCanvas()
      canvas:newImageData(1, 1, 0, 0, 1, 1) -- waits for the frame
    end
    local start = love.timer.getTime()
    local ok, shader = pcall(love.graphics.newShader, source)
    if not ok then
      out:write(tostring(shader):gsub("\n", " "), "\n")
    else
      if shader:hasUniform("tick") then shader:send("tick", plan.tick) end
      frame(shader)
      local compile = (love.timer.getTime() - start) * 1000
      local times = {}
      for i = 1, plan.draws do
        local at = love.timer.getTime()
        frame(shader)
        times[i] = (love.timer.getTime() - at) * 1000
      end
      table.sort(times)
      out:write(string.format("%.3f %.3f\n", compile, times[math.floor(plan.draws / 2) + 1]))
    end
    out:close()
  end
  love.event.quit(0)
end
