-- The twin of the engine's instance-step benchmark: N tables, each updated
-- as the engine's Step event of body BODY updates an instance, timed per
-- update over STEPS updates after a warm-up of 30.
--   step:     x += 1; if (x > 600) x = 0
--   angle:    a built-in with a range: image_angle += 2, wrapped at 360
--   bounce:   the instance's own speeds, turned at the room's edges
--   distance: a local and a built-in function (point_distance)
--   own:      the instance's own variables alone
--   wide:     as own, in tables holding ten more fields made first
--   local:    locals made, read and stored back to x
local n = tonumber(os.getenv("N") or "10000")
local steps = tonumber(os.getenv("STEPS") or "300")
local body = os.getenv("BODY") or "step"
local things, frame, total = {}, 0, 0

-- Each body's whole pass, its loop written out: a call a table would cost
-- LuaJIT more than the body.
local passes = {
  step = function()
    for i = 1, #things do
      local t = things[i]
      t.x = t.x + 1
      if t.x > 600 then t.x = 0 end
    end
  end,
  angle = function()
    for i = 1, #things do
      local t = things[i]
      t.angle = t.angle + 2
      if t.angle >= 360 then t.angle = t.angle - 360 end
    end
  end,
  bounce = function()
    for i = 1, #things do
      local t = things[i]
      t.x = t.x + t.hs
      t.y = t.y + t.vs
      if t.x < 0 or t.x > 640 then t.hs = -t.hs end
      if t.y < 0 or t.y > 480 then t.vs = -t.vs end
    end
  end,
  distance = function()
    for i = 1, #things do
      local t = things[i]
      local d = math.sqrt((t.x - 320) ^ 2 + (t.y - 240) ^ 2)
      if d < 100 then t.y = t.y + 1 else t.y = t.y - 1 end
    end
  end,
  own = function()
    for i = 1, #things do
      local t = things[i]
      t.t = t.t + t.v
      if t.t > 600 then t.t = t.t - 600 end
    end
  end,
  ["local"] = function()
    for i = 1, #things do
      local t = things[i]
      local a = t.x + 1
      local b = a * 2
      if b > 1200 then a = 0 end
      t.x = a
    end
  end,
}
passes.wide = passes.own
local pass = passes[body]

function love.load()
  for i = 1, n do
    -- Only the fields the body reads: as small a table as it can be.
    local x, y = (i - 1) % 640, math.floor((i - 1) / 640) % 480
    local t = { x = x, y = y }
    if body == "angle" then t.angle = 0 end
    if body == "bounce" then t.hs, t.vs = 1 + x % 3, 1 + y % 2 end
    if body == "own" then t.t, t.v = x, 1 + y % 3 end
    if body == "wide" then
      for k = 0, 9 do t["a" .. k] = k end
      t.t, t.v = x, 1 + y % 3
    end
    things[i] = t
  end
end

function love.update(dt)
  local t0 = love.timer.getTime()
  pass()
  local t1 = love.timer.getTime()
  frame = frame + 1
  if frame > 30 then total = total + (t1 - t0) end
  if frame == 30 + steps then
    print(string.format("n=%d step_ms=%.4f", n, total * 1000 / steps))
    love.event.quit()
  end
end
