-- The particle benchmark's twin: one ParticleSystem over the 640 x 480 window
-- streaming 100 particles a step that live 100 steps (10,000 alive), 32 x 32
-- disks that start at 1 to 2 pixels a step in any direction, fall under 0.05
-- pixels a step squared and fade through three colours. Each frame is one
-- fixed step of update and the draw; after 130 frames of filling and warm-up
-- it prints the time per frame over 300 frames and the update's share.
local steps = 60  -- steps a second: speeds and rates below are per step
local ps, frames, t0, updating
function love.load()
  local d = love.image.newImageData(64, 64)
  d:mapPixel(function(x, y)
    local dx, dy = x - 31.5, y - 31.5
    local a = math.max(0, math.min(1, 32 - math.sqrt(dx * dx + dy * dy)))
    return 1, 1, 1, a
  end)
  local image = love.graphics.newImage(d)
  image:setFilter("nearest", "nearest")  -- as the engine draws with interpolation off
  ps = love.graphics.newParticleSystem(image, 12000)
  ps:setPosition(320, 240)
  ps:setEmissionArea("uniform", 320, 240)
  ps:setEmissionRate(100 * steps)
  ps:setParticleLifetime(100 / steps)
  ps:setSpeed(1 * steps, 2 * steps)
  ps:setSpread(2 * math.pi)
  ps:setLinearAcceleration(0, 0.05 * steps * steps)
  ps:setSizes(0.5)
  ps:setColors(1, 0, 0, 1, 0, 1, 0, 0.8, 0, 0, 1, 0.5)
  frames, updating = 0, 0
end
function love.update()
  local u = love.timer.getTime()
  ps:update(1 / steps)
  if t0 then updating = updating + love.timer.getTime() - u end
end
function love.draw()
  love.graphics.draw(ps)
  frames = frames + 1
  if frames == 130 then t0 = love.timer.getTime(); updating = 0 end
  if frames == 430 then
    local dt = love.timer.getTime() - t0
    print(string.format("particles=%d frame_ms=%.3f update_ms=%.3f", ps:getCount(), dt / 300 * 1000, updating / 300 * 1000))
    love.event.quit()
  end
end
