# Easing: the curves, composition and clamping of definitions, Procs, the unknown-definition
# text, and splines past the end, at a segment boundary and before the start.
E = Vyr::Easing

assert 'ease answers exact values and classes for curves, compositions and clamps' do
  [[[0, 30, 60], 0.5],
   [[0, 30, 60, :quad], 0.25],
   [[0, 30, 60, :cube], 0.125],
   [[0, 30, 60, :quart], 0.03125],
   [[0, 30, 60, :quint], 0.015625],
   [[0, 15, 60, :flip, :quad], 0.5625],
   [[0, 15, 60, :quad, :flip], 0.9375],
   [[0, 30, 60, [[:quad]]], 0.25],
   [[0, 15, 60, [:flip, [:quad]]], 0.5625],
   [[10, 40, 60, :identity], 0.5],
   [[0, 90, 60, :quad], 1],
   [[0, -10, 60, :quad], 0],
   [[0, 60, 60, :flip], 0.0]].each do |args, expected|
    actual = E.ease(*args)
    assert_equal expected, actual, args.inspect
    assert_equal expected.class, actual.class, "class for #{args.inspect}"
  end
end

assert 'args.easing and Easing are the module, and its curves are module functions' do
  assert_equal Vyr::Easing, Easing
  assert_equal [0.25, 0.75, 32], [Easing.quad(0.5), Easing.flip(0.25), Easing.quart(2)]
  assert_equal 64, Easing.quint(2)
end

assert 'a Proc gets x, the start tick and the duration, is clamped, and runs twice more in ease' do
  calls = []
  two = proc { |x, start, duration| calls << [x, start, duration]; 2 }
  assert_equal 1, E.ease(5, 20, 30, two)
  assert_equal [[0, 0, 10], [1.0, 0, 10], [0.5, 5, 30]], calls
  assert_equal 0, E.exec_definition(proc { -3 }, 0, 10, 0.5)
  assert_equal 0.5, E.ease(0, 30, 60, :quad, proc { |x| x * 2 })
end

assert 'ease_extended ignores its defaults; initial and final values apply the last definition' do
  assert_equal 0.25, E.ease_extended(0, 30, 60, :before, :after, :quad)
  assert_equal 0.5, E.ease_extended(0, 30, 60, 7, 9)
  assert_equal [1, 0.0], [E.initial_value(:quad, :flip), E.final_value([:quad, [:flip]])]
  assert_equal [0, 1.0], [E.initial_value, E.final_value]
end

assert 'an animation of no length is over at its start' do
  assert_equal [0, 1, 1, 0], [E.ease(0, -1, 0), E.ease(0, 0, 0), E.ease(0, 1, 0), E.ease(5, 5, 0, :flip)]
end

assert 'an unknown definition raises the easing error, already from the initial value' do
  e = assert_raise(RuntimeError) { E.ease(0, 30, 60, :quad, "bounce") }
  assert_equal "* ERROR:\nI don't know how to execute easing function with definition bounce.\n\n", e.message
  assert_raise(RuntimeError) { E.exec_definition(3, 0, 60, 0.5) }
  assert_raise(NoMethodError) { E.ease(0, 30, 60, :no_such_curve) }
end

assert 'ease_spline: past the end, at a segment boundary and inside a segment' do
  assert_equal 1, E.ease_spline(0, 60, 60, [[0, 0.5, 1, 1]])
  assert_equal 1, E.ease_spline(0, 90, 60, [[0, 0.5, 1, 1]])
  two = [[0, 0, 1, 1], [1, 1, 0, 0]]
  assert_equal 1.0, E.ease_spline(0, 30, 60, two)
  assert_equal 0.5, E.ease_spline(0, 15, 60, two)
  assert_equal 0.5, E.ease_spline(0, 45, 60, two)
  assert_equal 0.0, E.ease_spline_extended(10, 10, 70, two)
end

assert 'ease_spline before the start runs the first segment on, however far back' do
  three = [[0, 0, 1, 1], [2, 2, 2, 2], [3, 3, 3, 3]]
  # s is -2: the first segment at t = -2 is 27a - 54b + 36c - 8d.
  assert_in_delta 28.0, E.ease_spline(0, -40, 60, three), 1e-9
  # s is -0.5: 3.375a - 3.375b + 1.125c - 0.125d.
  assert_in_delta 1.0, E.ease_spline(0, -10, 60, three), 1e-9
end

assert 'a time that rounds onto the end of the spline stays on the last segment' do
  last = [[0, 0, 0, 0], [0, 0, 0, 0], [5, 6, 7, 8]]
  current = 2.9999999999999996
  assert_true current < 3
  assert_in_delta 8.0, E.ease_spline_extended(0, current, 3, last), 1e-9
end

assert 'a spline of no length answers its first value before the start and its last after' do
  spline = [[4, 5, 6, 7]]
  assert_equal [4, 7, 7], [E.ease_spline(0, -1, 0, spline), E.ease_spline(0, 0, 0, spline),
                           E.ease_spline(0, 3, 0, spline)]
end
