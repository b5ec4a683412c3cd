-- For each job of the Lua file named after --jobs: the sprite through the
-- example's spell.lua into a canvas of the frame's size, each tick's RGBA
-- (rows top first) into the job's output file.
local Spell = require("spell")

-- A failure ends the run with its message, instead of LOVE's error screen.
function love.errorhandler(message)
  io.stderr:write("love: ", tostring(message), "\n", debug.traceback(), "\n")
  os.exit(1)
end

function love.load(args)
  local list
  for i = 1, #args - 1 do
    if args[i] == "--jobs" then list = args[i + 1] end
  end
  local jobs = dofile(list)
  love.graphics.setDefaultFilter("nearest", "nearest")
  for _, job in ipairs(jobs) do
    local bytes = assert(io.open(job.sprite, "rb")):read("*a")
    local image = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "sprite.png")))
    local source = assert(io.open(job.shader, "rb")):read("*a")
    local spell = setmetatable({ shader = love.graphics.newShader(source), started = 0 }, Spell)
    local quad = job.frame and love.graphics.newQuad(job.frame[1], job.frame[2], job.frame[3], job.frame[4], image:getDimensions())
    local canvas = love.graphics.newCanvas(job.width, job.height)
    local out = assert(io.open(job.out, "wb"))
    for tick = 0, job.ticks - 1 do
      love.graphics.setCanvas(canvas)
      love.graphics.clear(0, 0, 0, 0)
      love.graphics.setBlendMode("replace")
      spell:draw(image, 0, 0, quad, tick)
      love.graphics.setCanvas()
      out:write(canvas:newImageData():getString())
    end
    out:close()
  end
  love.event.quit(0)
end
