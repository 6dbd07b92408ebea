-- The twin of the engine's instance-step benchmark: N tables, each moved as
-- the engine's Step event moves an instance (x += 1; if (x > 600) x = 0),
-- timed per update over STEPS updates after a warm-up of 30.
local n = tonumber(os.getenv("N") or "10000")
local steps = tonumber(os.getenv("STEPS") or "300")
local things, frame, total = {}, 0, 0

function love.load()
  for i = 1, n do things[i] = { x = (i - 1) % 640, y = math.floor((i - 1) / 640) } end
end

function love.update(dt)
  local t0 = love.timer.getTime()
  for i = 1, #things do
    local t = things[i]
    t.x = t.x + 1
    if t.x > 600 then t.x = 0 end
  end
  local t1 = love.timer.getTime()
  frame = frame + 1
  if frame > 30 then total = total + (t1 - t0) end
  if frame == 30 + steps then
    print(string.format("n=%d step_ms=%.4f", n, total * 1000 / steps))
    love.event.quit()
  end
end
