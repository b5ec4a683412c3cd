-- Draws every frame of each sheet of the list (a Lua file, after --list)
-- as a game draws a quad of a sheet: linear filtering, at whole pixels,
-- into a canvas of the frame's size; each frame's RGBA (rows top first)
-- into the job's output file.
function love.errorhandler(message)
  io.stderr:write("love: ", tostring(message), "\n", debug.traceback(), "\n")
  os.exit(1)
end

function love.load(args)
  local list
  for i = 1, #args - 1 do
    if args[i] == "--list" then list = args[i + 1] end
  end
  love.graphics.setDefaultFilter("linear", "linear")
  for _, job in ipairs(dofile(list)) do
    local bytes = assert(io.open(job.sheet, "rb")):read("*a")
    local image = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "sheet.png")))
    local out = assert(io.open(job.out, "wb"))
    for _, r in ipairs(job.frames) do
      local quad = love.graphics.newQuad(r[1], r[2], r[3], r[4], image:getDimensions())
      local canvas = love.graphics.newCanvas(r[3], r[4])
      love.graphics.setCanvas(canvas)
      love.graphics.clear(0, 0, 0, 0)
      love.graphics.setBlendMode("replace")
      love.graphics.draw(image, quad, 0, 0)
      love.graphics.setCanvas()
      out:write(canvas:newImageData():getString())
    end
    out:close()
  end
  love.event.quit(0)
end
