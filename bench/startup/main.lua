-- The twin of the engine's start-up benchmark: open the window, then quit
-- before the first update.
function love.load()
  love.event.quit()
end
