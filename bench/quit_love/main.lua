-- Start to quit beside the engine's bench/quit_game: draws a label, quits at the second update.
local updates = 0
function love.update(dt)
  updates = updates + 1
  if updates >= 2 then love.event.quit() end
end
function love.draw()
  love.graphics.print("Start to quit", 600, 360)
end
