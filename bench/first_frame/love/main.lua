-- First-frame scene: one sprite and one label, then quit once the first frame is drawn.
local img, frames
function love.load()
  img = love.graphics.newImage("bunny.png")
  frames = 0
end
function love.draw()
  love.graphics.draw(img, 100, 100)
  love.graphics.print("first frame", 100, 300)
  frames = frames + 1
  if frames >= 2 then love.event.quit() end
end
