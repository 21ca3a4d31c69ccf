# Calls the geometry functions a game uses for collisions, scaling, centring and angles
# (through args.geometry, the rectangles' own methods and the mouse) on its third tick,
# writes what they answered to geometry.txt and quits.
def tick args
  return unless Kernel.tick_count == 3
  g = args.geometry
  player = { x: 100, y: 100, w: 32, h: 32 }
  walls = [{ x: 0, y: 0, w: 1280, h: 20 }, { x: 120, y: 120, w: 40, h: 40 }, { x: 132, y: 100, w: 10, h: 10 }]
  tree = g.quad_tree_create(walls)
  lines = []
  lines << "intersect #{player.intersect_rect?(walls[1])} #{g.intersect_rect?(player, walls[0])}"
  lines << "first #{walls.index(g.find_intersect_rect(player, walls))}"
  lines << "tree #{walls.index(g.find_intersect_rect_quad_tree(player, tree))}"
  pairs = g.find_collisions(walls + [player])
  lines << "collisions #{pairs.map { |a, b| "#{walls.index(a) || 'p'}-#{walls.index(b) || 'p'}" }.join(' ')}"
  lines << "mouse #{args.inputs.mouse.intersect_rect?({ x: -5, y: -5, w: 2000, h: 2000 })}"
  lines << "inside #{player.inside_rect?({ x: 0, y: 0, w: 1280, h: 720 })}"
  begin
    g.intersect_rect?({ 'x' => 1 }, player)
  rescue ArgumentError => e
    lines << "error #{e.message.split("\n").first}"
  end
  lines << "scale #{player.scale_rect(2, 0.5)}"
  lines << "centre #{player.center_inside_rect(walls[1])}"
  lines << "angle #{g.angle_to(player, walls[1]).round} #{g.distance(player, walls[1]).round(3)}"
  begin
    player.intersects_rect?(walls[1])
  rescue RuntimeError => e
    lines << "deprecated #{e.message.split("\n").first}"
  end
  $vyr.ffi_file.write("geometry.txt", lines.join("\n") + "\n")
  $vyr.request_quit
end
