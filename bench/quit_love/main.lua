-- Start to quit beside the engine's bench/quit_game: draws a label, quits at the second update
-- and notes when (Unix seconds, in quit_at.txt in the working directory).
local socket = require("socket")
local updates = 0
function love.update(dt)
  updates = updates + 1
  if updates >= 2 then
    local f = io.open("quit_at.txt", "w")
    f:write(string.format("%.6f", socket.gettime()))
    f:close()
    love.event.quit()
  end
end
function love.draw()
  love.graphics.print("Start to quit", 600, 360)
end
